// The command lines of the three programs (hartab, hartab-scan,
// hartab-plot), built from the bytes out of their own options: keys short
// or long, values apart or joined with "=", repeated keys, a key without its
// value at the end, stray arguments.  Each value's text is known here and
// read again by a small reader of this file's own, so a command line that
// passes must give exactly those values, and one that is refused must be
// refused with the status its first fault calls for (the usage text 0, a
// refused value 1, a registry error 6; never 5).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cla/cla.hpp"
#include "fuzz/harness.hpp"
#ifdef ZAN_HAVE_PLOT
#include "hartab/plot_command.hpp"
#endif
#include "hartab/run.hpp"
#include "hartab/scan.hpp"
#include "hartab/tool.hpp"
#include "library/base/fixed_text.hpp"
#include "library/base/process.hpp"

namespace {

using zan::fuzz::Bytes;
using zan::fuzz::check;

// ---- The harness's own reading of a value's text ----

bool digit(char c) { return c >= '0' && c <= '9'; }

// A sign and decimal digits within the 4-byte integer range.
std::optional<std::int32_t> own_int(const std::string& t) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size()) return std::nullopt;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (!digit(t[i])) return std::nullopt;
    v = v * 10 + (t[i] - '0');
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::optional<float> own_float(const std::string& t) { return zan::fuzz::plain_float(t); }

std::uint32_t bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// ---- Texts built from the bytes ----

std::string pick(Bytes& b, const char* alphabet, std::size_t max_len) {
  const std::size_t n = std::strlen(alphabet);
  const std::size_t len = b.byte() % (max_len + 1);
  std::string s;
  for (std::size_t i = 0; i < len; ++i) s += alphabet[b.byte() % n];
  return s;
}

std::string digits(Bytes& b, std::size_t max_len) {
  std::string s = pick(b, "0123456789", max_len - 1);
  return s + static_cast<char>('0' + b.byte() % 10);
}

std::string int_text(Bytes& b) {
  switch (b.byte() % 8) {
    case 0:
      return "-" + digits(b, 11);
    case 1:
      return "+" + digits(b, 3);
    case 2:
      return pick(b, "0123456789.+-eEdDx", 6);  // anything, empty included
    case 3:
      return digits(b, 11);
    default:
      return digits(b, 2);
  }
}

std::string float_text(Bytes& b) {
  const int kind = b.byte() % 8;
  if (kind == 0) return pick(b, "0123456789.+-eEdDx", 8);
  std::string s;
  if (kind == 1) s += b.byte() % 2 ? "-" : "+";
  s += pick(b, "0123456789", 9);
  if (b.byte() % 2) s += "." + pick(b, "0123456789", 9);
  if (b.byte() % 3 == 0) {
    s += "eEdD"[b.byte() % 4];
    if (b.byte() % 2) s += b.byte() % 2 ? "-" : "+";
    s += pick(b, "0123456789", 3);
  }
  return s;
}

// A stray argument: never a key, never a usage switch.
std::string stray_text(Bytes& b) { return "x" + pick(b, "xyz0123456789.", 5); }

// ---- Command lines ----

enum class Kind { integer, real, flag, text, picture, hmax_list, wt_list };

struct Option {
  const char* key;
  const char* longkey;
  Kind kind;
};

struct Built {
  std::vector<std::string> args;
  bool usage = false;  // the first argument asks for the usage text
  bool stray = false;
  // Per option: present, and where the value of its first occurrence
  // stands (argument and offset; none for a key at the end without one).
  std::vector<bool> present;
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> where;
};

std::string value_text(Bytes& b, Kind kind) {
  switch (kind) {
    case Kind::integer:
      return int_text(b);
    case Kind::real:
      return float_text(b);
    case Kind::text:
      return pick(b, "ab/._0", b.byte() % 8 == 0 ? 90 : 12);
    case Kind::picture: {
      // A picture's name: mostly one whose extension names a format.
      static const char* const ends[] = {".png", ".svg", ".pdf", ".PnG", ".Pdf", "", ".txt", ".png.x"};
      if (b.byte() % 8 == 0) return "-";
      std::string s = pick(b, "ab/._0", b.byte() % 8 == 0 ? 90 : 12);
      return s + ends[b.byte() % 8];
    }
    case Kind::hmax_list: {
      std::string s;
      const int items = 1 + b.byte() % 4;
      for (int i = 0; i < items; ++i) {
        if (i > 0) s += ',';
        switch (b.byte() % 6) {
          case 0:
            s += pick(b, "0123456789-.x", 3);
            break;  // anything, empty included
          case 1:
          case 2:
            s += std::to_string(b.byte() % 26) + "-" + std::to_string(b.byte() % 26);
            break;
          default:
            s += std::to_string(b.byte() % 26);
            break;
        }
      }
      return s;
    }
    case Kind::wt_list: {
      std::string s;
      const int items = 1 + b.byte() % 4;
      for (int i = 0; i < items; ++i) {
        if (i > 0) s += ',';
        s += float_text(b);
      }
      return s;
    }
    case Kind::flag:
      break;
  }
  return {};
}

