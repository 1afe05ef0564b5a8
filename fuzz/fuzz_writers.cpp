// The model's other writers from the bytes: the function-value, gradient
// and curvature files (outval, outgrd, outcrv) of a small model with flags
// and values from the bytes, and the transformation records of symmetry
// codes (punsyc) made, only named, freed or out of the table; with them the
// Ew.d, Iw and Aw fields those records are made of, on their own.
//
// Properties: every field is exactly w characters and reads back as its
// value (to its digits); a file written holds exactly the records its
// flags ask for, each of its exact width and keyword, with the values read
// back; a refusal (status 1) leaves an older file as it was, and punsyc
// refuses before its first line; nothing else is left in the folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "library/base/format.hpp"
#include "library/base/output.hpp"
#include "library/general/diag/options.hpp"
#include "library/general/model/coordout.hpp"
#include "library/general/model/startup.hpp"
#include "library/general/symmetry/cell.hpp"
#include "library/general/symmetry/symcode.hpp"
#include "library/math/mathconst.hpp"

namespace {

namespace fs = std::filesystem;
using zan::fuzz::check;
using namespace zan::model;

constexpr float unset = -9999.0f;

// A name of up to six bytes; a line end, which would split a record
// (names go into the files as they are), becomes "?".
std::string text(zan::fuzz::Bytes& in) {
  std::string s;
  for (int k = in.byte() % 7; k > 0; --k) {
    const char c = static_cast<char>(in.byte());
    s += c == '\n' ? '?' : c;
  }
  return s;
}

// Any bit pattern, or a value in sixteenths.
float value(zan::fuzz::Bytes& in, bool raw) {
  if (raw) return in.raw_float();
  const int hi = in.byte();
  return static_cast<float>(static_cast<std::int16_t>(hi << 8 | in.byte())) / 16.0f;
}

// ---- Reading fields back ----

// An Ew.d field holds v to its digits: d significant digits (scale 0) or
// d + 1 (scale 1), so within a unit of the last one.  A three-digit
// exponent takes the place of the "E".
void check_e_field(std::string_view f, double v, int w, int d, int scale) {
  check(f.size() == static_cast<std::size_t>(w), "an Ew.d field of the wrong width");
  if (f.find('*') != std::string_view::npos) return;
  if (std::isnan(v)) {
    check(f.size() >= 3 && f.substr(f.size() - 3) == "NaN" && f.find_first_not_of(' ') == f.size() - 3,
          "a NaN written otherwise");
    return;
  }
  if (std::isinf(v)) {
    const std::string_view word = v > 0 ? "Infinity" : "-Infinity";
    check(f.size() >= word.size() && f.substr(f.size() - word.size()) == word &&
              f.find_first_not_of(' ') == f.size() - word.size(),
          "an infinity written otherwise");
    return;
  }
  std::string t(f);
  if (t.find('E') == std::string::npos) {
    const std::size_t sign = t.find_last_of("+-");
    check(sign != std::string::npos && sign > 0, "an Ew.d field without an exponent");
    t.insert(sign, "E");
  }
  char* end = nullptr;
  const double got = std::strtod(t.c_str(), &end);
  check(end != t.c_str() && *end == '\0', "an Ew.d field that does not read as a number");
  const int digits = d + (scale == 1 ? 1 : 0);
  if (digits < 1) return;
  check(std::fabs(got - v) <= std::fabs(v) * std::pow(10.0, 1 - digits), "an Ew.d field off its value");
}

// Any 8-byte bit pattern: the three-digit exponents only these reach.
double raw_double(zan::fuzz::Bytes& in) {
  std::uint64_t bits = 0;
  for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(in.byte()) << (8 * k);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void check_fields(zan::fuzz::Bytes& in, bool raw) {
  const double v = raw && (in.byte() & 1) != 0 ? raw_double(in) : static_cast<double>(value(in, raw));
  const int w = 1 + in.byte() % 24, d = in.byte() % (w + 1), scale = in.byte() % 2;
  std::string s = "x";
  zan::put_e(s, v, w, d, scale);
  check_e_field(std::string_view(s).substr(1), v, w, d, scale);

  std::uint32_t word = 0;
  for (int k = 0; k < 4; ++k) word = word << 8 | in.byte();
  const std::int64_t i = static_cast<std::int32_t>(word);
  const int wi = 1 + in.byte() % 14;
  s.clear();
  zan::put_i(s, i, wi);
  check(s.size() == static_cast<std::size_t>(wi), "an Iw field of the wrong width");
  const std::string digits = std::to_string(i);
  check(digits.size() > static_cast<std::size_t>(wi) ? s == std::string(static_cast<std::size_t>(wi), '*')
                                                      : s == std::string(wi - digits.size(), ' ') + digits,
        "an Iw field written otherwise");

  const std::string t = text(in);
  const int wa = in.byte() % 9;
  s.clear();
  zan::put_a(s, t, wa);
  const std::size_t n = static_cast<std::size_t>(wa);
  check(s == (t.size() >= n ? t.substr(0, n) : std::string(n - t.size(), ' ') + t), "an Aw field written otherwise");
}

// "FUNCVAL mmmm  " and a 1PE15.7.
void check_funcval(std::string_view line, const Name4& module, float v) {
  check(line.size() == 29 && line.substr(0, 8) == "FUNCVAL " && line.substr(8, 4) == module.view() &&
            line.substr(12, 2) == "  ",
        "a function-value record written otherwise");
  check_e_field(line.substr(14, 15), static_cast<double>(v), 15, 7, 1);
}

// "kkkkk mmmm  ", n 1PE15.7 values, then " aaaaaa rrrr cccc".
void check_record(std::string_view line, std::string_view keyword, const Name4& module, const float* v, int n,
                  std::int32_t atm) {
  check(line.size() == 12 + 15 * static_cast<std::size_t>(n) + 17, "an atom record of the wrong width");
  check(line.substr(0, 5) == keyword && line.substr(6, 4) == module.view(), "an atom record's keyword or module");
  for (int k = 0; k < n; ++k)
    check_e_field(line.substr(12 + 15 * static_cast<std::size_t>(k), 15), static_cast<double>(v[k]), 15, 7, 1);
  check(line.substr(12 + 15 * static_cast<std::size_t>(n) + 1, 6) == catoms.atmname[atm].view(),
        "an atom record of another atom");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v = zan::fuzz::split(text, '\n');
  check(!v.empty() && v.back().empty(), "a file that does not end with a line end");
  v.pop_back();
  return v;
}

// ---- The model and the codes ----

void make_atoms(zan::fuzz::Bytes& in, bool raw) {
  for (int k = 0; k < 6 && in.left() > 0; ++k) {
    const Name4 chain(text(in)), residue(text(in));
    const AtomName atom(text(in));
    const std::uint8_t flags = in.byte();
    if (residue == ",,,,") continue;
    const std::int32_t a = getatm(chain, residue, atom);
    atoms.atmflags[a] |= (flags & 1 ? ATM_WRITEGRAD : 0u) | (flags & 2 ? ATM_WRITECURV1 : 0u) |
                         (flags & 4 ? ATM_WRITECURV2 : 0u);
    for (float& g : atoms.atmgrad[a]) g = value(in, raw);
    for (float& c : atoms.atmcurv[a]) c = value(in, raw);
  }
}

// Up to eight codes: made from an operator of small whole rotations and a
// translation from the bytes (a singular one is refused), only named,
// made and then freed, or a record number as it comes.
std::vector<std::int32_t> make_codes(zan::fuzz::Bytes& in, bool raw) {
  std::vector<std::int32_t> codes;
  std::int32_t head = 1;
  const int n = in.byte() % 9;
  for (int k = 0; k < n; ++k) {
    const std::uint8_t kind = in.byte();
    const zan::sym::SycName name(text(in));
    switch (kind % 5) {
      case 0:
      case 1: {
        zan::sym::SymOp op;
        for (int i = 0; i < 9; ++i) op.e[static_cast<std::size_t>(i)] = static_cast<float>(in.byte() % 3) - 1.0f;
        for (int i = 1; i <= 3; ++i) op.t(i) = value(in, raw);
        zan::sym::maksyc(name, head, op, value(in, raw), value(in, raw));
        codes.push_back(zan::sym::getsyc(name, head));
        break;
      }
      case 2:
        codes.push_back(zan::sym::getsyc(name, head));
        break;
      case 3: {
        std::int32_t list = 1;
        zan::sym::maksyc(name, list, zan::sym::identity_op, 1.0f, 0.5f);
        codes.push_back(list);
        zan::sym::freesyclist(list);
        break;
      }
      default:
        codes.push_back(static_cast<std::int32_t>(static_cast<std::int8_t>(in.byte())) * 4);
        break;
    }
  }
  return codes;
}

void check_punsyc(const std::string& got, const std::vector<std::int32_t>& codes, char system) {
  const std::vector<std::string> v = lines_of(got);
  check(v.size() == 7 * codes.size(), "punsyc wrote another number of lines");
  const char up = system == ' ' ? ' ' : static_cast<char>(system & ~0x20);
  const std::string_view label = up == 'C' ? "ZAN     " : up == ' ' ? "FRACTION" : up == 'B' ? "PDB     " : "GRID    ";
  static constexpr std::size_t widths[7] = {41, 41, 41, 41, 46, 23, 21};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    for (std::size_t k = 0; k < 7; ++k) check(v[7 * i + k].size() == widths[k], "a punsyc line of the wrong width");
    const std::string& first = v[7 * i];
    check(first.substr(0, 15) == "TRANSFORMATION " &&
              first.substr(15, 8) == zan::sym::ctransformation.sycname[codes[i]].view() &&
              first.substr(23, 8) == " SYSTEM " && first.substr(31, 8) == label,
          "a punsyc heading written otherwise");
  }
}

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  initgeneral("fuzz");
  zan::math::initmath();
  zan::fuzz::Bytes in(data, size);
  const std::uint8_t mode = in.byte(), choice = in.byte();
  const int writer = mode & 3;
  const bool raw = (mode & 0x10) != 0;
  const zan::fuzz::InputFolder dir("zan_fuzz_writers");
  const fs::path file = fs::path(dir.path) / "values.txt";
  const std::string old = (mode & 4) ? "an older file\n" : "";
  if (!old.empty()) std::ofstream(file, std::ios::binary) << old;
  const Name4 module = (mode & 0x40) ? Name4(",,,,") : Name4(text(in));
  const float fv = (mode & 0x80) ? unset : value(in, raw);
  static constexpr std::int32_t grd_n[] = {3, 5, 4}, crv_n[] = {5, 5, 3};
  const std::int32_t n = writer == 1 ? grd_n[choice % 3] : crv_n[choice % 3];
  static constexpr char systems[] = "CcBbGg X";
  const char system = systems[choice % 8];

