/*
 * Draws the fitted surface with cairo: draw_figure lays out the page, evaluates the table on a
 * grid, then paints the map, contours, dots, axes and colour bar in that order on one surface. The
 * Layout gives the positions in device units, and the Grid's lowest and highest values set the
 * map's colours, the contour levels and the bar's ticks alike. SVG and PDF surfaces stream their
 * bytes through write_bytes, while a PNG is drawn in memory and encoded at the end. The Sink that
 * carries those bytes to the Output must outlive the surface.
 */
#include "hartab/plot_draw.hpp"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

#include "hartab/plot_contour.hpp"
#include "hartab/plot_layout.hpp"
#include "library/base/numread.hpp"
#include "library/base/parallel.hpp"

namespace zan::hartab::plot {

namespace {

// The scales at ten even steps, linear in sRGB between them.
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
// Both tables need the same length, since scale_colour picks one of them in a single expression
// that has to have one type.
constexpr std::array<Rgb, 10> kCividis = {{{0x00, 0x20, 0x4d},
                                           {0x00, 0x33, 0x6f},
                                           {0x39, 0x48, 0x6b},
                                           {0x57, 0x5c, 0x6d},
                                           {0x70, 0x71, 0x73},
                                           {0x8a, 0x87, 0x79},
                                           {0xa6, 0x9d, 0x75},
                                           {0xc4, 0xb5, 0x6c},
                                           {0xe4, 0xcf, 0x5b},
                                           {0xff, 0xea, 0x46}}};

using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;
using CSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The bytes of every format go to the writer; a failed write stops cairo.
struct Sink {
  // Not owned; draw_figure sets it before it makes a surface that could write.
  Output* out = nullptr;
  // PNG only: the resolution chunk, put in after the header chunk.
  std::uint32_t pixels_per_metre = 0;
  std::string head;  // the signature and IHDR, held until complete
  bool head_done = false;
};

// The CRC-32 that PNG chunks carry, worked out bit by bit. 0u - (c & 1u) is all ones when the low
// bit is set and zero otherwise, so the polynomial is mixed in without a branch. A table would
// gain nothing for the 13 bytes it is run on.
std::uint32_t crc32(const unsigned char* p, std::size_t n) {
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return c ^ 0xffffffffu;
}

// PNG stores its integers with the highest byte first: 9 becomes 00 00 00 09.
void put_be32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xff));
}

bool sink_failed(const Sink& s) { return s.out->failed() || out().failed(); }

