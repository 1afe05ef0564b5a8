// hartab-plot end to end: each format read back through its own colour
// bar (the PNG itself, the PDF through pdftoppm, the SVG's embedded
// images), the options' refusals, standard output, tables, many samples and
// where the picture is written.
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hartab/plot_draw.hpp"
#include "hartab/plot_layout.hpp"
#include "hartab/plot_table.hpp"
#include "tests/hartab/big_input.hpp"
#include "tests/support/child.hpp"
#include "tests/support/files.hpp"
#include "zan/fourier_table.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zan::hartab::plot;

constexpr double kPi = 3.14159265358979323846;

// Pixels are stored row by row from the top with no padding. When decoding fails, ok stays false
// and px stays empty, so at() may only be called after ok has been checked.
struct Picture {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;  // 0xRRGGBB
  std::uint32_t at(int x, int y) const {
    return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
  // Takes bits 8 to 15 of the colour; for 0x21918c that is 0x91, or 145. The tests use this one
  // channel as a measure of how far up the colour range a pixel lies.
  int green(int x, int y) const { return static_cast<int>((at(x, y) >> 8) & 0xff); }
};

// A read position in a string that is borrowed, not owned, so the string must outlive the
// decoding.
struct Bytes {
  const std::string* s;
  std::size_t at = 0;
};

// Cairo wants exactly the length it asks for, so a short remainder is an error rather than a
// partial read. Since at never passes the size, the unsigned subtraction cannot wrap.
cairo_status_t read_bytes(void* closure, unsigned char* data, unsigned int length) {
  Bytes& b = *static_cast<Bytes*>(closure);
  if (b.s->size() - b.at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, b.s->data() + b.at, length);
  b.at += length;
  return CAIRO_STATUS_SUCCESS;
}

// Cairo hands back an error surface rather than null on bad data, so the surface is destroyed on
// both paths and the caller learns of the failure from ok alone.
Picture decode_png(const std::string& bytes) {
  Picture p;
  Bytes b{&bytes};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read_bytes, &b);
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    // Cairo may pad its rows, so each one is found by the stride and not by four times the width.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        std::uint32_t v;
        // Cairo keeps a pixel as one 32-bit word in the machine's own byte order. Copying the
        // whole word gives 0xRRGGBB in the low bits on either order, and the mask drops the top
        // byte.
        std::memcpy(&v, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
        p.px.push_back(v & 0xffffff);
      }
    p.ok = true;
  }
  cairo_surface_destroy(s);
  return p;
}

Picture read_png(const std::string& path) { return decode_png(zan::test::file_bytes(path)); }

// Characters outside the alphabet, such as line breaks and the closing =, are skipped, and fewer
// than 8 bits left at the end are dropped.
std::string base64_decode(std::string_view in) {
  std::string out;
  unsigned buf = 0;
  int bits = 0;
  for (char c : in) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      continue;
    buf = (buf << 6) | static_cast<unsigned>(v);
    bits += 6;
    // A byte goes out as soon as 8 bits are waiting. For "TW" the values 19 and 22 make 12 bits,
    // 1238; shifted right by 4 that is 77, the letter M, and 4 bits stay for the next round. Older
    // bits left high in buf are masked off here.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buf >> bits) & 0xff));
    }
  }
  return out;
}

// The colour error of a map read back through its bar: each map pixel's
// colour is taken to the nearest bar colour, whose place on the bar gives
// its fraction of the range; the error is in steps of 1/359 of the range.
struct Errors {
  double median = 0.0, p99 = 0.0;
  std::size_t count = 0;
};

// The whole bar must be added before the first call of fraction(): answers are cached by colour,
// and add() does not clear the cache. An empty bar gives 0 for any colour.
class BarReader {
 public:
  void add(std::uint32_t colour, double t) { bar_.push_back({colour, t}); }
  double fraction(std::uint32_t c) {
    const auto hit = cache_.find(c);
    if (hit != cache_.end()) return hit->second;
    double best = 1e300, t = 0.0;
    for (const auto& [b, bt] : bar_) {
      // The squared distance in red, green and blue. The channels become int before the
      // subtraction so that a negative difference does not wrap, and the top byte of the colour
      // must be clear.
      const double d = sq(int(c >> 16) - int(b >> 16)) + sq(int((c >> 8) & 0xff) - int((b >> 8) & 0xff)) +
                       sq(int(c & 0xff) - int(b & 0xff));
      // On a tie the entry added first wins. Both users add the bar from its top downwards, so
      // that is the higher fraction.
      if (d < best) best = d, t = bt;
    }
    // A map has far more pixels than distinct colours, so the cache spares a scan of the bar for
    // each repeat.
    cache_[c] = t;
    return t;
  }

 private:
  static double sq(int v) { return static_cast<double>(v) * v; }
  std::vector<std::pair<std::uint32_t, double>> bar_;
  std::map<std::uint32_t, double> cache_;
};

// Takes its own copy because it sorts. No errors at all give zeros, which would pass an upper
// bound, so a caller also has to check the count or the picture's size.
Errors summarise(std::vector<double> e) {
  Errors r;
  r.count = e.size();
  if (e.empty()) return r;
  std::sort(e.begin(), e.end());
  // With an even count this is the upper of the two middle values, not their mean.
  r.median = e[e.size() / 2];
  // For 250 errors the index is 247.5 cut to 247, the third from the top. The min keeps the index
  // inside the vector.
  r.p99 = e[std::min(e.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(e.size())))];
  return r;
}

