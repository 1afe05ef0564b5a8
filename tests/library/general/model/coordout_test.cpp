#include "library/general/model/coordout.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "library/base/output.hpp"
#include "library/general/diag/options.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/symmetry/cell.hpp"
#include "library/general/symmetry/symcode.hpp"
#include "library/math/mathconst.hpp"
#include "tests/library/general/model/fresh_model.hpp"
#include "tests/support/files.hpp"

namespace zan::model {
namespace {

using test::expect_ends_like;
using test::expect_errmes;
using test::expect_internal;
using zan::test::file_bytes;
using zan::test::folder_names;
using zan::test::write_file_bytes;

constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

void expect_golden(const std::string& golden, const std::string& got) {
  zan::test::expect_golden("tests/library/general/model/golden/", golden, got);
}

// What the report would write in a child, to be part of an expected output.
std::string report_output(const std::function<void()>& report) { return zan::test::run_in_child(report).out; }

struct AtomSpec {
  const char* chain;
  const char* residue;
  const char* atom;
  const char* type;
  float x, y, z, b, occ;
};

// Defines the atom, then stores the values as given (makatm refuses some).
std::int32_t define(const AtomSpec& a) {
  const float xyz[3] = {1.0f, 2.0f, 3.0f};
  makatm(a.chain, a.residue, a.atom, a.type, 'C', xyz, 1.0f, 1.0f);
  const std::int32_t k = getatm(a.chain, a.residue, a.atom);
  atoms.atmxyz[k] = {a.x, a.y, a.z};
  atoms.atmb[k] = a.b;
  atoms.atmocc[k] = a.occ;
  return k;
}

class CoordOut : public test::FreshModel {
 protected:
  void SetUp() override {
    FreshModel::SetUp();
    diag::options.count = 0;  // as the start-up leaves it
    dir = zan::test::make_temp_folder("zan_coordout");
    ASSERT_FALSE(dir.empty());
    file = dir + "model.out";
  }
  void TearDown() override {
    for (const auto& n : folder_names(dir)) unlink((dir + n).c_str());
    rmdir(dir.c_str());
  }
  // The coordinate model of the golden file: both occupancy layouts around
  // 9.99995 in 4-byte values, ties, signed zeros, overflow and values that
  // are no numbers; chain B made before chain A, so chain order shows.
  void coordinate_model() {
    const AtomSpec specs[] = {
        {"B", "HOH1", "OW", "O", 12.5f, -7.25f, 0.0f, 20.0f, 1.0f},
        {"A", "1", "N", "N", 1.0f, -2.5f, 3.25f, 10.0f, 1.0f},
        {"A", "1", "CA", "C", -0.0f, 0.00004f, 1234.5678f, 0.0f, 0.0f},
        {"A", "1", "C", "C", 1.03125f, -1.03125f, 0.5f, 2.125f, 0.03125f},
        {"A", "1", "O", "O", -0.00004f, 99999.99f, -999.99994f, 1000.0f, 9.99994f},
        {"A", "1", "OXT", "O", 1.0f, 1.0f, 1.0f, 999.99f, std::nextafter(9.99995f, 0.0f)},
        {"A", "2", "CB", "C", 1.0f, 1.0f, 1.0f, 15.0f, 9.99995f},
        {"A", "2", "CG", "C", 1.0f, 1.0f, 1.0f, 15.0f, 10.0f},
        {"A", "2", "CD", "C", 1.0f, 1.0f, 1.0f, 15.0f, -0.5f},
        {"A", "2", "NE", "N", 10000.0f, -1000.0f, 9999.9999f, 15.0f, nan},
        {"A", "2", "CZ", "C", inf, -inf, nan, nan, inf},
        {"A", "2", "NH1", "N", 1.0f, 1.0f, 1.0f, 15.0f, -0.0f},
        {"A", "LONG", "ABCDEF", "TYPE", 0.1f, 0.2f, 0.3f, 99.99f, 0.5f},
    };
    for (const auto& s : specs) define(s);
    getatm("A", "2", "H");  // created by a lookup, never defined: not written
    const std::int32_t cleared = define({"A", "2", "HH", "H", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    atoms.atmflags[cleared] &= ~ATM_CREATED;  // a program cleared bit 26
  }
  std::string dir, file;
};

TEST_F(CoordOut, CoordinateRecordsSummaryAndWarning) {
  coordinate_model();
  auto r = zan::test::run_in_child([&] {
    out().put("{ an open line");
    punch(file, "ATOMC");
  });
  EXPECT_EQ(r.status, 0);
  expect_golden("punch_atomc.txt", file_bytes(file));
  const std::int32_t ne = getatm("A", "2", "NE");
  EXPECT_EQ(nonfinite_message(6, file, ne),
            "6 values written to " + file + " are not finite; the first belongs to atom A|2:NE.");
  // The summary's leading line end ends the open line, as in every report;
  // at the start of a line it is the empty line (the next test).
  EXPECT_EQ(r.out, "{ an open line\n     13 ATOMC    records written.\n" +
                       report_output([&] { diag::warning(nonfinite_message(6, file, ne)); }));
  EXPECT_EQ(folder_names(dir), std::set<std::string>{"model.out"});
}

TEST_F(CoordOut, RecordTypeSelectsTheSystemTheModelStaysIn) {
  sym::celmak(10.0f, 20.0f, 40.0f, 90.0f, 90.0f, 90.0f);
  sym::crystal.gridset = 1;
  sym::crystal.grid = {20, 40, 80};
  define({"A", "1", "N", "N", 5.0f, 10.0f, 20.0f, 10.0f, 1.0f});
  const std::int32_t n = getatm("A", "1", "N");
  struct Case {
    const char* rectype;
    char sys;
    const char* record;
  };
  const Case cases[] = {
      {"ATOM", ' ', "ATOM  N       0.5000    0.5000    0.5000  10.00 1.0000 N      1    A   \n"},
      {"ATOMG", 'G', "ATOMG N      10.0000   20.0000   40.0000  10.00 1.0000 N      1    A   \n"},
      {"ATOMB", 'B', "ATOMB N       5.0000   10.0000   20.0000  10.00 1.0000 N      1    A   \n"},
      {"ATOMC", 'C', "ATOMC N       5.0000   10.0000   20.0000  10.00 1.0000 N      1    A   \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rectype);
    auto r = zan::test::run_in_child([&] {
      punch(file, c.rectype);
      float xyz[3];
      getparam(&n, 1, "XYZ", xyz);
      std::string s(1, catoms.atmsys);
      for (float v : xyz) s += " " + std::to_string(v);
      out().line(s);
    });
    EXPECT_EQ(file_bytes(file), c.record);
    const std::string summary =
        std::string("\n      1 ") + RecordType(c.rectype).str() + " records written.\n";
    EXPECT_EQ(r.out.substr(0, summary.size()), summary);
    EXPECT_EQ(r.out.substr(summary.size(), 1), std::string(1, c.sys));
  }
  // In-process: fractional values stay for a following getparam.
  testing::internal::CaptureStdout();
  punch(file, "ATOM");
  out().flush();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(catoms.atmsys, ' ');
  float xyz[3];
  getparam(&n, 1, "XYZ", xyz);
  EXPECT_EQ(xyz[0], 0.5f);
  EXPECT_EQ(xyz[2], 0.5f);
}

// Gradients and curvatures: atoms with bits 29, 28, 27 in several
// combinations; -0, values that are no numbers, the largest exponents.
void gradient_model() {
  struct G {
    const char* chain;
    const char* residue;
    const char* atom;
    std::uint32_t bits;
  };
  const G gs[] = {
      {"A", "1", "N", ATM_WRITEGRAD | ATM_WRITECURV1 | ATM_WRITECURV2},
      {"A", "1", "CA", ATM_WRITEGRAD},
      {"A", "1", "C", ATM_WRITECURV1},
      {"A", "2", "O", ATM_WRITECURV2},
      {"A", "2", "OXT", 0},
      {"B", "W", "OW", ATM_WRITEGRAD | ATM_WRITECURV2},
  };
  float seed = 1.0f;
  for (const G& g : gs) {
    const std::int32_t k = getatm(g.chain, g.residue, g.atom);  // need not be defined
    atoms.atmflags[k] |= g.bits;
    for (std::size_t i = 0; i < 5; ++i) atoms.atmgrad[k][i] = seed * static_cast<float>(i + 1) - 2.5f;
    for (std::size_t i = 0; i < 15; ++i) atoms.atmcurv[k][i] = seed * 1000.0f + static_cast<float>(i);
    seed *= -3.0f;
  }
  const std::int32_t ca = getatm("A", "1", "CA");
  atoms.atmgrad[ca] = {-0.0f, nan, inf, -3.4e38f, 1.0e-38f};
  const std::int32_t n = getatm("A", "1", "N");
  atoms.atmcurv[n][5] = 0.125f;
  atoms.atmcurv[n][9] = -inf;
}

TEST_F(CoordOut, FunctionValueGradientAndCurvatureFiles) {
  outval(file, "MODL", -12.345678f);
  expect_golden("funcval.txt", file_bytes(file));

  gradient_model();
  outgrd(file, "GEOM", -9999.0f, 3);  // no value: gradient records only
  expect_golden("outgrd_gradc.txt", file_bytes(file));
  outgrd(file, "GEOM", 0.5f, 5);
  expect_golden("outgrd_drvc.txt", file_bytes(file));

  outcrv(file, "XRAY", 1.0e10f, 5);
  expect_golden("outcrv.txt", file_bytes(file));
  diag::setopt("DIAGONAL");
  outcrv(file, "XRAY", 1.0e10f, 5);
  expect_golden("outcrv_diagonal.txt", file_bytes(file));
  EXPECT_EQ(folder_names(dir), std::set<std::string>{"model.out"});
}

TEST_F(CoordOut, RefusedCallsLeaveTheOldFile) {
  const std::string old = "the old file\n";
  write_file_bytes(file, old);
  // A second name makes the file one that is written in place, so that only
  // checking before opening keeps it.
  ASSERT_EQ(link(file.c_str(), (dir + "second name").c_str()), 0);
  define({"A", "1", "N", "N", 5.0f, 10.0f, 20.0f, 10.0f, 1.0f});
  atoms.atmflags[1] |= ATM_WRITECURV2;
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  const Case internal[] = {
      {[&] { punch(file, "HETATM"); }, "PUNCH called with HETATM  "},
      {[&] { outval(file, ",,,,", 1.0f); }, "No module name given to OutVal!"},
      {[&] { outval(file, "MODL", -9999.0f); }, "No function value given to OutVal!"},
      {[&] { outgrd(file, "MODL", 1.0f, 4); }, "NUMPARA neither 3 or 5 in OUTGRD!"},
      {[&] { outgrd(file, ",,,,", 1.0f, 3); }, "No module name given to OutGrd!"},
      {[&] { outcrv(file, "MODL", 1.0f, 3); }, "NUMPARA not equal to 5 in OUTCRV!"},
      {[&] { outcrv(file, ",,,,", 1.0f, 5); }, "No module name given to OutCrv!"},
  };
  for (const Case& c : internal) {
    expect_internal(c.call, c.message);
    EXPECT_EQ(file_bytes(file), old);
  }
  // No cell for the conversion: the conversion's own report.
  expect_ends_like([&] { punch(file, "ATOM"); }, [] { setcor(' '); });
  EXPECT_EQ(file_bytes(file), old);
  // A full option table ends the run when "DIAGONAL" is asked for.
  expect_ends_like(
      [&] {
        for (int k = 1; k <= diag::OPTMAX; ++k) diag::getopt("OPT" + std::to_string(k));
        outcrv(file, "MODL", 1.0f, 5);
      },
      [] {
        for (int k = 1; k <= diag::OPTMAX; ++k) diag::getopt("OPT" + std::to_string(k));
        diag::getopt("DIAGONAL");
      });
  EXPECT_EQ(file_bytes(file), old);
  // Without bit 27 the option is never asked for, so a full table is no matter.
  atoms.atmflags[1] &= ~ATM_WRITECURV2;
  auto r = zan::test::run_in_child([&] {
    for (int k = 1; k <= diag::OPTMAX; ++k) diag::getopt("OPT" + std::to_string(k));
    outcrv(file, "MODL", 1.0f, 5);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(file_bytes(file), "FUNCVAL MODL    1.0000000E+00\n");
  EXPECT_EQ(folder_names(dir), (std::set<std::string>{"model.out", "second name"}));
}

TEST_F(CoordOut, FailuresOfTheFileNameItAndTheReason) {
  const std::string old = "the old file\n";
  write_file_bytes(file, old);
  // Enough records to pass a file-size limit half-way through.
  for (std::int32_t i = 0; i < 3000; ++i)
    define({"A", test::name_of(i).str().c_str(), "CA", "C", 1.0f, 2.0f, 3.0f, 4.0f, 1.0f});
  expect_errmes(
      [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &lim);
        punch(file + "  ", "ATOMC");
      },
      write_failure_message(file, EFBIG));
  EXPECT_EQ(file_bytes(file), old);
  EXPECT_EQ(folder_names(dir), std::set<std::string>{"model.out"});
  EXPECT_EQ(write_failure_message(file + " ", EFBIG),
            "The file " + file + " could not be written: File too large");

  // Written in place (a device), failing at the flush.
  if (access("/dev/full", W_OK) == 0)
    expect_errmes([&] { outval("/dev/full", "MODL", 1.0f); }, write_failure_message("/dev/full", ENOSPC));

  const std::string missing = dir + "no/such/folder";
  expect_errmes([&] { outval(missing, "MODL", 1.0f); }, open_failure_message(missing, ENOENT));
  EXPECT_EQ(open_failure_message(missing, ENOENT),
            "The file " + missing + " could not be opened for writing: No such file or directory");
  expect_errmes([&] { outval("    ", "MODL", 1.0f); }, open_failure_message("", ENOENT));
}

// Two codes and the identity: a rotation whose transpose differs, a
// translation too wide for its field, negative zeros, shift ties.
std::vector<std::int32_t> make_codes() {
  math::initmath();
  sym::clrsyc();
  std::int32_t head = 1;
  sym::maksyc(
      "2_555", head,
      sym::make_op(0.5f, -0.8660254f, 0.0f, 0.8660254f, 0.5f, -0.0f, 0.0f, 0.0f, 1.0f, 1.5f, -2.25f, 10.0f),
      5.5f, -0.25f);
  sym::maksyc("LONGNAME", head, sym::make_op(-1, 0, 0, 0, 1, 0, 0, 0, -1, 99999.0f, -0.0f, 0.03125f), 2.125f,
              0.03125f);
  return {head, sym::transformation.sycnext[head], 1};
}

TEST_F(CoordOut, TransformationRecordsInEverySystem) {
  sym::celmak(10.0f, 20.0f, 30.0f, 90.0f, 90.0f, 120.0f);
  sym::crystal.gridset = 1;
  sym::crystal.grid = {20, 40, 60};
  const std::vector<std::int32_t> codes = make_codes();
  const auto stored = sym::transformation;
  Output f(-1);
  ASSERT_TRUE(f.open_file(file));
  for (char system : {'c', ' ', 'b', 'G'})
    punsyc(f, codes.data(), static_cast<std::int32_t>(codes.size()), system);
  ASSERT_TRUE(f.close());
  expect_golden("punsyc.txt", file_bytes(file));
  EXPECT_EQ(sym::transformation.sycop.v, stored.sycop.v);  // converted copies only
}

TEST_F(CoordOut, TransformationRecordsRefusedBeforeTheFirstLine) {
  std::vector<std::int32_t> codes = make_codes();
  const auto n = static_cast<std::int32_t>(codes.size());
  expect_internal(
      [&] { punsyc(out(), codes.data(), n, 'x'); },
      " This program has attempted to convert a matrix to a coordinate system unrecognized by PUNSYC "
      "(X).");
  // No cell: the conversion's own report, and nothing of the records.
  expect_ends_like([&] { punsyc(out(), codes.data(), n, 'B'); },
                   [] {
                     float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
                     sym::fixmat(m, 'C', 'B');
                   });
  for (std::int32_t bad : {0, sym::SYCMAX + 1, -1}) {
    codes.push_back(bad);
    expect_internal([&] { punsyc(out(), codes.data(), n + 1, 'C'); }, record_range_message(bad));
    codes.pop_back();
  }
  EXPECT_EQ(record_range_message(501), "Record number 501 out of range.");
}

// A code inside the table but only named, never made, holds no operator:
// refused before the first line, so that nothing reaches the writer and a
// file being written keeps its old text.  A freed code keeps its operator
// and is written as it was.
TEST_F(CoordOut, TransformationRecordsOfCodesNeverMadeRefused) {
  std::vector<std::int32_t> codes = make_codes();
  std::int32_t head = codes[0];
  const std::int32_t named = sym::getsyc("NAMED", head);
  const std::int32_t never = sym::transformation.sycfree;  // neither named nor made
  for (std::int32_t bad : {named, never}) {
    SCOPED_TRACE(bad);
    const std::int32_t with[3] = {codes[0], bad, 1};
    expect_internal([&] { punsyc(out(), with, 3, 'C'); }, std::string(sym::record_not_set_message));
    const std::string old = "the old file\n";
    write_file_bytes(file, old);
    const auto r = zan::test::run_in_child([&] {
      Output f(-1);
      if (!f.open_file(file)) std::abort();
      punsyc(f, with, 3, 'C');
      f.close();
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(file_bytes(file), old);
  }

  const std::int32_t first = codes[1];
  const std::string before = zan::test::run_in_child([&] { punsyc(out(), &first, 1, 'C'); }).out;
  ASSERT_NE(before.find("TRANSFORMATION 2_555"), std::string::npos);
  std::int32_t list = codes[0];
  sym::freesyclist(list);
  const auto freed = zan::test::run_in_child([&] { punsyc(out(), &first, 1, 'C'); });
  EXPECT_EQ(freed.status, 0);
  EXPECT_EQ(freed.out, before);
}

}  // namespace
}  // namespace zan::model