// Cairo's write callback for the three formats. The error status it returns puts the surface or
// the PNG encoder in a failed state, which draw_figure finds at its end.
cairo_status_t write_bytes(void* closure, const unsigned char* data, unsigned int length) {
  Sink& s = *static_cast<Sink*>(closure);
  // The resolution is 0 for SVG and PDF, whose bytes pass straight through.
  if (s.pixels_per_metre != 0 && !s.head_done) {
    // The 8-byte signature and the 25-byte IHDR chunk come first.
    constexpr std::size_t kHead = 33;
    // Cairo may cut the stream anywhere. If 8 bytes come first and then 40, the first call stores
    // 8 and returns; the second takes min(33 - 8, 40) = 25, completes the head, and leaves 15 to
    // be written after the new chunk.
    const std::size_t take = std::min<std::size_t>(kHead - s.head.size(), length);
    s.head.append(reinterpret_cast<const char*>(data), take);
    data += take;
    length -= static_cast<unsigned>(take);
    if (s.head.size() < kHead) return CAIRO_STATUS_SUCCESS;
    std::string chunk;
    // The length field counts the data alone: two 4-byte resolutions and the unit byte make 9. A
    // pHYs chunk must stand before the image data, and directly after IHDR meets that.
    put_be32(chunk, 9);
    chunk += "pHYs";
    put_be32(chunk, s.pixels_per_metre);
    put_be32(chunk, s.pixels_per_metre);
    chunk.push_back('\1');  // the unit is the metre
    // The checksum covers the chunk's type and data but not its length field, so the first 4 of
    // the 17 bytes are skipped.
    put_be32(chunk, crc32(reinterpret_cast<const unsigned char*>(chunk.data()) + 4, chunk.size() - 4));
    s.out->put_bytes(s.head.data(), s.head.size());
    s.out->put_bytes(chunk.data(), chunk.size());
    s.head_done = true;
  }
  if (length > 0) s.out->put_bytes(data, length);
  return sink_failed(s) ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

void set_rgb(cairo_t* cr, double r, double g, double b, double a = 1.0) {
  cairo_set_source_rgba(cr, r, g, b, a);
}

// An image of the scale's colours: an n by n map, or the bar's column of n
// rows, its maximum at the top.
CSurface colour_image(int w, int h, const std::function<Rgb(int, int)>& colour) {
  CSurface img(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
  // A failed surface has no pixels to fill, so it goes back as it is and the caller can read its
  // status.
  if (cairo_surface_status(img.get()) != CAIRO_STATUS_SUCCESS) return img;
  // Cairo requires a flush before its pixels are written directly, and cairo_surface_mark_dirty
  // afterwards, or it may work from stale contents.
  cairo_surface_flush(img.get());
  unsigned char* data = cairo_image_surface_get_data(img.get());
  const int stride = cairo_image_surface_get_stride(img.get());
  for (int y = 0; y < h; ++y) {
    // Rows lie stride bytes apart, a distance cairo decides, so each row is found from the start
    // of the data.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const Rgb c = colour(x, y);
      // A pixel is one 32-bit word in the machine's own byte order, with red in bits 16 to 23;
      // writing whole words keeps this right on either byte order.
      row[x] = 0xff000000u | (static_cast<std::uint32_t>(c.r) << 16) |
               (static_cast<std::uint32_t>(c.g) << 8) | c.b;
    }
  }
  cairo_surface_mark_dirty(img.get());
  return img;
}

// Paints an image into the rectangle, cell for cell (no smoothing).
void paint_image(cairo_t* cr, cairo_surface_t* img, double x, double y, double w, double h) {
  const int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // After this one image pixel is one cell of the rectangle: 360 cells on a side of 180 points are
  // each 0.5 points wide.
  cairo_scale(cr, w / iw, h / ih);
  cairo_set_source_surface(cr, img, 0, 0);
  // The filter belongs to the pattern and not to the context, so it can be set only once the image
  // is the source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, iw, ih);
  cairo_fill(cr);
  cairo_restore(cr);
}

enum class Align { left, centre, right };

// Text with its reference point at (x, y): aligned as asked horizontally,
// centred vertically on the digits' height.
void text_at(cairo_t* cr, const std::string& s, double x, double y, Align align, double size,
             double angle = 0.0) {
  cairo_save(cr);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  // Measured at the final size and before the rotation, so x_advance is the length along the text.
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_translate(cr, x, y);
  // From here the origin is the reference point and x runs along the text, so the shift dx serves
  // turned labels too. An angle of -pi/2 makes the text read upwards. For an advance of 40, dx is
  // -20 when centred and -40 when aligned right.
  cairo_rotate(cr, angle);
  double dx = 0.0;
  if (align == Align::centre) dx = -(e.x_advance / 2.0);
  if (align == Align::right) dx = -e.x_advance;
  // Half the height of a capital: the ascent less the line's spare room.
  cairo_move_to(cr, dx, 0.35 * size);
  cairo_show_text(cr, s.c_str());
  cairo_restore(cr);
}

// Uses the same advance as text_at, so draw_bar can tell where a tick's text ends; the save and
// restore keep the caller's font size.
double text_width(cairo_t* cr, const std::string& s, double size) {
  cairo_save(cr);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_restore(cr);
  return e.x_advance;
}

struct Dot {
  double x, y, r;
};

// The samples' places and sizes in device units.
std::vector<Dot> dots_of(const PlotOptions& o, const Layout& l, const std::vector<Sample>& samples) {
  std::vector<Dot> d;
  if (o.dots == Dots::off) return d;
  d.reserve(samples.size());
  double vlo = 0.0, vhi = 0.0;
  if (!samples.empty()) {
    vlo = vhi = samples[0].v;
    for (const Sample& s : samples) {
      vlo = std::min(vlo, static_cast<double>(s.v));
      vhi = std::max(vhi, static_cast<double>(s.v));
    }
  }
  for (const Sample& s : samples) {
    // Radii are in points until l.scale turns them into device units. Sized dots run from 0.6 to
    // 3.0: values 10, 20 and 30 give 0.6, 1.8 and 3.0. When the values are equal there is no range
    // to divide by, and the middle radius 1.8 is used.
    double r = 1.5;
    if (o.dots == Dots::sized) r = vhi > vlo ? 0.6 + 2.4 * (s.v - vlo) / (vhi - vlo) : 1.8;
    d.push_back({l.x_of(s.a), l.y_of(s.b), r * l.scale});
  }
  return d;
}

// Many dots: squares of the dot's width, each filled alone.  A single box
// takes cairo's fast path; a path of a million overlapping boxes or arcs
// is tessellated as one polygon and takes half a minute.
void fill_squares(cairo_t* cr, const std::vector<Dot>& dots, double shrink, double dx, double dy, double k) {
  for (const Dot& d : dots) {
    // h is half the side, and its floor of 0.5 keeps a square at least one unit wide before k is
    // applied. With r = 1.5, shrink 0.7 and k = 2, h is 1.05 * 2 = 2.1 and the square is 4.2 wide.
    const double h = std::max(d.r * shrink, 0.5) * k;
    cairo_rectangle(cr, (d.x - dx) * k - h, (d.y - dy) * k - h, 2.0 * h, 2.0 * h);
    cairo_fill(cr);
  }
}

// Up to kManySamples dots are drawn as discs, more as plain squares: directly on a PNG, through
// one image layer in a vector file. The clip cuts dots near the border at the map's edge.
void draw_dots(cairo_t* cr, const PlotOptions& o, const Layout& l, const std::vector<Dot>& dots,
               Format format) {
  if (dots.empty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, l.map_left, l.map_top, l.map_side, l.map_side);
  cairo_clip(cr);
  const bool sized = o.dots == Dots::sized;
  if (dots.size() <= kManySamples) {
    // Black discs with a white centre (sized: white discs ringed in black),
    // seen on every colour of the scale.
    for (const Dot& d : dots) {
      // Without a new subpath cairo_arc would draw a line from the end of the last disc to this
      // one.
      cairo_new_sub_path(cr);
      cairo_arc(cr, d.x, d.y, d.r, 0.0, 2.0 * M_PI);
    }
    if (sized) {
      set_rgb(cr, 1, 1, 1, 0.75);
      // The path is kept because the stroke below rings the same discs.
      cairo_fill_preserve(cr);
      set_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 0.5 * l.scale);
      cairo_stroke(cr);
    } else {
      set_rgb(cr, 0, 0, 0);
      cairo_fill(cr);
      // The fill used up the path, so it is built again at 0.4 of the radius. The black discs are
      // complete before the first white centre is painted, so a neighbour's disc cannot hide a
      // centre.
      for (const Dot& d : dots) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, d.x, d.y, d.r * 0.4, 0.0, 2.0 * M_PI);
      }
      set_rgb(cr, 1, 1, 1);
      cairo_fill(cr);
    }
  } else if (format == Format::png) {
    // Squares are filled one at a time, so at 0.6 opacity they darken where they overlap and
    // crowded places stand out.
    set_rgb(cr, 0, 0, 0, sized ? 0.6 : 1.0);
    fill_squares(cr, dots, 0.7, 0.0, 0.0, 1.0);
  } else {
    // One image layer over the map, two cells a point (at most 4096 a
    // side), so that a vector file stays small whatever the count.
    const double k = std::min(2.0, 4096.0 / l.map_side);
    const int n = static_cast<int>(std::ceil(l.map_side * k));
    // The format has alpha and a new image starts transparent, so the map stays visible between
    // the dots.
    CSurface layer(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, n), cairo_surface_destroy);
    Context lc(cairo_create(layer.get()), cairo_destroy);
    set_rgb(lc.get(), 0, 0, 0, sized ? 0.6 : 1.0);
    // The layer's origin is the map's corner, so the dots are moved by it and enlarged by k; the
    // translate and scale below undo both when the layer is painted.
    fill_squares(lc.get(), dots, 0.7, l.map_left, l.map_top, k);
    cairo_surface_flush(layer.get());
    cairo_save(cr);
    cairo_translate(cr, l.map_left, l.map_top);
    cairo_scale(cr, 1.0 / k, 1.0 / k);
    cairo_set_source_surface(cr, layer.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_restore(cr);
}