Built build(Bytes& b, const std::vector<Option>& options) {
  Built r;
  r.present.assign(options.size(), false);
  r.where.assign(options.size(), std::nullopt);
  const int tokens = b.byte() % 8;
  for (int t = 0; t < tokens; ++t) {
    const std::size_t which = b.byte() % (options.size() + 1);
    if (which == options.size()) {
      r.args.push_back(stray_text(b));
      r.stray = true;
      continue;
    }
    const Option& o = options[which];
    const int form = b.byte() % 4;
    const std::string key = form % 2 ? o.longkey : o.key;
    std::optional<std::pair<std::size_t, std::size_t>> at;
    if (o.kind == Kind::flag) {
      r.args.push_back(key);
    } else if (form >= 2) {
      at = {r.args.size(), key.size() + 1};
      r.args.push_back(key + "=" + value_text(b, o.kind));
    } else if (t + 1 == tokens && b.byte() % 4 == 0) {
      r.args.push_back(key);  // its value missing at the end
    } else {
      r.args.push_back(key);
      at = {r.args.size(), 0};
      r.args.push_back(value_text(b, o.kind));
    }
    if (!r.present[which]) r.where[which] = at;
    r.present[which] = true;
  }
  // The registry keeps 80 characters of an argument: a value joined to its
  // key loses what goes beyond.
  for (std::string& a : r.args) a.resize(std::min<std::size_t>(a.size(), 80));
  r.usage = !r.args.empty() && r.args[0] == "-h";
  return r;
}

// The value text of option i as the registry holds it, or none when it
// was given without one.
std::optional<std::string> cut_value(const Built& r, std::size_t i) {
  if (!r.where[i]) return std::nullopt;
  return r.args[r.where[i]->first].substr(r.where[i]->second);
}