// The surface's cells as the picture shows them: the value at each cell's
// centre, as a fraction of the range over all cells.
struct Cells {
  int n = 0;
  std::vector<double> t;
  double at(int x, int y) const {
    return t[static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x)];
  }
};

// Rows run down while the second angle runs up: with n = 4 the first cell is centred at -135, 135.
// The range is taken over the cell centres, not the true extremes of the surface, and the surface
// must not be constant, or the division would be by zero.
Cells cells_of(const zan::FourierTable& f, int n) {
  Cells c;
  c.n = n;
  std::vector<double> v;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) v.push_back(f(-180.0 + (x + 0.5) * 360.0 / n, 180.0 - (y + 0.5) * 360.0 / n));
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  for (double x : v) c.t.push_back((x - *lo) / (*hi - *lo));
  return c;
}

// A picture of a layout, rendered at `k` pixels a device unit, read back:
// each cell of the map (less two at each edge, for the frame) at the pixel
// of its centre, against the bar read at the centres of its rows.  A
// renderer that blends neighbouring cells (poppler samples half a pixel
// off) is read where the blend is thinnest.
Errors read_back(const Picture& p, const Layout& l, const Cells& cells, double k = 1.0) {
  BarReader bar;
  // The bar is read down its middle column, away from the frame at its sides.
  const int bx = static_cast<int>((l.bar_left + l.bar_width / 2.0) * k);
  // At least 360 readings, so the bar is sampled no more coarsely than the steps of 1/359 in which
  // the error is counted.
  const int rows = std::max(360, static_cast<int>(l.map_side));
  for (int r = 2; r < rows - 2; ++r) {
    const int y = static_cast<int>((l.map_top + (r + 0.5) * l.map_side / rows) * k);
    // The top of the bar is the top of the range. With 360 rows, row 2 stands for 1 - 2.5/360,
    // about 0.993.
    bar.add(p.at(bx, y), 1.0 - (r + 0.5) / rows);
  }
  std::vector<double> e;
  for (int cy = 2; cy < cells.n - 2; ++cy)
    for (int cx = 2; cx < cells.n - 2; ++cx) {
      // The half takes the cell's centre, and k turns layout units into pixels only after the
      // offset of the map has been added.
      const int x = static_cast<int>((l.map_left + (cx + 0.5) * l.map_side / cells.n) * k);
      const int y = static_cast<int>((l.map_top + (cy + 0.5) * l.map_side / cells.n) * k);
      // Turns a difference of fractions into steps: 0.001 of the range is 0.359 of a step.
      e.push_back(std::fabs(bar.fraction(p.at(x, y)) - cells.at(cx, cy)) * 359.0);
    }
  return summarise(e);
}

// Takes a full path, since access() does not search PATH. Tests that need an outside tool skip
// themselves or leave out a part when it is missing.
bool have(const char* tool) { return access(tool, X_OK) == 0; }

std::string readme_example() {
  return zan::test::file_bytes(zan::test::source_path("examples/torsion_map.dat"));
}

// The README example's table, as hartab writes it.
zan::FourierTable readme_table(std::vector<double>& c) {
  const auto r = zan::test::run_hartab({"--hmax", "6", "--wt", "0.1"}, readme_example());
  std::string error;
  int hmax = 0;
  EXPECT_TRUE(parse_table(r.out, c, hmax, error)) << error;
  return zan::FourierTable(c.data(), c.size(), hmax);
}

// The image elements and contour paths of an SVG, which must parse as XML.
struct SvgParts {
  bool parsed = false;
  std::vector<Picture> images;
  std::vector<std::vector<std::pair<double, double>>> contours;
};

// Python does the XML parsing and prints one tagged line for each image and contour, which the
// loop below takes apart. Images come out in document order, and the tests rely on that to tell
// the map from the bar.
SvgParts svg_parts(const std::string& path) {
  // An image's data follows the first comma of its data URI. Contours are told from other paths
  // only by their stroke width of 0.6, so a change of that width in the drawing code has to be
  // made here too.
  static const char* kScript = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ns = '{http://www.w3.org/2000/svg}'
for e in root.iter(ns + 'image'):
    print('image', e.get('{http://www.w3.org/1999/xlink}href').split(',', 1)[1])
for e in root.iter(ns + 'path'):
    if 'stroke-width:0.6;' in (e.get('style') or ''):
        print('contour', e.get('d'))
)";
  SvgParts parts;
  const auto r = zan::test::run_program("/usr/bin/python3", {"-c", kScript, path});
  if (r.status != 0) {
    // ADD_FAILURE marks the test as failed but does not leave it; parsed stays false so that the
    // caller can stop.
    ADD_FAILURE() << r.err;
    return parts;
  }
  parts.parsed = true;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    // A find from the end limited to position 0 is a test for a prefix. The 6 skips "image " and
    // the 8 below skips "contour ".
    if (line.rfind("image ", 0) == 0) parts.images.push_back(decode_png(base64_decode(line.substr(6))));
    if (line.rfind("contour ", 0) == 0) {
      std::istringstream d(line.substr(8));
      std::vector<std::pair<double, double>> points;
      std::string word;
      // Only words that are exactly M or L are followed by a point. Other words are passed over,
      // so the numbers of a curve command would not be collected.
      while (d >> word) {
        if (word == "M" || word == "L") {
          double x, y;
          d >> x >> y;
          points.push_back({x, y});
        }
      }
      parts.contours.push_back(points);
    }
  }
  return parts;
}

