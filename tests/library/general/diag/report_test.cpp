/*
 * Checks the three reports a program can give: errmes and allocationerror, which end the process
 * with status 1, and warning, which returns. Each call runs in a child process so that its whole
 * output, and the ending where there is one, can be compared exactly. The case tables pin down
 * where long messages are broken, and separate tests cover a report that starts while an output
 * line is still open.
 */
#include "library/general/diag/report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/base/output.hpp"
#include "library/general/diag/internalerror.hpp"
#include "tests/support/child.hpp"

namespace zan::diag {
namespace {

using test::run_in_child;

std::string blanks(std::size_t n) { return std::string(n, ' '); }
std::string rep(std::string_view s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Output of errmes for a program named "TESTPROG": banner, then the given
// message lines (already indented), then the closing empty lines.
std::string banner_with(const std::vector<std::string>& lines) {
  // The name field is 20 characters wide, so "TESTPROG" is followed by 12 blanks before the
  // closing stars. After the last message line come three empty lines.
  std::string s = "\n\n ************** Error encountered in program TESTPROG            **************\n\n\n";
  for (const auto& l : lines) s += l + "\n";
  return s + "\n\n\n";
}

struct ErrmesCase {
  const char* what;
  std::string message;
  // Expected lines with their indent but without line ends, which banner_with adds.
  std::vector<std::string> lines;
};

// A message of up to 56 characters stays whole. A longer one is cut after the last blank among the
// first 56, then among 61 for each later piece, or at the limit itself if there is no blank. The
// indents of 15 and 10 make both kinds of line end by column 71. Fifteen ten-character words thus
// split 5, 6 and 4: 50 characters fit in 56, 60 fit in 61, and 40 are left.
TEST(Errmes, WritesBannerAndWrappedMessageThenEndsWithStatus1) {
  const std::string word = "abcdefghi ";  // ten characters, blank last
  const std::vector<ErrmesCase> cases = {
      {"short message whole on one line", "Missing CELL card.", {blanks(15) + "Missing CELL card."}},
      {"leading and trailing blanks kept", "  B value < 0  ", {blanks(15) + "  B value < 0  "}},
      {"exactly 56 characters", std::string(56, 'q'), {blanks(15) + std::string(56, 'q')}},
      {"exactly 56 characters with blanks, not split", rep(word, 5) + std::string(6, 'z'),
       {blanks(15) + rep(word, 5) + std::string(6, 'z')}},
      {"empty message", "", {blanks(15)}},
      {"57 characters, only blank at 56",
       std::string(55, 'x') + " y",
       {blanks(15) + std::string(55, 'x') + " ", blanks(10) + "y"}},
      {"no blank among the first 56: cut after 56",
       std::string(70, 'a'),
       {blanks(15) + std::string(56, 'a'), blanks(10) + std::string(14, 'a')}},
      {"words wrapped at blanks, pieces end with their blank",
       rep(word, 15),
       {blanks(15) + rep(word, 5), blanks(10) + rep(word, 6), blanks(10) + rep(word, 4)}},
      {"a long word after the first piece is cut into pieces of 61",
       "short " + std::string(130, 'w'),
       {blanks(15) + "short ", blanks(10) + std::string(61, 'w'), blanks(10) + std::string(61, 'w'),
        blanks(10) + std::string(8, 'w')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = run_in_child([&] {
      cgeneral.progname = "TESTPROG";
      errmes(c.message);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner_with(c.lines));
    EXPECT_EQ(r.err, "");
  }
}

// The first line end of the banner closes "partial", leaving one empty line above the stars
// instead of two. The unset name appears as 20 zero bytes.
TEST(Errmes, EndsAnOpenLineAndWritesAnUnsetNameUnchanged) {
  auto r = run_in_child([] {
    out().put("partial");
    errmes("bad");
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "partial\n\n ************** Error encountered in program " + std::string(20, '\0') +
                       "**************\n\n\n" + blanks(15) + "bad\n\n\n\n");
}

struct WarningCase {
  const char* what;
  std::string message;
  // The complete output of the call, line ends included, unlike the lines of ErrmesCase.
  std::string expected;
};

// Here the first piece may also hold 61 characters, and later ones are indented by 15, the width
// of "     WARNING:  ". Ten words of ten characters split 6 and 4. A message with nothing but
// blanks gets no WARNING label, just a line with one blank.
TEST(Warning, WritesWrappedMessageAndReturns) {
  const std::string word = "abcdefghi ";
  const std::vector<WarningCase> cases = {
      {"empty", "", " \n"},
      {"all blanks", "    ", " \n"},
      {"short", "Check B values", "\n     WARNING:  Check B values\n \n"},
      {"leading blanks skipped, trailing kept", "   odd  ", "\n     WARNING:  odd  \n \n"},
      {"100 characters of words", rep(word, 10),
       "\n     WARNING:  " + rep(word, 6) + "\n" + blanks(15) + rep(word, 4) + "\n \n"},
      {"break exactly at position 61", std::string(60, 'x') + " " + "tail",
       "\n     WARNING:  " + std::string(60, 'x') + " \n" + blanks(15) + "tail\n \n"},
      {"a word of 130 characters is cut into pieces of 61", std::string(130, 'w'),
       "\n     WARNING:  " + std::string(61, 'w') + "\n" + blanks(15) + std::string(61, 'w') + "\n" +
           blanks(15) + std::string(8, 'w') + "\n \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = run_in_child([&] {
      warning(c.message);
      // Shows that warning came back and left its last line ended, so the next output starts a new
      // one.
      out().line("after");
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.expected + "after\n");
  }
}

// A real warning begins with a line end, which closes "abc". An empty one does not: its single
// blank lands behind "def" and its line end closes that line.
TEST(Warning, FollowingAnOpenLineEndsIt) {
  auto r = run_in_child([] {
    out().put("abc");
    warning("x");
    out().put("def");
    warning("");
  });
  EXPECT_EQ(r.out, "abc\n     WARNING:  x\n \ndef \n");
}

struct CapacityCase {
  const char* what;
  std::string capacity;
  std::string description;
};

// Neither text is wrapped or cut, whatever its length, and the fixed words around them stay in
// place even when both are empty.
TEST(Allocationerror, NamesDataAndCapacityThenEndsWithStatus1) {
  const std::vector<CapacityCase> cases = {
      {"symmetry entries", "CONMAX", "symmetry related atoms!"},
      {"lower-case name", "parmax", "number of parameter kinds"},
      {"empty texts write nothing in their place", "", ""},
      {"texts of 100 characters and more written whole", std::string(120, 'C'), std::string(150, 'd')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = run_in_child([&] { allocationerror(c.capacity, c.description); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\n\n You have exceeded the array bounds for the data type\n " + c.description +
                         ".  You must increase the \n parameter " + c.capacity +
                         " and recompile the affected programs.\n");
  }
}

// As with errmes, the first of the two leading line ends is used up by the open line, so one empty
// line remains.
TEST(Allocationerror, EndsAnOpenLine) {
  auto r = run_in_child([] {
    out().put("1 2 3");
    allocationerror("ATMMAX", "atoms");
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.out,
      "1 2 3\n\n You have exceeded the array bounds for the data type\n atoms.  You must increase the \n"
      " parameter ATMMAX and recompile the affected programs.\n");
}

}  // namespace
}  // namespace zan::diag
