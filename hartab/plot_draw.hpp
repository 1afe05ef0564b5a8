// Drawing hartab-plot's figure with cairo: the map of a fitted surface in a
// colour scale, contour lines, the samples, axes every 60 degrees, a
// labelled colour bar and a title, as PNG, SVG or PDF from one drawing.
// Every byte goes through a cairo stream callback into the suite's writer,
// never through cairo's own file functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hartab/fourier.hpp"
#include "hartab/plot_options.hpp"
#include "library/base/output.hpp"
#include "zan/fourier_table.hpp"

namespace zan::hartab::plot {

// Above this many samples SVG and PDF draw the dots as one embedded image
// and PNG as squares, so that a file and a run stay small.
inline constexpr std::size_t kManySamples = 10000;

// A colour of the scale at t in 0..1, as 8-bit sRGB.
struct Rgb {
  std::uint8_t r, g, b;
};
Rgb scale_colour(Scale scale, double t);

// The surface on an n by n grid of cells, one row after the other from the
// top (b near 180) and each from the left (a near -180), evaluated at the
// cell centres; with its extremes.
struct Grid {
  int n = 0;
  std::vector<double> values;
  double lo = 0.0, hi = 0.0;
};
Grid evaluate_grid(const FourierTable& f, int n);

// The cells a format's map has for a map side of `side` device units: one a
// pixel in PNG, at least one a degree in SVG and PDF.
int map_cells(Format format, double side);

// The PDF's creation date from SOURCE_DATE_EPOCH ("YYYY-MM-DDTHH:MM:SS",
// UTC), or empty when it is unset; false when it is set but no whole number
// of seconds from 0 to year 9999.
bool source_date(std::string& date);

// Draws the figure into `sink` (open for writing).  False with a message
// when the picture cannot be made (a surface that is not finite, a size
// with no room for the map, a cairo error) or its bytes could not be
// written (the writer's failure is left in `sink` or in out()).
bool draw_figure(const PlotOptions& options, const FourierTable& f, const std::vector<Sample>& samples,
                 Output& sink, std::string& error);

}  // namespace zan::hartab::plot