// Each test gets a fresh folder of its own, so the checks on the folder's listing see only what
// that test wrote.
class HartabPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = zan::test::make_temp_folder("hartab_plot");
    ASSERT_FALSE(dir_.empty());
    // f = cos a on a grid 15 degrees off the round angles, fitted exactly
    // at order 1 without restraint.
    input_ = grid_input([](double a, double) { return std::cos(a * kPi / 180.0); });
  }
  void TearDown() override { fs::remove_all(dir_); }
  template <class F>
  static std::string grid_input(F f) {
    std::string input;
    for (int a = -165; a < 180; a += 30)
      for (int b = -165; b < 180; b += 30)
        input += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(f(a, b)) + "\n";
    return input;
  }
  // Fits at order 1 without restraint, which is exact for the simple waves the tests feed in.
  // Further options follow the path.
  zan::test::ChildResult plot(const std::string& path, const std::string& input,
                              std::vector<std::string> more = {}, const std::vector<std::string>& env = {}) {
    std::vector<std::string> args = {"--hmax", "1", "--wt", "0", "-p", path};
    args.insert(args.end(), more.begin(), more.end());
    return zan::test::run_program(ZAN_HARTAB_PLOT_PATH, args, input, env);
  }
  // Adds no options of its own, for tests that choose the order and weight, draw a table or leave
  // out the picture file.
  zan::test::ChildResult run(const std::vector<std::string>& args, const std::string& input = {},
                             const std::vector<std::string>& env = {}) {
    return zan::test::run_program(ZAN_HARTAB_PLOT_PATH, args, input, env);
  }
  // Sorted because a directory is read in no fixed order and the result is compared with a fixed
  // list.
  std::vector<std::string> listing() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string file(const char* name) { return (dir_ / name).string(); }

  fs::path dir_;
  std::string input_;
};

// PNG layouts here use a scale of 96/72, or 4/3, and those for SVG and PDF use 1. The fourth
// argument is true just in the tests that pass a title, and it must match the options given or the
// pixels will be read in the wrong places.
const Layout kPng = make_layout(720, 540, 96.0 / 72.0, false, true);

TEST_F(HartabPlot, PngReadsBackThroughItsBar) {
  std::vector<double> c;
  const zan::FourierTable f = readme_table(c);
  const std::string path = file("map.png");
  // Contours and sample marks are turned off because they would cover map colours that are read
  // back below.
  auto r = run({"--hmax", "6", "--wt", "0.1", "-n", "0", "-S", "off", "-p", path}, readme_example());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const Picture p = read_png(path);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.width, 720);
  EXPECT_EQ(p.height, 540);
  // One cell for each pixel of the map's side, so each pixel read is compared with the surface at
  // its own centre.
  const Errors e = read_back(p, kPng, cells_of(f, static_cast<int>(kPng.map_side)));
  std::printf("PNG colour error: median %.3f, 99th percentile %.3f steps over %zu cells\n", e.median, e.p99,
              e.count);
  EXPECT_LE(e.median, 0.5);
  EXPECT_LE(e.p99, 2.0);
  // Guards against a pass on too few cells. Two cells are left out at each edge, so the map needs
  // a side of at least 321: 317 squared is 100489.
  EXPECT_GT(e.count, 100000u);
}