struct Run {
  std::vector<char*> argv;
  std::vector<std::string> storage;
  explicit Run(const std::string& name, const std::vector<std::string>& args) : storage(args) {
    storage.insert(storage.begin(), name);
    for (auto& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(argv.size() - 1); }
};

// Runs f; the status the process would have ended with, or -1 when it
// returned.
template <class F>
int status_of(F&& f) {
  try {
    f();
  } catch (const zan::fuzz::ProcessEnded& e) {
    return e.status;
  }
  return -1;
}

// ---- hartab ----

void one_hartab(Bytes& b) {
  const std::vector<Option> options = {{"-h", "--hmax", Kind::integer},
                                       {"-w", "--wt", Kind::real},
                                       {"-c", "--ccv", Kind::flag},
                                       {"-s", "--start", Kind::integer},
                                       {"-n", "--count", Kind::integer}};
  const Built r = build(b, options);
  Run run("hartab", r.args);
  zan::hartab::HartabOptions got;
  const int status = status_of([&] { got = zan::hartab::check_options(run.argc(), run.argv.data()); });
  // What the tool's reading calls for, fault by fault in its order.
  auto expected = [&]() -> int {
    if (r.usage) return 0;
    auto text = [&](std::size_t i, const char* dflt) {
      return r.present[i] ? cut_value(r, i) : std::optional<std::string>(dflt);
    };
    const auto th = text(0, "0"), tw = text(1, "1.0"), ts = text(3, "1");
    const auto h = th ? own_int(*th) : std::nullopt;
    if (!h) return 6;
    const auto w = tw ? own_float(*tw) : std::nullopt;
    if (!w) return 6;
    const auto s = ts ? own_int(*ts) : std::nullopt;
    if (!s) return 6;
    const bool ccv = r.present[2];
    if (r.stray) return 6;
    if (*h < 0 || *w < 0.0f) return 1;
    if (ccv && *s < 1) return 1;
    std::int32_t count = 0;
    if (r.present[4]) {
      if (!ccv) return 1;
      const auto tc = cut_value(r, 4);
      const auto c = tc ? own_int(*tc) : std::nullopt;
      if (!c) return 6;
      if (*c < 1) return 1;
      count = *c;
    }
    check(
        got.hmax == *h && bits(got.wt) == bits(*w) && got.start == *s && got.ccv == ccv && got.count == count,
        "hartab read other values than the command line gave");
    return -1;
  };
  check(status == expected(),
        "hartab's command line ended with another status than its first fault calls for");
}

// ---- hartab-scan ----

// The orders of a list, or none when the list is refused.
std::optional<std::vector<std::int32_t>> own_orders(const std::string& text) {
  std::vector<std::int32_t> orders;
  std::vector<bool> seen;
  std::size_t b = 0;
  for (;;) {
    const std::size_t e = text.find(',', b);
    const std::string item = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
    const std::size_t dash = item.find('-', 1);
    const auto lo = own_int(item.substr(0, dash));
    const auto hi = own_int(dash == std::string::npos ? item : item.substr(dash + 1));
    // Every order generated here (at most 999) can be stored.
    if (item.empty() || !lo || !hi || *lo < 0 || *hi < 0 || *hi < *lo) return std::nullopt;
    if (seen.size() <= static_cast<std::size_t>(*hi)) seen.resize(static_cast<std::size_t>(*hi) + 1);
    for (std::int32_t h = *lo; h <= *hi; ++h) {
      if (seen[static_cast<std::size_t>(h)]) return std::nullopt;
      seen[static_cast<std::size_t>(h)] = true;
      orders.push_back(h);
    }
    if (e == std::string::npos) return orders;
    b = e + 1;
  }
}

std::optional<std::vector<float>> own_weights(const std::string& text, std::vector<std::string>& texts) {
  std::vector<float> weights;
  std::size_t b = 0;
  for (;;) {
    const std::size_t e = text.find(',', b);
    const std::string item = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
    const auto w = own_float(item);
    if (!w || !(*w > 0.0f)) return std::nullopt;
    for (float x : weights) {
      if (x == *w) return std::nullopt;
    }
    weights.push_back(*w);
    texts.push_back(item);
    if (e == std::string::npos) return weights;
    b = e + 1;
  }
}

void one_scan(Bytes& b) {
  const std::vector<Option> options = {{"-h", "--hmax", Kind::hmax_list}, {"-w", "--wt", Kind::wt_list}};
  const Built r = build(b, options);
  Run run("hartab-scan", r.args);
  zan::set_program_name("hartab-scan");
  zan::hartab::ScanOptions got;
  const int status = status_of([&] { got = zan::hartab::read_scan_options(run.argc(), run.argv.data()); });
  auto expected = [&]() -> int {
    if (r.usage) return 0;
    if (r.stray) return 6;
    auto text = [&](std::size_t i, const char* dflt) {
      const auto v = r.present[i] ? cut_value(r, i) : std::optional<std::string>(dflt);
      return v.value_or("");
    };
    const std::string th = text(0, "0"), tw = text(1, "1.0");
    if (th.size() >= 80) return 1;
    const auto orders = own_orders(th);
    if (!orders) return 1;
    if (tw.size() >= 80) return 1;
    std::vector<std::string> texts;
    const auto weights = own_weights(tw, texts);
    if (!weights) return 1;
    bool same = got.orders == *orders && got.wtexts == texts && got.weights.size() == weights->size();
    for (std::size_t i = 0; same && i < weights->size(); ++i)
      same = bits(got.weights[i]) == bits((*weights)[i]);
    check(same, "hartab-scan read other lists than the command line gave");
    return -1;
  };
  check(status == expected(),
        "hartab-scan's command line ended with another status than its first fault calls for");
}

#ifdef ZAN_HAVE_PLOT
// ---- hartab-plot ----

struct PlotValues {
  std::int32_t hmax = 0;
  float wt = 1.0f;
  std::string path;
};

// hartab-plot's own reading of its command line.
PlotValues plot_options(int argc, char** argv) {
  zan::set_program_name("hartab-plot");
  const zan::hartab::plot::PlotCommand c = zan::hartab::plot::read_plot_command(argc, argv);
  return {c.hmax, c.wt, c.options.path};
}

// Whether a name asks for a format by its extension: .png, .svg or .pdf
// in any case after the last dot of its last component (a name that starts
// with its only dot, ".png", has none), or "-" for standard output.
bool names_a_format(const std::string& path) {
  if (path == "-") return true;
  const std::size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string end = base.substr(dot + 1);
  for (char& ch : end) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return end == "png" || end == "svg" || end == "pdf";
}

void one_plot(Bytes& b) {
  const std::vector<Option> options = {
      {"-h", "--hmax", Kind::integer}, {"-w", "--wt", Kind::real}, {"-p", "--png", Kind::picture}};
  const Built r = build(b, options);
  Run run("hartab-plot", r.args);
  PlotValues got;
  const int status = status_of([&] { got = plot_options(run.argc(), run.argv.data()); });
  auto expected = [&]() -> int {
    if (r.usage) return 0;
    if (r.stray) return 6;
    auto text = [&](std::size_t i, const char* dflt) {
      return r.present[i] ? cut_value(r, i) : std::optional<std::string>(dflt);
    };
    const auto th = text(0, "0"), tw = text(1, "1.0");
    const auto h = th ? own_int(*th) : std::nullopt;
    if (!h) return 6;
    const auto w = tw ? own_float(*tw) : std::nullopt;
    if (!w) return 6;
    const std::string path = text(2, "").value_or("");
    if (*w < 0.0f) return 1;
    if (path.empty() || path.size() >= 80 || !names_a_format(path)) return 1;
    for (const std::string& a : r.args)
      if (a.size() >= 80) return 1;  // an argument the registry may have cut
    check(got.hmax == *h && bits(got.wt) == bits(*w) && got.path == path,
          "hartab-plot read other values than the command line gave");
    return -1;
  };
  check(status == expected(),
        "hartab-plot's command line ended with another status than its first fault calls for");
}

#endif  // ZAN_HAVE_PLOT

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  Bytes b(data, size);
  switch (b.byte() % 3) {
    case 0:
      one_hartab(b);
      break;
    case 1:
      one_scan(b);
      break;
    default:
#ifdef ZAN_HAVE_PLOT
      one_plot(b);
#endif
      break;
  }
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(options, one_input)