  std::vector<std::int32_t> codes;
  int fd = -1;
  try {
    check_fields(in, raw);
    if (mode & 8) zan::sym::celmak(10.0f, 20.0f, 30.0f, 90.0f, 100.0f, 90.0f);
    if (mode & 0x20) zan::diag::setopt("DIAGONAL");
    if (writer == 3) {
      codes = make_codes(in, raw);
      // Straight to a file of the folder, so that a line written before a
      // refusal would show.
      fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      check(fd >= 0, "the punsyc file cannot be opened");
      zan::Output o(fd);
      try {
        zan::model::punsyc(o, codes.data(), static_cast<std::int32_t>(codes.size()), system);
      } catch (const zan::fuzz::ProcessEnded&) {
        o.flush();
        struct stat st {};
        check(::fstat(fd, &st) == 0 && st.st_size == 0, "punsyc wrote before refusing");
        ::close(fd);
        throw;
      }
      check(o.flush(), "punsyc's output failed");
      ::close(fd);
      check_punsyc(zan::fuzz::file_text(file), codes, system);
      return 0;
    }
    make_atoms(in, raw);
    if (writer == 0)
      outval(file.string(), module, fv);
    else if (writer == 1)
      outgrd(file.string(), module, fv, n);
    else
      outcrv(file.string(), module, fv, n);
  } catch (const zan::fuzz::ProcessEnded& e) {
    check(e.status == 1, "status of a writer's report");
    if (writer != 3) {
      check(old.empty() ? !fs::exists(file) : zan::fuzz::file_text(file) == old, "a refused write touched the file");
      check(dir.files() == (old.empty() ? 0 : 1), "a refused write left a file behind");
    }
    return 0;
  }