void draw_contours(cairo_t* cr, const PlotOptions& o, const Layout& l, const Grid& g) {
  const std::vector<double> levels = contour_levels(o, g.lo, g.hi);
  if (levels.empty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, l.map_left, l.map_top, l.map_side, l.map_side);
  cairo_clip(cr);
  const double cell = l.map_side / g.n;
  cairo_set_line_width(cr, 0.6 * l.scale);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  set_rgb(cr, 1, 1, 1, 0.8);
  // One path a level, in ascending order.
  for (double level : levels) {
    const auto lines = contour_lines(g.values, g.n, g.n, level);
    if (lines.empty()) continue;
    for (const auto& line : lines) {
      // Comparing doubles exactly works here because a closed line ends on the grid edge where it
      // began, and the crossing of an edge is computed the same way from either square.
      const bool closed =
          line.size() > 2 && line.front().x == line.back().x && line.front().y == line.back().y;
      // The repeated last point is dropped and the path closed instead, so the line has a join
      // there and not two round caps.
      const std::size_t end = closed ? line.size() - 1 : line.size();
      for (std::size_t i = 0; i < end; ++i) {
        // Grid nodes are the centres of the map's cells, hence the half: node 0 lies half a cell
        // inside the frame. Leaving it out would shift the contours against the colours.
        const double x = l.map_left + (line[i].x + 0.5) * cell, y = l.map_top + (line[i].y + 0.5) * cell;
        if (i == 0)
          cairo_move_to(cr, x, y);
        else
          cairo_line_to(cr, x, y);
      }
      if (closed) cairo_close_path(cr);
    }
    // One stroke for the whole level also lays the translucent white on once where its lines
    // touch.
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void draw_axes(cairo_t* cr, const PlotOptions& o, const Layout& l) {
  const double s = l.scale;
  set_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.8 * s);
  cairo_rectangle(cr, l.map_left, l.map_top, l.map_side, l.map_side);
  cairo_stroke(cr);
  const double bottom = l.map_top + l.map_side;
  // Ticks stand at the seven multiples of 60 degrees, with a growing to the right and b upwards.
  // For t = 60, x is 240 / 360 = two thirds across and y is 120 / 360 = one third down.
  for (int t = -180; t <= 180; t += 60) {
    const double x = l.map_left + (t + 180) / 360.0 * l.map_side;
    const double y = l.map_top + (180 - t) / 360.0 * l.map_side;
    cairo_move_to(cr, x, bottom);
    cairo_line_to(cr, x, bottom + 4.0 * s);
    cairo_move_to(cr, l.map_left, y);
    cairo_line_to(cr, l.map_left - 4.0 * s, y);
    cairo_stroke(cr);
    text_at(cr, angle_text(t), x, bottom + 12.0 * s, Align::centre, kTickFont * s);
    text_at(cr, angle_text(t), l.map_left - 6.0 * s, y, Align::right, kTickFont * s);
  }
  text_at(cr, o.xlabel, l.map_left + l.map_side / 2.0, bottom + 30.0 * s, Align::centre, kLabelFont * s);
  text_at(cr, o.ylabel, l.map_left - 46.0 * s, l.map_top + l.map_side / 2.0, Align::centre, kLabelFont * s,
          -M_PI / 2.0);
  // The same test tells make_layout whether there is a title, so the two must stay in step.
  if (!o.title.empty())
    text_at(cr, o.title, l.map_left + l.map_side / 2.0, l.map_top - 15.0 * s, Align::centre, kTitleFont * s);
}

void draw_bar(cairo_t* cr, const PlotOptions& o, const Layout& l, const Grid& g, Format format) {
  const double s = l.scale;
  // A row a unit of the bar's height: at 72 dpi a PDF's bar meets whole
  // pixels as the PNG's does, so its colours read back as drawn.
  const int rows = std::max(360, static_cast<int>(l.map_side));
  (void)format;
  // Row 0 is the top and takes the colour at its own middle: with 360 rows that is 1 - 0.5 / 360 =
  // 0.9986, near the maximum.
  CSurface bar =
      colour_image(1, rows, [&](int, int y) { return scale_colour(o.scale, 1.0 - (y + 0.5) / rows); });
  paint_image(cr, bar.get(), l.bar_left, l.map_top, l.bar_width, l.map_side);
  set_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.8 * s);
  cairo_rectangle(cr, l.bar_left, l.map_top, l.bar_width, l.map_side);
  cairo_stroke(cr);
  const double right = l.bar_left + l.bar_width;
  double widest = 0.0;
  for (const Tick& t : bar_ticks(g.lo, g.hi)) {
    // The highest value lies at the top: with lo 0 and hi 10, the value 7.5 is a quarter of the
    // way down. A flat surface has no range to divide by, so its tick goes to the middle, where
    // the bar shows the colour the map is filled with.
    const double y = g.hi > g.lo ? l.map_top + (g.hi - t.value) / (g.hi - g.lo) * l.map_side
                                 : l.map_top + l.map_side / 2.0;
    cairo_move_to(cr, right, y);
    cairo_line_to(cr, right + 4.0 * s, y);
    cairo_stroke(cr);
    text_at(cr, t.text, right + 6.0 * s, y, Align::left, kTickFont * s);
    // The bar's label is placed beyond the widest tick text, so long numbers push it outwards and
    // are not overprinted.
    widest = std::max(widest, text_width(cr, t.text, kTickFont * s));
  }
  text_at(cr, o.bar_label, right + 6.0 * s + widest + 12.0 * s, l.map_top + l.map_side / 2.0, Align::centre,
          kLabelFont * s, -M_PI / 2.0);
}

