/*
 * Turns argc and argv into a PlotCommand in two stages: read_plot_command declares the options and
 * has the cla registry validate them, then read_options fetches the picture options back as text
 * and parses them into PlotOptions. The registry is shared state, so declaring comes before
 * validating and validating before reading. A bad value goes to refuse, and the lines after it
 * count on its not returning, since they use the parsed result without another test.
 */
#include "hartab/plot_command.hpp"

#include <cstring>
#include <string>

#include "cla/cla.hpp"
#include "hartab/plot_draw.hpp"
#include "hartab/plot_layout.hpp"
#include "hartab/tool.hpp"
#include "library/base/escape.hpp"
#include "library/base/fixed_text.hpp"

namespace zan::hartab::plot {

namespace {

constexpr std::string_view kProgram = "hartab-plot";

// A value as the registry holds it: 80 bytes, so one of 80 or more may
// have been cut (inside a character, even).
std::string text_value(std::string_view key, std::string_view what) {
  FixedText<80> value;
  cla::cla_get_char(key, value);
  std::string text(value.trimmed());
  if (text.size() >= 80) refuse(std::string(what) + " is 80 bytes or more; give at most 79");
  return text;
}

std::string label_value(std::string_view key, std::string_view what) {
  std::string text = text_value(key, what);
  if (!valid_label(text)) {
    // The rejected text is escaped before it enters the message, since it may hold malformed or
    // control bytes.
    refuse(std::string(what) + " \"" + escape_text(text) + "\" is not valid UTF-8 text on one line");
  }
  return text;
}

// Reads the values in a fixed order and refuses at the first bad one, so that one decides the
// message. The format is settled early because the scale of the trial layout and the date check
// depend on it.
PlotOptions read_options(int argc, char** argv) {
  PlotOptions o;
  std::string error;
  o.path = text_value("-p", "the picture file name");
  if (o.path.empty()) refuse("no picture file given (-p FILE)");
  const std::string format = text_value("-f", "format");
  // A named format wins over the extension: -p map.png -f svg writes SVG into map.png. With auto
  // and the path "-" there is no extension to go by, and o.format keeps its initial value.
  if (format != "auto") {
    const auto f = format_of_choice(format);
    if (!f) refuse("format must be png, svg or pdf, not \"" + escape_text(format) + "\"");
    o.format = *f;
  } else if (o.path != "-") {
    const auto f = format_of_name(o.path);
    if (!f) {
      refuse("cannot tell the format of \"" + escape_text(o.path) +
             "\": give a name ending in .png, .svg or .pdf, or --format png, svg or pdf");
    }
    o.format = *f;
  }
  o.table = text_value("-T", "the table file name");
  if (!parse_size(text_value("-s", "size"), o.width, o.height, error)) refuse(error);
  if (!parse_dpi(text_value("-d", "dpi"), o.dpi, error)) refuse(error);
  const std::string scale = text_value("-m", "colours");
  if (scale == "viridis") {
    o.scale = Scale::viridis;
  } else if (scale == "cividis") {
    o.scale = Scale::cividis;
  } else {
    refuse("colours must be viridis or cividis, not \"" + escape_text(scale) + "\"");
  }
  // Both are parsed whichever is used, so a bad -n is refused even when -l replaces it.
  if (!parse_contours(text_value("-n", "contours"), o.contours, error)) refuse(error);
  if (!parse_levels(text_value("-l", "levels"), o.levels, error)) refuse(error);
  o.xlabel = label_value("-x", "xlabel");
  o.ylabel = label_value("-y", "ylabel");
  o.bar_label = label_value("-b", "barlabel");
  o.title = label_value("-t", "title");
  const std::string dots = text_value("-S", "samples");
  if (dots == "off") {
    o.dots = Dots::off;
  } else if (dots == "dots") {
    o.dots = Dots::dots;
  } else if (dots == "sized") {
    o.dots = Dots::sized;
  } else {
    refuse("samples must be off, dots or sized, not \"" + escape_text(dots) + "\"");
  }
  // A trial layout with the arguments draw_figure will use; a map side of 0 means no room. The
  // scale is pixels per point: 96 dpi gives 96 / 72 = 1.33, while SVG and PDF use 1.
  const bool png = o.format == Format::png;
  if (make_layout(o.width, o.height, png ? o.dpi / 72.0 : 1.0, !o.title.empty(), true).map_side == 0.0) {
    refuse("the size " + std::to_string(o.width) + "," + std::to_string(o.height) +
           " leaves no room for the map");
  }
  // "-x=label" of 80 bytes or more is cut as one argument: refused too.
  for (int i = 1; i < argc; ++i) {
    if (std::strlen(argv[i]) >= 80) {
      refuse("argument " + std::to_string(i) + " is 80 bytes or more; give at most 79");
    }
  }
  // Here the date is checked and dropped; draw_figure reads it again when it writes the PDF. An
  // unset variable passes.
  std::string date;
  if (o.format == Format::pdf && !source_date(date)) {
    refuse("SOURCE_DATE_EPOCH must be a whole number of seconds from 0 to the end of year 9999");
  }
  return o;
}

}  // namespace

PlotCommand read_plot_command(int argc, char** argv) {
  using namespace zan::cla;
  cla_set_command_line(argc, argv);
  cla_init();
  declare_order_and_weight();
  // The defaults are text that goes through the same parsers and checks as given values, so a new
  // default must parse too, as "720,540" does for parse_size.
  cla_register("-p", "--png", "picture file to write: .png, .svg, .pdf, or - for standard output",
               cla_kind_character, "");
  cla_register("-f", "--format", "png, svg or pdf; auto: by the file's extension", cla_kind_character,
               "auto");
  cla_register("-T", "--table", "hartab table to draw instead of fitting samples", cla_kind_character, "");
  cla_register("-s", "--size", "W,H: pixels for PNG, points for SVG and PDF", cla_kind_character, "720,540");
  cla_register("-d", "--dpi", "PNG pixels per inch (fonts, lines in points)", cla_kind_character, "96");
  cla_register("-m", "--colours", "colour scale: viridis or cividis", cla_kind_character, "viridis");
  cla_register("-n", "--contours", "number of even contour levels", cla_kind_character, "8");
  cla_register("-l", "--levels", "contour levels, a list (instead of -n)", cla_kind_character, "");
  cla_register("-x", "--xlabel", "label of the a axis (UTF-8)", cla_kind_character, "a");
  cla_register("-y", "--ylabel", "label of the b axis (UTF-8)", cla_kind_character, "b");
  cla_register("-b", "--barlabel", "label of the colour bar (UTF-8)", cla_kind_character, "f");
  cla_register("-t", "--title", "title above the map (UTF-8)", cla_kind_character, "");
  cla_register("-S", "--samples", "samples drawn: off, dots or sized", cla_kind_character, "dots");
  declare_version();
  cla_validate(kProgram);
  answer_version(kProgram);
  refuse_stray_arguments(kProgram);
  PlotCommand c;
  check_option_value<std::int32_t>("-h");
  cla_get_int_i4("-h", c.hmax);
  check_option_value<float>("-w");
  cla_get_float_r4("-w", c.wt);
  check_weight(c.wt);
  // Read after the order and the weight, so a bad -h or -w is reported before a bad picture
  // option.
  c.options = read_options(argc, argv);
  return c;
}

}  // namespace zan::hartab::plot