  // The records the flags ask for, in model order.
  const std::vector<std::string> v = lines_of(zan::fuzz::file_text(file));
  std::size_t at = 0;
  if (writer == 0 || fv != unset) {
    check(!v.empty(), "no function-value record");
    check_funcval(v[at++], module, fv);
  }
  bool offdiagonal = false;
  for (std::int32_t a = 1; a <= atoms.natm; ++a) offdiagonal |= (atoms.atmflags[a] & ATM_WRITECURV2) != 0;
  const bool diagonal = offdiagonal && zan::diag::optset("DIAGONAL") != 0;
  if (writer != 0) {
    for (std::int32_t c = 1; c <= specific.nchs; ++c)
      for (std::int32_t r = specific.chsrss1[c]; r != -1; r = specific.rssnext[r])
        for (std::int32_t a = specific.rssatm1[r]; a != -1; a = atoms.atmnext[a]) {
          const std::uint32_t f = atoms.atmflags[a];
          if ((f & ATM_WRITEGRAD) != 0) {
            check(at < v.size(), "a gradient record missing");
            check_record(v[at++], n == 3 ? "GRADC" : "DRVC ", module, atoms.atmgrad[a].data(), n, a);
          }
          if (writer == 1) continue;
          if ((f & ATM_WRITECURV1) != 0) {
            check(at < v.size(), "a curvature record missing");
            check_record(v[at++], "CRVC ", module, atoms.atmcurv[a].data(), 5, a);
          }
          if ((f & ATM_WRITECURV2) != 0 && !diagonal) {
            check(at < v.size(), "an off-diagonal curvature record missing");
            check_record(v[at++], "CRVAC", module, atoms.atmcurv[a].data() + 5, 5, a);
          }
        }
  }
  check(at == v.size(), "records beyond those asked for");
  check(dir.files() == 1, "a writer left a temporary behind");
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(writers, one_input)