const char* status_text(cairo_status_t st) { return cairo_status_to_string(st); }

}  // namespace

Rgb scale_colour(Scale scale, double t) {
  const auto& table = scale == Scale::cividis ? kCividis : kViridis;
  // Written as a negation so that NaN, which fails each comparison, also becomes 0 and cannot
  // reach the index.
  if (!(t >= 0.0)) t = 0.0;
  if (t > 1.0) t = 1.0;
  t *= static_cast<double>(table.size() - 1);
  // The cap at the last but one entry keeps i + 1 inside the table: t = 1 gives i = 8 and u = 1,
  // which is exactly the last colour. For t = 0.5 the position is 4.5, halfway between entries 4
  // and 5, and viridis gives 35, 144, 140.
  const std::size_t i = std::min(static_cast<std::size_t>(t), table.size() - 2);
  const double u = t - static_cast<double>(i);
  auto mix = [u](std::uint8_t a, std::uint8_t b) {
    // b - a is computed as int, so a channel that falls from one entry to the next works as well.
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * u));
  };
  const Rgb& a = table[i];
  const Rgb& b = table[i + 1];
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

// Samples f at the centres of n by n cells, the top row first, which is the row order of the map's
// image and of the contours. n must be at least 1, since the range starts from the first value.
Grid evaluate_grid(const FourierTable& f, int n) {
  Grid g;
  g.n = n;
  g.values.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  const double cell = 360.0 / n;
  // Each thread writes the rows of its own range, so the values need no lock, but f is called from
  // several threads at once. The range is taken afterwards on one thread.
  parallel_for(default_thread_count(), n, [&](std::int64_t y0, std::int64_t y1, int) {
    for (std::int64_t y = y0; y < y1; ++y)
      for (int x = 0; x < n; ++x)
        g.values[static_cast<std::size_t>(y * n + x)] =
            f(-180.0 + (x + 0.5) * cell, 180.0 - (static_cast<double>(y) + 0.5) * cell);
  });
  g.lo = g.hi = g.values[0];
  for (double v : g.values) {
    g.lo = std::min(g.lo, v);
    g.hi = std::max(g.hi, v);
  }
  return g;
}

