// hartab-plot: the fitted surface as a PNG picture.  It fits as hartab
// does and draws f over both angles with the viridis colour scale, the
// samples as dots, a labelled colour bar and axis ticks every 60 degrees.
// Nothing goes to standard output unless the picture's name is it.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cla/cla.hpp"
#include "hartab/crossval.hpp"
#include "hartab/fourier.hpp"
#include "hartab/plan.hpp"
#include "hartab/plot_layout.hpp"
#include "hartab/progress.hpp"
#include "hartab/tool.hpp"
#include "library/base/format.hpp"
#include "library/base/output.hpp"
#include "library/base/parallel.hpp"
#include "library/base/process.hpp"
#include "zan/fourier_table.hpp"

namespace {

using namespace zan;
using namespace zan::hartab;
using namespace zan::hartab::plot;

constexpr std::string_view kProgram = "hartab-plot";

struct Rgb {
  std::uint8_t r, g, b;
};

// The viridis scale at ten even steps; between them linear in sRGB.
constexpr std::array<Rgb, 10> kViridis = {{{0x44, 0x01, 0x54},
                                           {0x48, 0x28, 0x78},
                                           {0x3e, 0x4a, 0x89},
                                           {0x31, 0x68, 0x8e},
                                           {0x26, 0x82, 0x8e},
                                           {0x1f, 0x9e, 0x89},
                                           {0x35, 0xb7, 0x79},
                                           {0x6d, 0xcd, 0x59},
                                           {0xb4, 0xde, 0x2c},
                                           {0xfd, 0xe7, 0x25}}};

Rgb viridis(double t) {
  t = std::clamp(t, 0.0, 1.0) * static_cast<double>(kViridis.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(t), kViridis.size() - 2);
  const double u = t - static_cast<double>(i);
  auto mix = [u](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * u));
  };
  const Rgb& a = kViridis[i];
  const Rgb& b = kViridis[i + 1];
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

// A 5 x 7 bitmap font for the labels: each row's five bits, high bit left.
struct Glyph {
  char c;
  std::array<std::uint8_t, 7> rows;
};
constexpr Glyph kFont[] = {
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}}, {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}}, {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}}, {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}}, {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}}, {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}}, {'+', {0x00, 0x04, 0x04, 0x1f, 0x04, 0x04, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}}, {'E', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}},
    {'a', {0x00, 0x00, 0x0e, 0x01, 0x0f, 0x11, 0x0f}}, {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1e}},
    {'f', {0x06, 0x09, 0x08, 0x1c, 0x08, 0x08, 0x08}},
};
constexpr int kScale = 2;             // font pixels per glyph dot
constexpr int kAdvance = 6 * kScale;  // glyph width and spacing
constexpr int kTextHeight = 7 * kScale;

class Image {
 public:
  Image() : px_(static_cast<std::size_t>(kWidth) * kHeight * 3, 0xff) {}
  void set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    std::uint8_t* p = &px_[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  void fill(int x0, int y0, int w, int h, Rgb c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) set(x, y, c);
  }
  // Text with its top left corner at (x, y).
  void text(int x, int y, std::string_view s) {
    for (char ch : s) {
      for (const Glyph& g : kFont) {
        if (g.c != ch) continue;
        for (int r = 0; r < 7; ++r)
          for (int c = 0; c < 5; ++c)
            if (g.rows[static_cast<std::size_t>(r)] & (0x10 >> c))
              fill(x + c * kScale, y + r * kScale, kScale, kScale, {0, 0, 0});
      }
      x += kAdvance;
    }
  }
  static int text_width(std::string_view s) { return static_cast<int>(s.size()) * kAdvance - kScale; }
  const std::uint8_t* data() const { return px_.data(); }

 private:
  std::vector<std::uint8_t> px_;
};

// A colour bar label: fixed point where that reads well, else 1PE.
std::string number_label(double v) {
  const double a = std::fabs(v);
  std::string s;
  if (a == 0.0 || (a >= 1e-3 && a < 1e5))
    put_f(s, v, 14, 4);
  else
    put_e(s, v, 14, 4, 1);
  return std::string(s.substr(s.find_first_not_of(' ')));
}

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

