// hartab-plot: the fitted surface as a figure (PNG, SVG or PDF).  It fits
// as hartab does, or takes a table hartab wrote, and draws f over both
// angles in a colour scale with contour lines, the samples, a colour bar
// with round ticks and axes every 60 degrees.  Every option is checked
// before the samples are read.  Nothing goes to standard output unless the
// picture's name is "-" or names it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cla/cla.hpp"
#include "hartab/crossval.hpp"
#include "hartab/fourier.hpp"
#include "hartab/plan.hpp"
#include "hartab/plot_draw.hpp"
#include "hartab/plot_layout.hpp"
#include "hartab/plot_options.hpp"
#include "hartab/plot_table.hpp"
#include "hartab/progress.hpp"
#include "hartab/tool.hpp"
#include "library/base/escape.hpp"
#include "library/base/output.hpp"
#include "library/base/parallel.hpp"
#include "library/base/process.hpp"
#include "zan/fourier_table.hpp"

namespace {

using namespace zan;
using namespace zan::hartab;
using namespace zan::hartab::plot;

constexpr std::string_view kProgram = "hartab-plot";

// The coefficients of the restrained fit, as hartab computes them.
std::vector<double> fit(const std::vector<Sample>& samples, std::int32_t hmax, float wt, std::int64_t n,
                        int threads) {
  const std::size_t nv = static_cast<std::size_t>(n), nm = nv * nv;
  double* first = obtain_array<double>(nv);
  double* second = obtain_array<double>(nm);
  std::vector<double> answer(nv);
  Progress progress;
  progress.begin("building the normal equations", 1);
  calc_derivatives(static_cast<std::int64_t>(samples.size()), samples.data(), hmax, wt, first, second,
                   threads);
  progress.end();
  progress.begin("solving", 1);
  solve(second, first, answer.data(), n, threads);
  progress.end();
  release_memory(second);
  release_memory(first);
  return answer;
}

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
    refuse(std::string(what) + " \"" + escape_text(text) + "\" is not valid UTF-8 text on one line");
  }
  return text;
}

PlotOptions read_options(int argc, char** argv) {
  PlotOptions o;
  std::string error;
  o.path = text_value("-p", "the picture file name");
  if (o.path.empty()) refuse("no picture file given (-p FILE)");
  const std::string format = text_value("-f", "format");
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
  std::string date;
  if (o.format == Format::pdf && !source_date(date)) {
    refuse("SOURCE_DATE_EPOCH must be a whole number of seconds from 0 to the end of year 9999");
  }
  return o;
}

// The failure of the picture's writer, named once: when the name was
// standard output itself, the exit's own report on it is dropped.
[[noreturn]] void refuse_write(const std::string& name, const char* stage, int error_number) {
  const std::string reason = std::strerror(error_number);
  if (out().failed()) out().reset();
  refuse("cannot write " + name + ": " + stage + ": " + reason);
}

int run_plot(int argc, char** argv) {
  start_program(kProgram);
  using namespace zan::cla;
  cla_set_command_line(argc, argv);
  cla_init();
  declare_order_and_weight();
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
  cla_validate(kProgram);
  refuse_stray_arguments(kProgram);
  std::int32_t hmax = 0;
  float wt = 1.0f;
  cla_get_int_i4("-h", hmax);
  cla_get_float_r4("-w", wt);
  const PlotOptions o = read_options(argc, argv);

  std::vector<double> c;
  std::vector<Sample> samples;
  if (!o.table.empty()) {
    if (cla_key_present("-h") || cla_key_present("-w")) {
      refuse("--table draws the table as it is: --hmax and --wt do not apply to it");
    }
    std::string text, error;
    if (!read_whole_file(o.table, text, error)) refuse("cannot read " + escape_text(o.table) + ": " + error);
    int order = 0;
    if (!parse_table(text, c, order, error)) refuse(escape_text(o.table) + ": " + error);
    hmax = order;
  } else {
    check_order(hmax);
    const std::int64_t n = coefficients_or_refuse(hmax);
    samples = read_samples_or_refuse();
    // The workers start before anything is obtained, and the check counts
    // those that did, as hartab's does.
    const int threads = start_workers(default_thread_count());
    check_memory_or_refuse("hmax " + std::to_string(hmax),
                           full_fit_bytes(hmax, threads, threads, started_workers()));
    c = fit(samples, hmax, wt, n, threads);
  }
  const FourierTable f(c.data(), c.size(), hmax);

  // Through the one file writer: a file is replaced only once the whole
  // picture is written and closed, so a failure leaves the old file.
  std::string error;
  if (o.path == "-") {
    if (!draw_figure(o, f, samples, out(), error)) {
      if (!error.empty()) refuse(error);
      refuse_write("standard output", "write", out().error_number());
    }
    if (!out().flush()) refuse_write("standard output", "write", out().error_number());
    terminate_process(0);
  }
  const std::string name = escape_text(o.path);
  Output file(-1);
  if (!file.open_file(o.path)) refuse_write(name, "open", file.error_number());
  if (!draw_figure(o, f, samples, file, error)) {
    // The exit removes a temporary nobody committed.
    if (!error.empty()) refuse(error);
    refuse_write(name, "write", file.failed() ? file.error_number() : out().error_number());
  }
  if (!file.flush()) refuse_write(name, "write", file.error_number());
  if (!file.close()) refuse_write(name, "close", file.error_number());
  terminate_process(0);
}

}  // namespace

int main(int argc, char** argv) { return run_guarded(run_plot, argc, argv); }