TEST_F(HartabPlot, PdfReadsBackThroughItsBarAndHoldsItsTexts) {
  if (!have("/usr/bin/pdftoppm") || !have("/usr/bin/pdftotext")) GTEST_SKIP() << "no poppler-utils";
  std::vector<double> c;
  const zan::FourierTable f = readme_table(c);
  const std::string path = file("map.pdf");
  const std::vector<std::string> args = {"--hmax", "6",
                                         "--wt",   "0.1",
                                         "-n",     "0",
                                         "-S",     "off",
                                         "-p",     path,
                                         "-t",     "Torsion energy",
                                         "-x",     "\u03c6 / \u00b0",
                                         "-y",     "\u03c8 / \u00b0",
                                         "-b",     "E / kcal/mol"};
  // 86400 seconds after the epoch is 1970-01-02 00:00:00, the date looked for in the file below.
  auto r = run(args, readme_example(), {"SOURCE_DATE_EPOCH=86400"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string first = zan::test::file_bytes(path);
  // The date comes from SOURCE_DATE_EPOCH: a rerun gives the same bytes.
  EXPECT_NE(first.find("(19700102000000"), std::string::npos);
  ASSERT_EQ(run(args, readme_example(), {"SOURCE_DATE_EPOCH=86400"}).status, 0);
  EXPECT_EQ(zan::test::file_bytes(path), first);
  // Runs against the same path as before. The steps below still read that file, so they also need
  // this refusal to have left the picture in place.
  auto bad = run(args, readme_example(), {"SOURCE_DATE_EPOCH=yesterday"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(
      bad.err,
      "hartab-plot: SOURCE_DATE_EPOCH must be a whole number of seconds from 0 to the end of year 9999\n");

  auto text = zan::test::run_program("/usr/bin/pdftotext", {path, "-"});
  ASSERT_EQ(text.status, 0) << text.err;
  // Where pdftotext puts blanks and line ends depends on the placing of the text, so both are
  // removed, and the wanted strings are written without them. The minus sign in the tick label is
  // U+2212, not a hyphen.
  std::string packed;
  for (char ch : text.out)
    if (ch != ' ' && ch != '\n') packed.push_back(ch);
  for (const char* want :
       {"Torsionenergy", "\u03c6/\u00b0", "\u03c8/\u00b0", "E/kcal/mol", "\u2212120\u00b0", "60\u00b0"}) {
    EXPECT_NE(packed.find(want), std::string::npos) << want << " in " << text.out;
  }

  // With -singlefile, pdftoppm adds only ".png" to this prefix and no page number.
  const std::string prefix = file("page");
  auto raster =
      zan::test::run_program("/usr/bin/pdftoppm", {"-r", "288", "-png", "-singlefile", path, prefix});
  ASSERT_EQ(raster.status, 0) << raster.err;
  // At 288 dots an inch a point of 1/72 inch is 4 pixels, so the page is 2880 pixels wide and the
  // read-back below uses a scale of 4.
  const Picture p = read_png(prefix + ".png");
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.width, 4 * 720);
  const Layout l = make_layout(720, 540, 1.0, true, true);
  // The cell count comes from the same function and format as the PDF's map, since a grid of
  // another size would put the cell centres elsewhere.
  const Errors e = read_back(p, l, cells_of(f, map_cells(Format::pdf, l.map_side)), 4.0);
  std::printf("PDF colour error: median %.3f, 99th percentile %.3f steps over %zu cells\n", e.median, e.p99,
              e.count);
  EXPECT_LE(e.median, 0.5);
  EXPECT_LE(e.p99, 2.0);
  EXPECT_GT(e.count, 100000u);
}

TEST_F(HartabPlot, SvgIsXmlWithItsMapImageAndContours) {
  if (!have("/usr/bin/python3")) GTEST_SKIP() << "no python3";
  std::vector<double> c;
  const zan::FourierTable f = readme_table(c);
  const std::string path = file("map.svg");
  auto r = run({"--hmax", "6", "--wt", "0.1", "-n", "0", "-p", path}, readme_example());
  ASSERT_EQ(r.status, 0) << r.err;
  SvgParts parts = svg_parts(path);
  ASSERT_TRUE(parts.parsed);
  EXPECT_TRUE(parts.contours.empty());
  // The map (a cell a degree at least) and the bar's column.
  ASSERT_EQ(parts.images.size(), 2u);
  const Picture& map = parts.images[0];
  const Picture& bar = parts.images[1];
  ASSERT_TRUE(map.ok && bar.ok);
  EXPECT_GE(map.width, 360);
  EXPECT_EQ(map.width, map.height);
  ASSERT_EQ(bar.width, 1);
  BarReader reader;
  // The image of the bar is a single column, so each of its rows is one entry, taken at the row's
  // centre.
  for (int y = 0; y < bar.height; ++y) reader.add(bar.at(0, y), 1.0 - (y + 0.5) / bar.height);
  // The embedded image has no frame drawn over it, so all its cells are compared, edges included.
  const Cells cells = cells_of(f, map.width);
  std::vector<double> e;
  for (int y = 0; y < map.height; ++y)
    for (int x = 0; x < map.width; ++x)
      e.push_back(std::fabs(reader.fraction(map.at(x, y)) - cells.at(x, y)) * 359.0);
  const Errors s = summarise(e);
  std::printf("SVG colour error: median %.3f, 99th percentile %.3f steps over %zu cells\n", s.median, s.p99,
              s.count);
  EXPECT_LE(s.median, 0.5);
  EXPECT_LE(s.p99, 2.0);

  // Contours of cos a: given levels, then even ones, each one path whose
  // points lie on its level.
  const Layout l = make_layout(720, 540, 1.0, false, true);
  // An ASSERT in here leaves only the lambda, not the test, so the second set of levels is still
  // checked after a failure in the first.
  auto on_level = [&](const SvgParts& p, const std::vector<double>& levels) {
    ASSERT_EQ(p.contours.size(), levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      SCOPED_TRACE(levels[i]);
      // cos a takes each level at two angles, a and -a, so a path holds two straight upright lines
      // with at least two points each.
      ASSERT_GE(p.contours[i].size(), 4u);  // two lines, straight
      double worst = 0.0;
      for (const auto& [x, y] : p.contours[i]) {
        // Undoes the layout's mapping: a point three quarters of the way across is at 0.75 * 360 -
        // 180 = 90 degrees, where cos a is 0. The y is not needed, as the surface does not depend
        // on b.
        const double a = (x - l.map_left) / l.map_side * 360.0 - 180.0;
        worst = std::max(worst, std::fabs(std::cos(a * kPi / 180.0) - levels[i]));
      }
      EXPECT_LT(worst, 2e-3);
    }
  };
  // The levels are given out of order and expected back in rising order, one path for each.
  ASSERT_EQ(plot(path, input_, {"--levels", "0.5,-0.5,0", "-S", "off"}).status, 0);
  on_level(svg_parts(path), {-0.5, 0.0, 0.5});
  // Four levels split the range from -1 to 1 into five equal parts of 0.4, which puts them at
  // -0.6, -0.2, 0.2 and 0.6.
  ASSERT_EQ(plot(path, input_, {"--contours", "4", "-S", "off"}).status, 0);
  on_level(svg_parts(path), {-0.6, -0.2, 0.2, 0.6});
}

TEST_F(HartabPlot, EachFormatLooksRight) {
  // Rendered as the tools a reader uses would render them: no error, the
  // picture's size, the map's colours where they belong.
  const std::string png = file("m.png"), svg = file("m.svg"), pdf = file("m.pdf");
  // The second angle has twice the weight of the first, so a picture with its axes swapped would
  // not have the same colours.
  const std::string input = grid_input(
      [](double a, double b) { return std::sin(a * kPi / 180.0) + 2.0 * std::sin(b * kPi / 180.0); });
  for (const std::string& path : {png, svg, pdf})
    ASSERT_EQ(plot(path, input, {"-t", "Map", "-n", "0", "-S", "off"}).status, 0) << path;
  std::vector<std::pair<Picture, Layout>> pictures;
  pictures.push_back({read_png(png), make_layout(720, 540, 96.0 / 72.0, true, true)});
  if (have("/usr/bin/rsvg-convert")) {
    // At 72 dots an inch one point is one pixel, so the rendered SVG is 720 by 540 and a layout of
    // scale 1 fits it. The PDF below is rendered the same way.
    ASSERT_EQ(
        zan::test::run_program("/usr/bin/rsvg-convert", {"-d", "72", "-p", "72", svg, "-o", file("svg.png")})
            .status,
        0);
    pictures.push_back({read_png(file("svg.png")), make_layout(720, 540, 1.0, true, true)});
  }
  if (have("/usr/bin/pdftoppm")) {
    ASSERT_EQ(
        zan::test::run_program("/usr/bin/pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, file("pdf")})
            .status,
        0);
    pictures.push_back({read_png(file("pdf.png")), make_layout(720, 540, 1.0, true, true)});
  }
  for (const auto& [p, l] : pictures) {
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.width, 720);
    EXPECT_EQ(p.height, 540);
    // f = sin a + 2 sin b: the right way up in both angles.
    const auto green = [&](double a, double b) {
      return p.green(static_cast<int>(l.x_of(a)), static_cast<int>(l.y_of(b)));
    };
    // The surface runs from -3 to 3. Here it is 2 against -2, or 0.83 against 0.17 of the range;
    // at 80 and -80 of the first angle it is 0.66 against 0.34, hence the smaller margin on the
    // next line.
    EXPECT_GT(green(0.0, 90.0), green(0.0, -90.0) + 60);
    EXPECT_GT(green(80.0, 0.0), green(-80.0, 0.0) + 30);
    EXPECT_GT(green(80.0, 80.0), green(-80.0, 80.0));
    // White around the map, dark frame at its edge.
    EXPECT_EQ(p.at(2, 2), 0xffffffu);
  }
}

TEST_F(HartabPlot, PngRecordsItsResolutionAndSizes) {
  const std::string path = file("m.png");
  ASSERT_EQ(plot(path, input_, {"--size", "1600,1200", "--dpi", "300"}).status, 0);
  const std::string bytes = zan::test::file_bytes(path);
  const Picture p = decode_png(bytes);
  EXPECT_EQ(p.width, 1600);
  EXPECT_EQ(p.height, 1200);
  // pHYs right after IHDR: 11811 pixels a metre both ways.
  ASSERT_GT(bytes.size(), 54u);
  // 300 dots an inch over 0.0254 metres is 11811, or 0x2e23. The length 17 is spelled out because
  // the string holds zero bytes, and the last 4 bytes are the file's own check sum, which decoding
  // the picture puts to the test.
  EXPECT_EQ(bytes.substr(33, 21),
            std::string("\0\0\0\x09pHYs\0\0\x2e\x23\0\0\x2e\x23\x01", 17) + bytes.substr(50, 4));
  // The picture still reads (the chunk's check sum is right).
  EXPECT_TRUE(p.ok);
}

TEST_F(HartabPlot, FormatsComeFromTheNameOrTheOption) {
  const std::string x = "\x89PNG", svg = "<?xml", pdf = "%PDF-";
  struct Case {
    const char* name;
    std::vector<std::string> more;
    std::string magic;
  };
  // Covers endings in mixed case, an option that overrules the ending, and a name without an
  // ending, which needs the option.
  const Case cases[] = {
      {"A.PNG", {}, x},          {"b.Svg", {}, svg}, {"c.pdf", {}, pdf}, {"d.png", {"--format", "pdf"}, pdf},
      {"e", {"-f", "svg"}, svg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = plot(file(c.name), input_, c.more);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(zan::test::file_bytes(file(c.name)).substr(0, c.magic.size()), c.magic);
  }
  // Standard output through "-", into a pipe: PNG unless --format says.
  auto out = plot("-", input_);
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.err, "");
  EXPECT_EQ(out.out.substr(0, 4), x);
  EXPECT_TRUE(decode_png(out.out).ok);
  auto svg_out = plot("-", input_, {"--format", "svg"});
  ASSERT_EQ(svg_out.status, 0) << svg_out.err;
  EXPECT_EQ(svg_out.out.substr(0, 5), svg);
  // The closing tag with its line end, 7 bytes, shows that the picture was written out to its end
  // and not cut short.
  EXPECT_EQ(svg_out.out.substr(svg_out.out.size() - 7), "</svg>\n");
  auto dev = plot("/dev/stdout", input_, {"--format", "pdf"});
  ASSERT_EQ(dev.status, 0) << dev.err;
  EXPECT_EQ(dev.out.substr(0, 5), pdf);
}

TEST_F(HartabPlot, OptionsAreRefusedBeforeAnyWork) {
  // The input is no sample at all: a refusal that read it would say so.
  const std::string junk = "not a sample\n";
  const std::string jpg = file("map.jpg");
  // One byte over the limit of 79. The limit also holds for a whole argument: "--title=" with 72
  // letters is 80 bytes, and is refused by its position, counted from 1.
  const std::string long_text(80, 'x');
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Each message must match in full. Bytes that are not plain text are expected back as escapes,
  // so a tab shows as \x09. The three bytes from \xed encode a surrogate, which UTF-8 does not
  // allow even though their pattern looks regular.
  const std::vector<Case> cases = {
      {{"-p", jpg},
       "cannot tell the format of \"" + jpg +
           "\": give a name ending in .png, .svg or .pdf, or --format png, svg or pdf"},
      {{"-p", "/dev/stdout"},
       "cannot tell the format of \"/dev/stdout\": give a name ending in .png, .svg or .pdf, or --format "
       "png, svg or pdf"},
      {{"-p", "m.png", "--format", "gif"}, "format must be png, svg or pdf, not \"gif\""},
      {{"-p", "m.png", "-t", "\xff"}, "title \"\\xff\" is not valid UTF-8 text on one line"},
      {{"-p", "m.png", "-x", "\xcf"}, "xlabel \"\\xcf\" is not valid UTF-8 text on one line"},
      {{"-p", "m.png", "-y", "\xed\xa0\x80"},
       "ylabel \"\\xed\\xa0\\x80\" is not valid UTF-8 text on one line"},
      {{"-p", "m.png", "--barlabel", "a\tb"}, "barlabel \"a\\x09b\" is not valid UTF-8 text on one line"},
      {{"-p", "m.png", "-t", long_text}, "title is 80 bytes or more; give at most 79"},
      {{"-p", "m.png", "--title=" + std::string(72, 'x')}, "argument 3 is 80 bytes or more; give at most 79"},
      {{"-p", "m.png", "--samples", "none"}, "samples must be off, dots or sized, not \"none\""},
      {{"-p", "m.png", "-S=false"}, "samples must be off, dots or sized, not \"false\""},
      {{"-p", "m.png", "--colours", "jet"}, "colours must be viridis or cividis, not \"jet\""},
      {{"-p", "m.png", "--size", "800"}, "size must be W,H, two whole numbers of 16 to 10000, not \"800\""},
      {{"-p", "m.png", "--size", "100,100"}, "the size 100,100 leaves no room for the map"},
      {{"-p", "m.png", "--dpi", "96x"}, "dpi must be one number of 10 to 2400, not \"96x\""},
      {{"-p", "m.png", "--contours", "3,4"}, "contours must be a whole number of 0 to 100, not \"3,4\""},
      {{"-p", "m.png", "--levels", "1,two"},
       "levels must be numbers joined by commas; \"two\" is not a number"},
      {{"-p", "m.png", "--table", "t", "--hmax", "3"},
       "--table draws the table as it is: --hmax and --wt do not apply to it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + (c.args.size() > 2 ? c.args[2] : ""));
    auto r = run(c.args, junk);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "hartab-plot: " + c.err + "\n");
  }
  EXPECT_TRUE(listing().empty());
}

TEST_F(HartabPlot, TablesDrawAsTheirFit) {
  // The README example at order 6: its table drawn gives the picture of
  // the fit, up to the table's 8 decimals.
  const std::string table = file("t.inc");
  const auto fit = zan::test::run_hartab({"--hmax", "6", "--wt", "0.1"}, readme_example());
  ASSERT_EQ(fit.status, 0);
  zan::test::write_file_bytes(table, fit.out);
  // The samples are turned off because the picture drawn from the table has none to show.
  ASSERT_EQ(run({"--hmax", "6", "--wt", "0.1", "-S", "off", "-p", file("fit.png")}, readme_example()).status,
            0);
  auto r = run({"--table", table, "-p", file("table.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  const Picture a = read_png(file("fit.png")), b = read_png(file("table.png"));
  ASSERT_TRUE(a.ok && b.ok);
  ASSERT_EQ(a.px.size(), b.px.size());
  int worst = 0;
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.px.size(); ++i) {
    // The three channels are compared one by one, since a difference of the packed colours would
    // weigh red far above blue.
    for (int shift : {0, 8, 16})
      worst = std::max(worst, std::abs(int((a.px[i] >> shift) & 0xff) - int((b.px[i] >> shift) & 0xff)));
    differ += a.px[i] != b.px[i];
  }
  EXPECT_LE(worst, 2);
  // Fewer than one pixel in a thousand may differ: at 720 by 540 the limit is 388.
  EXPECT_LT(differ, a.px.size() / 1000);
  // A cross-validation's output draws its full fit: the plain table's
  // picture, byte for byte.
  const std::string small = "0 0 1\n90 0 2\n0 90 3\n45 45 1\n-90 -90 0.5\n";
  const auto plain = zan::test::run_hartab({"--hmax", "1"}, small);
  const auto ccv = zan::test::run_hartab({"--hmax", "1", "--ccv"}, small);
  zan::test::write_file_bytes(file("plain.inc"), plain.out);
  zan::test::write_file_bytes(file("ccv.inc"), ccv.out);
  ASSERT_EQ(run({"--table", file("plain.inc"), "-p", file("plain.png")}).status, 0);
  ASSERT_EQ(run({"--table", file("ccv.inc"), "-p", file("ccv.png")}).status, 0);
  EXPECT_EQ(zan::test::file_bytes(file("plain.png")), zan::test::file_bytes(file("ccv.png")));
  // Tables that are not.
  zan::test::write_file_bytes(file("bad.inc"), "{1, 2}");
  auto bad = run({"--table", file("bad.inc"), "-p", file("bad.png")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "hartab-plot: " + file("bad.inc") + ": the table holds 2 values, which is no (2 hmax + 1)^2\n");
  auto missing = run({"--table", file("none.inc"), "-p", file("bad.png")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "hartab-plot: cannot read " + file("none.inc") + ": No such file or directory\n");
  // Both refused runs were given this name, so neither may have created it.
  EXPECT_FALSE(fs::exists(file("bad.png")));
}

TEST_F(HartabPlot, ManySamplesStayOneLayerInVectorFiles) {
  // 100,000 samples as dots: as vector paths they would take some 15 MB.
  std::string input;
  input.reserve(3000000);
  // Neither multiplier shares a factor with 100000, so each angle takes all 100000 steps once in a
  // scattered order. The 64-bit counter is needed because i * 104729 passes ten thousand million.
  for (std::int64_t i = 0; i < 100000; ++i) {
    const double a = -180.0 + 360.0 * ((i * 7919) % 100000) / 100000.0,
                 b = -180.0 + 360.0 * ((i * 104729) % 100000) / 100000.0;
    input +=
        std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(std::cos(a * kPi / 180.0)) + "\n";
  }
  for (const char* dots : {"dots", "sized"}) {
    SCOPED_TRACE(dots);
    for (const char* name : {"many.svg", "many.pdf", "many.png"}) {
      SCOPED_TRACE(name);
      auto r = plot(file(name), input, {"--samples", dots});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_LT(fs::file_size(file(name)), 5000000u);
    }
    // Leaves out only the SVG checks below; the size checks above have already run, and the loop
    // goes on to the other kind of dots.
    if (!have("/usr/bin/python3")) continue;
    const SvgParts parts = svg_parts(file("many.svg"));
    EXPECT_EQ(parts.images.size(), 3u);  // map, dots, bar
    const std::string svg = zan::test::file_bytes(file("many.svg"));
    // With 100,000 samples, a file of fewer than 2000 lines cannot be giving each dot a line of
    // its own.
    EXPECT_LT(std::count(svg.begin(), svg.end(), '\n'), 2000);
  }
}

TEST_F(HartabPlot, ReplacesARegularFileWhole) {
  const std::string path = file("old.png");
  // The unnamed stream closes at the end of the statement, so the old contents are on disk before
  // the program runs.
  std::ofstream(path) << "old contents";
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // A refusal leaves the old file as it was.
  auto bad = plot(path, "1 x 3\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(zan::test::file_bytes(path), "old contents");
  // A symbolic link keeps pointing at the picture.
  const std::string link = file("link.png");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  auto r = plot(link, input_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_png(path).ok);
  EXPECT_TRUE(fs::is_symlink(link));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The new picture has to keep the old file's permissions, which were set to an unusual value
  // above so that a default mode would show.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary is left behind.
  EXPECT_EQ(listing(), (std::vector<std::string>{"link.png", "old.png"}));
}

TEST_F(HartabPlot, FailuresAreReportedAndLeaveNoFile) {
  // Writes to this device fail as if the disk were full, so the failure can be tested without
  // filling one.
  if (access("/dev/full", W_OK) == 0) {
    for (const char* format : {"png", "svg", "pdf"}) {
      SCOPED_TRACE(format);
      auto full = plot("/dev/full", input_, {"--format", format});
      EXPECT_EQ(full.status, 1);
      EXPECT_EQ(full.err, "hartab-plot: cannot write /dev/full: write: No space left on device\n");
    }
    // Standard output under a name, or as "-", onto a full device: one
    // report.
    for (const char* name : {"/dev/stdout", "-"}) {
      SCOPED_TRACE(name);
      // Standard output has to be swapped after the fork and before the program starts, which the
      // plain run helpers do not offer.
      const auto stdout_full = zan::test::run_in_child(
          [&] {
            zan::test::stdout_to_full_device();
            zan::test::exec_program(ZAN_HARTAB_PLOT_PATH,
                                    {"--hmax", "1", "--wt", "0", "-f", "png", "-p", name});
          },
          input_);
      EXPECT_EQ(stdout_full.status, 1);
      // The failure surfaces at different steps: for "-" at the write, for the name /dev/stdout
      // only at the close. The expected text follows from the first character of the name.
      EXPECT_EQ(stdout_full.err, std::string("hartab-plot: cannot write ") +
                                     (name[0] == '-' ? "standard output: write" : "/dev/stdout: close") +
                                     ": No space left on device\n");
    }
  }
  // The folder "no" is never made, so opening the file fails, and the program must not create the
  // folder itself.
  const std::string missing = (dir_ / "no" / "such.png").string();
  auto r = plot(missing, input_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "hartab-plot: cannot write " + missing + ": open: No such file or directory\n");
  EXPECT_TRUE(listing().empty());
  auto none = run({"--hmax", "1"}, input_);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "hartab-plot: no picture file given (-p FILE)\n");
}

TEST_F(HartabPlot, InputIsReadAsHartabReadsIt) {
  const std::string path = file("map.png");
  // The item echoed escaped; nothing is written.
  auto bad = plot(path, "1 2 3\n\x01\xff 2 3\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "hartab-plot: read error on line 2: \"\\x01\\xff\" is not a number\n");
  EXPECT_TRUE(listing().empty());
  // A byte-order mark before the first sample is no item.
  auto marked = plot(path, "\xef\xbb\xbf" + input_);
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_TRUE(read_png(path).ok);
}

TEST_F(HartabPlot, ProgressCarriesItsName) {
  const std::string path = file("map.png");
  // Run on a terminal, where the program reports its progress. Such a report has to carry this
  // program's own name and not that of hartab, with which it shares its fitting options.
  const auto t = zan::test::run_program_on_terminal(ZAN_HARTAB_PLOT_PATH,
                                                    {"--hmax", "1", "--wt", "0", "-p", path}, input_);
  // The test takes status 90 to mean that no pseudo-terminal could be had, and skips.
  if (t.status == 90) GTEST_SKIP() << "no pseudo-terminal";
  EXPECT_NE(t.out.find("hartab-plot: solving done in "), std::string::npos) << t.out;
  EXPECT_EQ(t.out.find("hartab:"), std::string::npos) << t.out;
}

TEST_F(HartabPlot, MemoryLimitsEndWithAMessageBeforeAnyOutput) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  const std::string path = file("map.png");
  const std::string big = zan::test::samples_beyond_40mb();  // outgrows the limit while it is read
  auto r = zan::test::run_program_limited(ZAN_HARTAB_PLOT_PATH, 40000, {"-p", path}, big);
  EXPECT_EQ(r.status, 1);
  // Running out of memory must end in a message and an ordinary exit, not in a death by signal.
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.err.rfind("hartab-plot: not enough memory", 0), 0u) << r.err;
  // The input is small here, so it is the order that asks too much: at 22 the table alone holds 45
  // * 45 = 2025 values.
  auto m = zan::test::run_program_limited(ZAN_HARTAB_PLOT_PATH, 40000, {"--hmax", "22", "-p", path}, input_);
  EXPECT_EQ(m.status, 1);
  EXPECT_EQ(m.err.rfind("hartab-plot: hmax 22 needs ", 0), 0u) << m.err;
  EXPECT_TRUE(listing().empty());
}

TEST_F(HartabPlot, NegativeWeightIsRefusedBeforeAnyOutput) {
  const std::string path = (dir_ / "map.png").string();
  // The value starts with a dash and must still be taken as the weight, not as another option.
  auto r = zan::test::run_program(ZAN_HARTAB_PLOT_PATH, {"--hmax", "2", "--wt", "-300", "-p", path}, input_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "hartab-plot: wt must be 0 or more, not -300\n");
  EXPECT_TRUE(listing().empty());
  // A minus sign alone is no reason to refuse: -0 counts as zero.
  auto zero = zan::test::run_program(ZAN_HARTAB_PLOT_PATH, {"--hmax", "1", "--wt", "-0", "-p", path}, input_);
  EXPECT_EQ(zero.status, 0) << zero.err;
}

TEST_F(HartabPlot, FileSizeLimitIsAFailedWrite) {
  // ulimit -f below the picture's size: a failed write naming the file,
  // not a death by SIGXFSZ.
  const std::string path = (dir_ / "map.png").string();
  // The limit and the signal setting are changed in the child only, so the test program itself is
  // not bound by them.
  auto r = zan::test::run_in_child(
      [&] {
        // An ignored signal stays ignored across exec. Restoring the default makes sure that the
        // program really meets a signal that would kill it, and has to deal with it itself.
        signal(SIGXFSZ, SIG_DFL);
        // 1000 bytes as both the soft and the hard limit, so an ordinary process cannot raise it
        // again.
        rlimit rl{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &rl);
        zan::test::exec_program(ZAN_HARTAB_PLOT_PATH, {"--hmax", "1", "-p", path});
      },
      input_);
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("hartab-plot: cannot write " + path + ": ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
}

}  // namespace