void draw(Image& img, const FourierTable& f, const std::vector<Sample>& samples) {
  std::vector<double> values(static_cast<std::size_t>(kMapSide) * kMapSide);
  parallel_for(default_thread_count(), kMapSide, [&](std::int64_t y0, std::int64_t y1, int) {
    for (std::int64_t y = y0; y < y1; ++y)
      for (int x = 0; x < kMapSide; ++x)
        values[static_cast<std::size_t>(y * kMapSide + x)] =
            f(-180.0 + x + 0.5, 180.0 - static_cast<double>(y) - 0.5);
  });
  double lo = values[0], hi = values[0];
  for (double v : values) {
    if (!std::isfinite(v)) refuse("the fitted surface is not finite; nothing is drawn");
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const double span = hi - lo;
  auto colour = [&](double v) { return viridis(span > 0.0 ? (v - lo) / span : 0.5); };
  for (int y = 0; y < kMapSide; ++y)
    for (int x = 0; x < kMapSide; ++x)
      img.set(kMapLeft + x, kMapTop + y, colour(values[static_cast<std::size_t>(y * kMapSide + x)]));
  // The samples: black 3 x 3 dots with a white centre, seen on every colour.
  for (const Sample& s : samples) {
    const int x = map_column(s.a), y = map_row(s.b);
    img.fill(x - 1, y - 1, 3, 3, {0, 0, 0});
    img.set(x, y, {0xff, 0xff, 0xff});
  }
  // Frame and ticks every 60 degrees.
  const Rgb black{0, 0, 0};
  img.fill(kMapLeft - 1, kMapTop - 1, kMapSide + 2, 1, black);
  img.fill(kMapLeft - 1, kMapTop + kMapSide, kMapSide + 2, 1, black);
  img.fill(kMapLeft - 1, kMapTop - 1, 1, kMapSide + 2, black);
  img.fill(kMapLeft + kMapSide, kMapTop - 1, 1, kMapSide + 2, black);
  for (int t = -180; t <= 180; t += 60) {
    const std::string label = std::to_string(t);
    const int x = kMapLeft + (t + 180), y = kMapTop + (180 - t);
    img.fill(x, kMapTop + kMapSide + 1, 1, 5, black);
    img.text(x - Image::text_width(label) / 2, kMapTop + kMapSide + 9, label);
    img.fill(kMapLeft - 6, y, 5, 1, black);
    img.text(kMapLeft - 10 - Image::text_width(label), y - kTextHeight / 2, label);
  }
  img.text(kMapLeft + kMapSide / 2 - kScale * 2, kMapTop + kMapSide + 9 + kTextHeight + 8, "a");
  img.text(8, kMapTop + kMapSide / 2 - kTextHeight / 2, "b");
  // The colour bar, its maximum at the top, framed and labelled.
  for (int y = 0; y < kMapSide; ++y) {
    img.fill(kBarLeft, kMapTop + y, kBarWidth, 1, viridis(1.0 - (y + 0.5) / kMapSide));
  }
  img.fill(kBarLeft - 1, kMapTop - 1, kBarWidth + 2, 1, black);
  img.fill(kBarLeft - 1, kMapTop + kMapSide, kBarWidth + 2, 1, black);
  img.fill(kBarLeft - 1, kMapTop - 1, 1, kMapSide + 2, black);
  img.fill(kBarLeft + kBarWidth, kMapTop - 1, 1, kMapSide + 2, black);
  img.text(kBarLeft + kBarWidth + 8, kMapTop, number_label(hi));
  img.text(kBarLeft + kBarWidth + 8, kMapTop + kMapSide - kTextHeight, number_label(lo));
  img.text(kBarLeft + kBarWidth / 2 - kScale * 2, kMapTop + kMapSide + 9, "f");
}

std::vector<unsigned char> encode(const Image& img) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, img.data(), 0, nullptr)) {
    refuse(std::string("cannot encode the picture: ") + image.message);
  }
  std::vector<unsigned char> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, img.data(), 0, nullptr)) {
    refuse(std::string("cannot encode the picture: ") + image.message);
  }
  bytes.resize(size);
  return bytes;
}

// Through the one file writer: a regular file or a new name is replaced
// only once the whole picture is written and closed, so a failure leaves the
// old file or none; anything else (a device, a pipe, a link) is written in
// place.
void write_picture(const std::string& path, const std::vector<unsigned char>& bytes) {
  Output file(-1);
  auto fail = [&](const char* what) {
    const std::string reason = std::strerror(file.error_number());
    // A name for standard output failed with standard output itself: this
    // report says it all, so the exit's own report on it is dropped.
    if (out().failed()) out().reset();
    refuse("cannot write " + path + ": " + what + ": " + reason);
  };
  if (!file.open_file(path)) fail("open");
  file.put_bytes(bytes.data(), bytes.size());
  // The exit removes a temporary nobody committed.
  if (!file.flush()) fail("write");
  if (!file.close()) fail("close");
}

int run_plot(int argc, char** argv) {
  start_program(kProgram);
  using namespace zan::cla;
  cla_set_command_line(argc, argv);
  cla_init();
  declare_order_and_weight();
  cla_register("-p", "--png", "picture file to write (PNG)", cla_kind_character, "");
  cla_validate(kProgram);
  refuse_stray_arguments(kProgram);
  std::int32_t hmax = 0;
  float wt = 1.0f;
  FixedText<80> png;
  cla_get_int_i4("-h", hmax);
  cla_get_float_r4("-w", wt);
  cla_get_char("-p", png);
  const std::string path(png.trimmed());
  if (path.empty()) refuse("no picture file given (-p FILE)");
  if (path.size() >= 80) refuse("the picture file name is 80 characters or more; give at most 79");
  check_order(hmax);
  const std::int64_t n = coefficients_or_refuse(hmax);
  const std::vector<Sample> samples = read_samples_or_refuse();
  // The workers start before anything is obtained, and the check counts
  // those that did, as hartab's does.
  const int threads = start_workers(default_thread_count());
  check_memory_or_refuse("hmax " + std::to_string(hmax),
                         full_fit_bytes(hmax, threads, threads, started_workers()));
  const std::vector<double> c = fit(samples, hmax, wt, n, threads);
  const FourierTable f(c.data(), c.size(), hmax);
  Image img;
  draw(img, f, samples);
  write_picture(path, encode(img));
  terminate_process(0);
}

}  // namespace

int main(int argc, char** argv) { return run_guarded(run_plot, argc, argv); }