// A PNG gets one cell a pixel, with a fraction dropped. SVG and PDF can be enlarged, so they get
// at least 360 cells: a side of 200 gives 360, and 500.5 gives 501.
int map_cells(Format format, double side) {
  if (format == Format::png) return static_cast<int>(side);
  return std::max(360, static_cast<int>(std::ceil(side)));
}

// An unset variable is no error: the result is true with an empty date, which callers must tell
// apart from false.
bool source_date(std::string& date) {
  date.clear();
  const char* e = std::getenv("SOURCE_DATE_EPOCH");
  if (e == nullptr) return true;
  const auto v = parse_number<std::int64_t>(e);
  if (!v || *v < 0 || *v > 253402300799) return false;
  const std::time_t t = static_cast<std::time_t>(*v);
  std::tm tm{};
  // UTC, so the text does not depend on the machine's time zone: 0 gives 1970-01-01T00:00:00.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  date = buf;
  return true;
}

// Returns false with the reason in error, or with error empty when the output itself failed. The
// size, the date and the surface's values are tested before a cairo surface exists, so those
// refusals write nothing.
bool draw_figure(const PlotOptions& o, const FourierTable& f, const std::vector<Sample>& samples,
                 Output& sink, std::string& error) {
  const bool png = o.format == Format::png;
  const double scale = png ? o.dpi / 72.0 : 1.0;
  const Layout l = make_layout(o.width, o.height, scale, !o.title.empty(), true);
  if (l.map_side == 0.0) {
    error = "the size " + std::to_string(o.width) + "," + std::to_string(o.height) +
            " leaves no room for the map";
    return false;
  }
  std::string date;
  if (!source_date(date)) {
    error = "SOURCE_DATE_EPOCH must be a whole number of seconds from 0 to the end of year 9999";
    return false;
  }
  const Grid g = evaluate_grid(f, map_cells(o.format, l.map_side));
  // Tested value by value because g.lo and g.hi may not show a NaN, which can slip through min and
  // max.
  for (double v : g.values) {
    if (!std::isfinite(v)) {
      error = "the fitted surface is not finite; nothing is drawn";
      return false;
    }
  }
  const std::vector<Dot> dots = dots_of(o, l, samples);

  // Declared before the surface, so it is destroyed after it; a vector surface may still write
  // while it is being closed.
  Sink out_sink;
  out_sink.out = &sink;
  // An inch is 0.0254 m, so 96 dpi is 3779.5 and is stored as 3780 pixels per metre.
  if (png) out_sink.pixels_per_metre = static_cast<std::uint32_t>(std::lround(o.dpi / 0.0254));
  CSurface target(nullptr, cairo_surface_destroy);
  switch (o.format) {
    case Format::png:
      target.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, o.width, o.height));
      break;
    case Format::svg:
      target.reset(cairo_svg_surface_create_for_stream(write_bytes, &out_sink, o.width, o.height));
      break;
    case Format::pdf:
      target.reset(cairo_pdf_surface_create_for_stream(write_bytes, &out_sink, o.width, o.height));
      if (cairo_surface_status(target.get()) == CAIRO_STATUS_SUCCESS) {
        cairo_pdf_surface_set_metadata(target.get(), CAIRO_PDF_METADATA_CREATOR, "hartab-plot");
        if (!o.title.empty())
          cairo_pdf_surface_set_metadata(target.get(), CAIRO_PDF_METADATA_TITLE, o.title.c_str());
        // Setting both dates gives the same two in the file on each run with the same
        // SOURCE_DATE_EPOCH.
        if (!date.empty()) {
          cairo_pdf_surface_set_metadata(target.get(), CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
          cairo_pdf_surface_set_metadata(target.get(), CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
        }
      }
      break;
  }
  if (cairo_surface_status(target.get()) != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot make the picture: ") + status_text(cairo_surface_status(target.get()));
    return false;
  }
  Context cr(cairo_create(target.get()), cairo_destroy);
  cairo_t* c = cr.get();
  cairo_select_font_face(c, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // A new RGB24 image is black, so the page has to be painted white first.
  set_rgb(c, 1, 1, 1);
  cairo_paint(c);
  {
    const double span = g.hi - g.lo;
    CSurface map = colour_image(g.n, g.n, [&](int x, int y) {
      const double v =
          g.values[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.n) + static_cast<std::size_t>(x)];
      // A flat surface gets the middle colour, which avoids dividing 0 by 0.
      return scale_colour(o.scale, span > 0.0 ? (v - g.lo) / span : 0.5);
    });
    if (cairo_surface_status(map.get()) != CAIRO_STATUS_SUCCESS) {
      error = std::string("cannot make the map: ") + status_text(cairo_surface_status(map.get()));
      return false;
    }
    paint_image(c, map.get(), l.map_left, l.map_top, l.map_side, l.map_side);
  }
  draw_contours(c, o, l, g);
  draw_dots(c, o, l, dots, o.format);
  // The frame comes after the contours and dots, so it covers their clipped ends at the map's
  // edge.
  draw_axes(c, o, l);
  draw_bar(c, o, l, g, o.format);
  // A cairo context keeps its first error and ignores later drawing, so one test here covers the
  // calls above. It must be read before the context is released.
  cairo_status_t st = cairo_status(c);
  cr.reset();
  if (st == CAIRO_STATUS_SUCCESS) {
    if (png) {
      st = cairo_surface_write_to_png_stream(target.get(), write_bytes, &out_sink);
    } else {
      // Finishing sends the rest of the file through write_bytes, so a failure in those last bytes
      // shows in the status only after it.
      cairo_surface_finish(target.get());
      st = cairo_surface_status(target.get());
    }
  }
  if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(target.get());
  if (st != CAIRO_STATUS_SUCCESS) {
    // A failed write is the writer's to report, with its reason.
    error = sink_failed(out_sink) ? "" : std::string("cannot draw the picture: ") + status_text(st);
    return false;
  }
  return true;
}

}  // namespace zan::hartab::plot
