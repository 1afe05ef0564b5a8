/*
 * Writes model data as fixed-column text records, one routine for each kind of file. The file
 * routines check their arguments, open a local Output, walk the chain, residue and atom lists
 * through for_each_atom, build each line in a reused string and commit at the end; outval has a
 * single record and no walk. Atoms are chosen by their flag bits. punch also converts the model's
 * coordinates first, while punsyc writes to an Output passed in by its caller.
 */
#include "library/general/model/coordout.hpp"

#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "library/base/escape.hpp"
#include "library/base/format.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/options.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/model/names.hpp"
#include "library/general/symmetry/cell.hpp"
#include "library/general/symmetry/symcode.hpp"

namespace zan::model {

namespace {

// Stands for no function value: outval refuses it, while outgrd and outcrv leave out the FUNCVAL
// record. The comparison is exact, so a NaN counts as a value and is written.
constexpr float unset = -9999.0f;

// A file name as a message shows it.
std::string shown_file(std::string_view file) { return escape_text(trim_right(file)); }

// Every atom in model order: f(atm, rss, chs).
template <class F>
void for_each_atom(F&& f) {
  // Chains are numbered, while residues and atoms are linked lists ending at -1. The next link is
  // read after f returns, so f must not unlink the atom it is given.
  for (std::int32_t chs = 1; chs <= specific.nchs; ++chs)
    for (std::int32_t rss = specific.chsrss1[chs]; rss != -1; rss = specific.rssnext[rss])
      for (std::int32_t atm = specific.rssatm1[rss]; atm != -1; atm = atoms.atmnext[atm]) f(atm, rss, chs);
}

void open_or_report(Output& f, std::string_view file) {
  if (!f.open_file(file)) diag::errmes(open_failure_message(file, f.error_number()));
}

// Callers look at no result of f.line, so this is where a failed write ends the run.
void commit_or_report(Output& f, std::string_view file) {
  if (!f.close()) diag::errmes(write_failure_message(file, f.error_number()));
}

// "(1x, a6, 2(1x, a4))": the atom's, its residue's and its chain's names,
// which end every atom record.
void put_names(std::string& s, std::int32_t atm, std::int32_t rss, std::int32_t chs) {
  s += ' ';
  put_a(s, catoms.atmname[atm].view(), 6);
  s += ' ';
  put_a(s, cspecific.rssname[rss].view(), 4);
  s += ' ';
  put_a(s, cspecific.chsname[chs].view(), 4);
}

// "(a5, 1x, a4, 2x, 1PnE15.7, 1x, a6, 2(1x, a4))"
void put_gradient_record(std::string& s, std::string_view keyword, const Name4& module, const float* v,
                         std::int32_t n, std::int32_t atm, std::int32_t rss, std::int32_t chs) {
  s.clear();
  put_a(s, keyword, 5);
  s += ' ';
  put_a(s, module.view(), 4);
  s += "  ";
  for (std::int32_t k = 0; k < n; ++k) put_e(s, static_cast<double>(v[k]), 15, 7, 1);
  put_names(s, atm, rss, chs);
}

// "('FUNCVAL ', a4, 2x, 1PE15.7)"
void put_funcval(Output& f, const Name4& module, float value) {
  std::string s = "FUNCVAL ";
  put_a(s, module.view(), 4);
  s += "  ";
  put_e(s, static_cast<double>(value), 15, 7, 1);
  f.line(s);
}

// The keyword of slot k (from 1) of a table of 5-character slots.
std::string_view slot(std::string_view table, std::int32_t k) {
  // Slot 3 starts at character 10 (GRADC), slot 5 at 20 (DRVC) and slot 10 at 45 (CRVC), so each
  // keyword must keep its padding to five.
  return table.substr(static_cast<std::size_t>(k - 1) * 5, 5);
}

}  // namespace

std::string open_failure_message(std::string_view file, int error_number) {
  return "The file " + shown_file(file) + " could not be opened for writing: " + std::strerror(error_number);
}

std::string write_failure_message(std::string_view file, int error_number) {
  return "The file " + shown_file(file) + " could not be written: " + std::strerror(error_number);
}

std::string nonfinite_message(std::int64_t count, std::string_view file, std::int32_t atm) {
  const FixedText<14> full = atmlabel(atm);
  const std::string_view whole = full.view();
  const std::size_t first = whole.find_first_not_of(' ');
  // An all-blank label has no first character, and substr at npos would throw.
  const std::string label =
      first == std::string::npos ? std::string() : escape_text(trim_right(whole.substr(first)));
  return std::to_string(count) + " values written to " + shown_file(file) +
         " are not finite; the first belongs to atom " + label + ".";
}

void punch(std::string_view file, const RecordType& rectype) {
  char sys;
  if (rectype == "ATOMC") {
    sys = 'C';
  } else if (rectype == "ATOM") {
    sys = ' ';
  } else if (rectype == "ATOMB") {
    sys = 'B';
  } else if (rectype == "ATOMG") {
    sys = 'G';
  } else {
    diag::internalerror("PUNCH called with " + shown(rectype));
  }
  setcor(sys);

  Output f(-1);
  open_or_report(f, file);
  std::int32_t written = 0;
  std::int64_t nonfinite = 0;
  std::int32_t first_nonfinite = -1;
  std::string s;
  // The longest record, with the wide occupancy field, has 80 characters: 10 for the keyword and
  // type, 30 for x, y, z, 7 for B, 16 for the occupancy and 17 for the names.
  s.reserve(96);
  for_each_atom([&](std::int32_t atm, std::int32_t rss, std::int32_t chs) {
    const std::uint32_t flags = atoms.atmflags[atm];
    if ((flags & ATM_DEFINED) == 0 || (flags & ATM_CREATED) == 0) return;
    ++written;
    const auto& xyz = atoms.atmxyz[atm];
    const float b = atoms.atmb[atm];
    const float occ = atoms.atmocc[atm];
    const std::int32_t typ = atoms.atmtyp[atm];
    for (float v : {xyz[0], xyz[1], xyz[2], b, occ}) {
      if (std::isfinite(v)) continue;
      // Values are counted, not atoms: one atom with NaN in x and y adds 2. Only the first hit
      // finds the count at 0 and records its atom.
      if (nonfinite++ == 0) first_nonfinite = atm;
    }
    s.clear();
    put_a(s, rectype.view(), 6);
    // A type number outside 1..ntyp gives four blanks, and the name table is not read.
    put_a(s, typ >= 1 && typ <= types.ntyp ? ctypes.typname[typ].view() : std::string_view(), 4);
    for (float v : xyz) {
      s += ' ';
      put_f(s, static_cast<double>(v), 9, 4);
    }
    s += ' ';
    put_f(s, static_cast<double>(b), 6, 2);
    // Four decimals in six columns end at 9.9999: from 9.99995 on, the value would round up to
    // 10.0000, which is seven characters.
    s += ' ';
    // A NaN fails both tests and takes the wide field.
    if (occ >= 0.0f && occ < 9.99995f)
      put_f(s, static_cast<double>(occ), 6, 4);
    else
      put_e(s, static_cast<double>(occ), 15, 7, 1);
    put_names(s, atm, rss, chs);
    f.line(s);
  });
  // A failed commit does not return, so the summary and the warning below appear only for a file
  // that was written.
  commit_or_report(f, file);

  // "(/, 1x, i6, 1x, a8, ' records written.')": the leading line end is an
  // empty line, or ends a line the caller left open, as in every report.
  Output& o = out();
  o.end_line();
  s.assign(" ");
  put_i(s, written, 6);
  s += ' ';
  put_a(s, rectype.view(), 8);
  s += " records written.";
  o.line(s);
  if (nonfinite > 0) diag::warning(nonfinite_message(nonfinite, file, first_nonfinite));
}

void outval(std::string_view file, const Name4& module, float value) {
  if (module == no_name) diag::internalerror("No module name given to OutVal!");
  if (value == unset) diag::internalerror("No function value given to OutVal!");
  Output f(-1);
  open_or_report(f, file);
  put_funcval(f, module, value);
  commit_or_report(f, file);
}

void outgrd(std::string_view file, const Name4& module, float value, std::int32_t n) {
  // n is both the number of values in a record and the slot of its keyword: 3 selects GRADC, 5
  // selects DRVC.
  if (n != 3 && n != 5) diag::internalerror("NUMPARA neither 3 or 5 in OUTGRD!");
  if (module == no_name) diag::internalerror("No module name given to OutGrd!");
  constexpr std::string_view keywords = "erro erro GRADCerro DRVC ";
  Output f(-1);
  open_or_report(f, file);
  if (value != unset) put_funcval(f, module, value);
  std::string s;
  // A DRVC record needs 12 + 5 * 15 + 17 = 104 characters, so the string does not grow in the
  // loop.
  s.reserve(112);
  for_each_atom([&](std::int32_t atm, std::int32_t rss, std::int32_t chs) {
    if ((atoms.atmflags[atm] & ATM_WRITEGRAD) == 0) return;
    put_gradient_record(s, slot(keywords, n), module, atoms.atmgrad[atm].data(), n, atm, rss, chs);
    f.line(s);
  });
  commit_or_report(f, file);
}

void outcrv(std::string_view file, const Name4& module, float value, std::int32_t n) {
  if (n != 5) diag::internalerror("NUMPARA not equal to 5 in OUTCRV!");
  if (module == no_name) diag::internalerror("No module name given to OutCrv!");
  constexpr std::string_view keywords = "erro erro GRADCerro DRVC erro erro erro erro CRVC ";
  bool any_offdiagonal = false;
  for_each_atom([&](std::int32_t atm, std::int32_t, std::int32_t) {
    if ((atoms.atmflags[atm] & ATM_WRITECURV2) != 0) any_offdiagonal = true;
  });
  const bool diagonal = any_offdiagonal && diag::optset("DIAGONAL") != 0;

  Output f(-1);
  open_or_report(f, file);
  if (value != unset) put_funcval(f, module, value);
  std::string s;
  s.reserve(112);
  for_each_atom([&](std::int32_t atm, std::int32_t rss, std::int32_t chs) {
    // The three bits are independent: an atom yields from none to three records, in this order.
    const std::uint32_t flags = atoms.atmflags[atm];
    if ((flags & ATM_WRITEGRAD) != 0) {
      put_gradient_record(s, slot(keywords, n), module, atoms.atmgrad[atm].data(), n, atm, rss, chs);
      f.line(s);
    }
    if ((flags & ATM_WRITECURV1) != 0) {
      put_gradient_record(s, slot(keywords, n + 5), module, atoms.atmcurv[atm].data(), 5, atm, rss, chs);
      f.line(s);
    }
    if ((flags & ATM_WRITECURV2) != 0 && !diagonal) {
      // The second five curvatures start at offset 5 of the same array. The keyword fills its five
      // columns, so it needs no padding.
      put_gradient_record(s, "CRVAC", module, atoms.atmcurv[atm].data() + 5, 5, atm, rss, chs);
      f.line(s);
    }
  });
  commit_or_report(f, file);
}

void punsyc(Output& o, const std::int32_t* codes, std::int32_t n, char system) {
  // The raised letter also goes to fixmat and fixcor, so b and B give the same matrix and label.
  const char letter = upper(std::string_view(&system, 1))[0];
  std::string_view label;
  switch (letter) {
    case 'C':
      // Labels are appended as they stand, so each is padded here to the eight characters of its
      // field.
      label = "ZAN     ";
      break;
    case ' ':
      label = "FRACTION";
      break;
    case 'B':
      label = "PDB     ";
      break;
    case 'G':
      label = "GRID    ";
      break;
    default:
      diag::internalerror(
          " This program has attempted to convert a matrix to a coordinate system unrecognized by PUNSYC (" +
          std::string(1, letter) + ").");
  }
  // A code outside the table, or one only named and never made, before
  // anything is converted or written.
  for (std::int32_t i = 0; i < n; ++i) {
    checkrecord(codes[i], sym::SYCMAX);
    sym::check_set_record(codes[i]);
  }
  // Every conversion (which may need the cell) before the first line.
  std::vector<sym::SymOp> ops(static_cast<std::size_t>(n > 0 ? n : 0));
  for (std::int32_t i = 0; i < n; ++i) {
    sym::SymOp& op = ops[static_cast<std::size_t>(i)];
    op = sym::transformation.sycop[codes[i]];
    // The operator's twelve floats are the nine of the matrix followed by the three of the shift;
    // both parts must be converted between the same two systems to stay one transformation.
    sym::fixmat(std::span<float, 9>(op.e.data(), 9), 'C', letter);
    sym::fixcor(std::span<float, 3>(op.e.data() + 9, 3), 'C', letter);
  }
  std::string s;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t r = codes[i];
    const sym::SymOp& op = ops[static_cast<std::size_t>(i)];
    // "('TRANSFORMATION ', a8, ' SYSTEM ', a8, ' -')"
    s = "TRANSFORMATION ";
    put_a(s, sym::ctransformation.sycname[r].view(), 8);
    s += " SYSTEM ";
    s += label;
    s += " -";
    o.line(s);
    // "(t5, 'MATRIX ', 3(T13, 3(1x, f8.5), ' -':/))": one row a line.
    for (int row = 1; row <= 3; ++row) {
      s = row == 1 ? "    MATRIX  " : "            ";
      for (int col = 1; col <= 3; ++col) {
        s += ' ';
        put_f(s, static_cast<double>(op.r(row, col)), 8, 5);
      }
      s += " -";
      o.line(s);
    }
    // "(t5, 'SHIFT XYZ ', 3(1X, f9.4), ' -')"
    s = "    SHIFT XYZ ";
    for (int k = 1; k <= 3; ++k) {
      s += ' ';
      put_f(s, static_cast<double>(op.t(k)), 9, 4);
    }
    s += " -";
    o.line(s);
    // "(t5, 'SHIFT  B  ', f7.2, ' -')" and "(t5, 'SHIFT OCC ', f7.4)"
    s = "    SHIFT  B  ";
    // The B and occupancy shifts come straight from the table: they have no coordinate system to
    // convert.
    put_f(s, static_cast<double>(sym::transformation.sycb[r]), 7, 2);
    s += " -";
    o.line(s);
    s = "    SHIFT OCC ";
    put_f(s, static_cast<double>(sym::transformation.sycocc[r]), 7, 4);
    // Seventh and last line of the code, and the only one without the closing dash.
    o.line(s);
  }
}

}  // namespace zan::model
