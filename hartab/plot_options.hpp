// What hartab-plot is asked to draw, and the checks of its options' texts:
// every label, size and list is read as text (the registry holds 80 bytes
// a value and its number getters read only a first item) and checked here
// before any work.  Each parser returns false with a message that names
// the option.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zan::hartab::plot {

enum class Format { png, svg, pdf };
enum class Scale { viridis, cividis };
enum class Dots { off, dots, sized };

struct PlotOptions {
  std::string path;  // "-" for standard output
  Format format = Format::png;
  std::string table;              // a table file to draw instead of a fit; empty: fit the samples
  int width = 720, height = 540;  // pixels for PNG, points for SVG and PDF
  double dpi = 96.0;              // PNG: pixels per inch, for fonts and lines given in points
  Scale scale = Scale::viridis;
  int contours = 0;            // even levels between the map's extremes
  std::vector<double> levels;  // or these levels (ascending, distinct)
  std::string xlabel = "a", ylabel = "b", title, bar_label = "f";
  Dots dots = Dots::dots;
};

// Whether s is well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF); control characters other than none are refused too,
// since a label is one line.
bool valid_label(std::string_view s);

// The format a file name asks for by its extension (.png, .svg, .pdf in
// any case); nullopt for any other name.
std::optional<Format> format_of_name(std::string_view path);
// "png", "svg", "pdf" as --format names them.
std::optional<Format> format_of_choice(std::string_view choice);

// "W,H": two whole numbers of 16 to 10000, joined by a comma.
bool parse_size(std::string_view text, int& width, int& height, std::string& error);
// One number D of 10 to 2400.
bool parse_dpi(std::string_view text, double& dpi, std::string& error);
// A whole number of 0 to 100.
bool parse_contours(std::string_view text, int& count, std::string& error);
// Numbers joined by commas, at most 40, finite; sorted and made distinct.
bool parse_levels(std::string_view text, std::vector<double>& levels, std::string& error);

// The contour levels: the given ones, else `count` even levels strictly
// between lo and hi (none when lo == hi).
std::vector<double> contour_levels(const PlotOptions& o, double lo, double hi);

// 5 to 7 round values (1, 2, 2.5, 3, 4, 5, 6 or 8 times a power of ten
// apart, from the longest step that gives at least five) inside lo..hi,
// with their texts; fewer only when lo..hi is too narrow for a double to
// hold five.  Texts use U+2212 for the minus sign.
struct Tick {
  double value;
  std::string text;
};
std::vector<Tick> bar_ticks(double lo, double hi);

// An angle's tick text: "−180°", "0°", "60°".
std::string angle_text(int degrees);

}  // namespace zan::hartab::plot
