/*
 * Pins the exact text, results and error messages of the code that composes, matches, sorts and
 * case-folds names. The plain TEST cases pass text only; those on NamesTest need the model tables,
 * where getatm or makatm makes records whose numbers then feed the label, match and locate calls.
 * Atom numbers start at 1 in the fresh tables, and the expected values in the locate test rely on
 * that. Calls that must end the run are passed as callables to expect_internal or
 * expect_ends_like, together with the report they must end in.
 */
#include "library/general/model/names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/library/general/model/fresh_model.hpp"

namespace zan::model {
namespace {

using test::expect_ends_like;
using test::expect_internal;
using test::FreshModel;

// The field starts full of '#', so a column that namebuild leaves unwritten shows up in the
// comparison instead of passing as a blank.
std::string built(const char* tag, const char* chain, const char* res, const char* atom, std::size_t width) {
  std::string out(width, '#');
  namebuild(tag, chain, res, atom, std::span<char>(out.data(), out.size()));
  return out;
}

TEST(Namebuild, ComposedNames) {
  struct Case {
    const char *tag, *chain, *res, *atom;
    std::size_t width;
    std::string want;
  };
  // With an atom the text is set against the right edge and the atom takes six columns: "A|12:CA
  // " is 11 wide, so a field of 24 starts with 13 blanks. Without an atom the text starts at the
  // left. A chain of "" or ",,,," drops the bar as well.
  const std::string b13(13, ' ');
  const Case cases[] = {
      {"", "A", "12", ",,,,", 9, "A|12     "},
      {"", "", "12", ",,,,", 9, "12       "},
      {"", ",,,,", "12", ",,,,", 9, "12       "},
      {"", "ABCD", "1234", ",,,,", 9, "ABCD|1234"},
      {"", "A", "12", "CA", 24, b13 + "A|12:CA    "},
      {"IDEN/A", "A", "12", "CA", 24, "     (IDEN/A)A|12:CA    "},
      {"SYMMETRY", "ABCD", "1234", "ABCDEF", 26, "(SYMMETRY)ABCD|1234:ABCDEF"},
      {"", "", "12", "O", 12, "   12:O     "},
      {"", "A", ",,,,", "CA", 10, " A|:CA    "},
      {"", "A", ",,,,", ",,,,", 4, "A|  "},
      {"", "", ",,,,", ",,,,", 3, "   "},
      // Exactly as wide as the text: nothing moves.
      {"", "A", "12", "CA", 11, "A|12:CA    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(built(c.tag, c.chain, c.res, c.atom, c.width), c.want);
  }
}

// Each width is one column short of the text: "A|12:CA    " needs 11, "ABCD|1234" needs 9, and the
// tag alone needs 6 because its parentheses count.
TEST(Namebuild, FieldTooShortEndsBeforeWriting) {
  const char* msg = "Output field too short in NAMEBUILD!";
  expect_internal([] { built("", "A", "12", "CA", 10); }, msg);
  expect_internal([] { built("", "ABCD", "1234", ",,,,", 8); }, msg);
  expect_internal([] { built("IDEN", "", ",,,,", ",,,,", 5); }, msg);
}

using NamesTest = FreshModel;

TEST_F(NamesTest, ResidueAndAtomNamesAndLabels) {
  const std::int32_t ca = getatm("A", "12", "CA");
  const std::int32_t o = getatm(",,,,", "12", "O");
  EXPECT_EQ(rsslabel(atoms.atmrss[ca]).view(), "A|12     ");
  EXPECT_EQ(rsslabel(atoms.atmrss[o]).view(), "12       ");
  EXPECT_EQ(rsslabel(-1).view(), "         ");
  // The label is 14 columns with four for the atom, just enough for the form "ABCD|1234:ABCD";
  // nameatm below gives the atom six.
  EXPECT_EQ(atmlabel(ca).view(), "     A|12:CA  ");

  FixedText<24> name(std::string(24, '#'));
  nameatm("IDEN/A", ca, name);
  EXPECT_EQ(name.view(), "     (IDEN/A)A|12:CA    ");
  FixedText<6> rname("######");
  namerss(-1, rname);
  EXPECT_TRUE(rname.blank());
  namerss(atoms.atmrss[ca], rname);
  EXPECT_EQ(rname.view(), "A|12  ");

  FixedText<10> narrow;
  expect_internal([&] { nameatm(SymTag(), ca, narrow); }, "Output field too short in NAMEBUILD!");
}

// Breaks one parent link by hand, since a record made through getatm has both its residue and its
// chain. The message must name the routine that was called and the parent that is absent.
TEST_F(NamesTest, MissingParentsAreInternalErrors) {
  const std::int32_t a = getatm("A", "1", "N");
  const std::int32_t r = atoms.atmrss[a];
  FixedText<24> out;
  const Name4 any("*");
  struct Case {
    bool cut_chain;  // else the atom loses its residue
    std::function<void()> call;
    const char* msg;
  };
  const Case cases[] = {
      {true, [&] { namerss(r, out); }, "Chain not found in NameRss!"},
      {false, [&] { nameatm(SymTag(), a, out); }, "Residue not found in NameAtm!"},
      {true, [&] { nameatm(SymTag(), a, out); }, "Chain not found in NameAtm!"},
      {false, [&] { match(a, any, any, "*"); }, "Residue undefined in MATCH!"},
      {true, [&] { match(a, any, any, "*"); }, "Chain undefined in MATCH!"},
  };
  for (const Case& c : cases) {
    expect_internal(
        [&] {
          // The cut belongs inside the callable. The third case needs the atom's residue, which
          // the second case cuts, so an edit must not outlast its own call.
          if (c.cut_chain)
            specific.rsschs[r] = -1;
          else
            atoms.atmrss[a] = -1;
          c.call();
        },
        c.msg);
  }
}

TEST(Namematch, Patterns) {
  struct Case {
    const char *name, *pattern;
    bool hit;
  };
  const Case cases[] = {
      {"CA", "C*", true},   {"CA", "?A", true},     {"CA", "*A", true},     {"AXA", "*A", false},
      {"XA", "*A", true},   {"CA", "*", true},      {"    ", "*", true},    {"", "*", true},
      {"CA  ", "CA", true}, {"CA", "CA    ", true}, {"CA", "CB", false},    {"CA", "C", false},
      {"C", "CA", false},   {"CB1", "C*1", true},   {"CB12", "C*1", false}, {"CA", "C?", true},
      {"C?", "C*?", true},  {"CA", "C*?", false},   {"OXT", "O??", true},   {"O", "O??", false},
      {"N", " ", false},    {" ", " ", true},       {"HG21", "H*2*", true}, {"HG1", "H*2*", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(namematch(c.name, c.pattern), c.hit) << "'" << c.name << "' '" << c.pattern << "'";
  }
}

// Here only a component that is "*" as a whole is a wildcard: "C*" does not match the atom CA,
// unlike in namematch. The chain made as ",,,," is matched by "".
TEST_F(NamesTest, MatchByComponents) {
  const std::int32_t a = getatm("A", "12", "CA");
  const std::int32_t b = getatm(",,,,", "7", "N");
  struct Case {
    std::int32_t atm;
    const char *chain, *res, *atom;
    bool hit;
  };
  const Case cases[] = {
      {a, "*", "*", "*", true},   {b, "*", "*", "*", true},
      {a, "A", "12", "CA", true}, {a, "A", "*", "CA", true},
      {a, "B", "*", "*", false},  {a, "*", "13", "*", false},
      {a, "*", "*", "C*", false}, {b, "", "7", "N", true},
      {b, "A", "7", "N", false},  {a, "A   ", "12  ", "CA    ", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(match(c.atm, c.chain, c.res, c.atom), c.hit)
        << c.atm << " " << c.chain << " " << c.res << " " << c.atom;
}
// A record number that names no record ends the run with the one range
// report before any table is read: far past the table (where a read would
// fault), zero and -1 (which would read before it), and one past the count.
TEST_F(NamesTest, RecordNumbersOutOfRangeAreInternalErrors) {
  const std::int32_t a = getatm("A", "1", "N");
  FixedText<24> out;
  const Name4 any("*");
  constexpr std::int32_t far = 1000000000;
  struct Case {
    std::function<void()> call;
    std::int32_t record;
  };
  // The small numbers depend on what the one getatm call made: a single residue, so 2 is one past
  // the last, and no chain type entry, so even 1 is out of range for setrsgname.
  const Case cases[] = {
      {[&] { nameatm(SymTag(), far, out); }, far},
      {[&] { nameatm(SymTag(), 0, out); }, 0},
      {[&] { nameatm(SymTag(), -1, out); }, -1},
      {[&] { nameatm(SymTag(), a + 1, out); }, a + 1},
      {[] { atmlabel(far); }, far},
      {[&] { namerss(far, out); }, far},
      {[&] { namerss(0, out); }, 0},
      {[] { rsslabel(far); }, far},
      {[&] { match(far, any, any, "*"); }, far},
      {[] { inlist(far, 1); }, far},
      {[] { inlist(0, 1); }, 0},
      {[] { getrss_in(far, "1"); }, far},
      {[] { getrsg_in(far, "1"); }, far},
      {[] { setrssname(far, "X"); }, far},
      {[] { setrssname(2, "X"); }, 2},
      {[] { setchsname(far, "X"); }, far},
      {[] { setchgname(far, "X"); }, far},
      {[] { setrsgname(1, "X"); }, 1},
      {[] { setgrpname(far, "X"); }, far},
      {[] { settypname(far, "X"); }, far},
      {[] { setatmname(-1, "X"); }, -1},
  };
  // The report quotes the number passed in, so each case carries it separately and a call that
  // reports some other number fails.
  for (const Case& c : cases) expect_internal(c.call, record_range_message(c.record));
  // -1 stays the empty list and the blank residue.
  EXPECT_FALSE(inlist(-1, a));
  EXPECT_TRUE(rsslabel(-1).blank());
}

// Names come from the caller: a control byte in one is shown escaped in
// the library's messages, never written raw; printable names are as they were.
TEST_F(NamesTest, ControlBytesInNamesAreEscapedInMessages) {
  const float xyz[3] = {0, 0, 0};
  // The first call is valid and creates the atom, so that the label can be checked below; the
  // second, inside the callable, differs only in its negative B value.
  makatm("A\x1b", "1", "N\r", "N", 'C', xyz, 1.0f, 1.0f);
  const std::int32_t a = getatm("A\x1b", "1", "N\r");
  expect_ends_like(
      [&] { makatm("A\x1b", "1", "N\r", "N", 'C', xyz, -1.0f, 1.0f); },
      [] {
        diag::errmes(
            " The B value for atom      A\\x1b|1:N\\r   is negative.  This value is meaningless and must be"
            " corrected before ZAN can proceed.");
      });
  // Padding is done before escaping: each control byte fills one of the label's 14 columns, which
  // leaves five blanks in front, and the escapes then make the shown text longer than 14.
  EXPECT_EQ(shown(atmlabel(a)), "     A\\x1b|1:N\\r  ");
  EXPECT_EQ(shown(Name4("HOH")), "HOH ");
  expect_internal(
      [] {
        char five[5];
        trname("+\x07N", five);
      },
      "Function TRNAME called where its second argument is too short.  Its first argument is (+\\x07N).");
}

// Only '+' gives false; '-' is stripped but counts as plain. The name is cut to six characters
// before the sign goes, so "-ABCDEFG" becomes "-ABCDE" and then "ABCDE ", not "ABCDEF".
TEST(Trname, SignsAndFields) {
  struct Case {
    const char* name;
    std::string out;
    bool plain;
  };
  const Case cases[] = {
      {"+N", "N     ", false},      {"-C", "C     ", true}, {"CA", "CA    ", true},
      {"-ABCDEFG", "ABCDE ", true}, {"", "      ", true},   {"ABCDEFGH", "ABCDEF", true},
  };
  for (const Case& c : cases) {
    std::string out(6, '#');
    EXPECT_EQ(trname(c.name, std::span<char>(out.data(), 6)), c.plain) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
  }
  std::string wide(8, '#');
  trname("CA", std::span<char>(wide.data(), 8));
  EXPECT_EQ(wide, "CA      ");
  expect_internal(
      [] {
        char five[5];
        trname("+N", five);
      },
      "Function TRNAME called where its second argument is too short.  Its first argument is (+N).");
}

// Residue 1 gets atoms 1 to 3 and residue 2 atoms 4 to 6, each in the order N, CA, C, so the
// expected numbers follow from the order of creation. '+' searches the list starting at h2; '-'
// and no sign search the one at h1.
TEST_F(NamesTest, LocateWithSignedNames) {
  const float xyz[3] = {0, 0, 0};
  for (const char* atom : {"N", "CA", "C"}) makatm("A", "1", atom, "C", 'C', xyz, 1, 1);
  for (const char* atom : {"N", "CA", "C"}) makatm("A", "2", atom, "C", 'C', xyz, 1, 1);
  getatm("A", "2", "O");  // created, never defined
  const std::int32_t h1 = specific.rssatm1[getrss("A", "1")];
  const std::int32_t h2 = specific.rssatm1[getrss("A", "2")];

  const AtomName names[] = {"-C", "+N", "CA", "+CA"};
  std::int32_t found[4];
  EXPECT_TRUE(locate(names, 4, found, h1, h2));
  EXPECT_EQ((std::vector<std::int32_t>(found, found + 4)), (std::vector<std::int32_t>{3, 4, 2, 5}));

  // An atom that was created but not defined counts as not found, so "+O" gives -1. One failure
  // makes the result false, yet the names that are found still get their numbers.
  const AtomName missing[] = {"+O", "N", "OXT"};
  std::int32_t f2[3];
  EXPECT_FALSE(locate(missing, 3, f2, h1, h2));
  EXPECT_EQ((std::vector<std::int32_t>(f2, f2 + 3)), (std::vector<std::int32_t>{-1, 1, -1}));
  EXPECT_TRUE(locate(missing, 0, f2, h1, h2));
}

// order[i] receives the 1-based position of the name that comes i-th. Equal names need not keep
// their input order: the two Bs come out as 3, 1. That sequence is pinned, so a stable sort, which
// gives 2, 4, 1, 3, would fail here.
TEST(Sortnames, ExchangeOrder) {
  const Name4 bab[] = {"B", "A", "B", "A"};
  std::int32_t order[4];
  sortnames(4, bab, order);
  EXPECT_EQ((std::vector<std::int32_t>(order, order + 4)), (std::vector<std::int32_t>{2, 4, 3, 1}));

  std::int32_t one[1] = {7};
  sortnames(1, bab, one);
  EXPECT_EQ(one[0], 1);
  sortnames(0, bab, one);

  // Blank filling and byte codes: "A" before "A1", "Z" before "a", "a" before 0xE9.
  const std::string_view texts[] = {"a", "A1", "\xe9", "A ", "Z"};
  std::int32_t o5[5];
  sortnames(5, texts, o5);
  // 0xE9 comes last only if bytes compare as unsigned; as a signed char it would be negative and
  // come first.
  EXPECT_EQ((std::vector<std::int32_t>(o5, o5 + 5)), (std::vector<std::int32_t>{4, 2, 5, 1, 3}));

  // Three letters and lengths of one to three allow only 39 different names, so larger rounds are
  // bound to contain duplicates. The fixed seed repeats the same names on each run.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    const int n = 1 + static_cast<int>(rng() % 60);
    std::vector<AtomName> names;
    for (int i = 0; i < n; ++i) {
      std::string s;
      for (int k = 0, len = 1 + static_cast<int>(rng() % 3); k < len; ++k) s += "ABC"[rng() % 3];
      names.emplace_back(s);
    }
    std::vector<std::int32_t> ord(static_cast<std::size_t>(n));
    sortnames(n, names.data(), ord.data());
    // First the result must be a permutation of 1 to n, which also keeps the indexing below in
    // range. Then no name may sort before its predecessor, which leaves ties free to fall either
    // way.
    std::vector<std::int32_t> sorted = ord;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i + 1);
    for (int i = 1; i < n; ++i)
      ASSERT_FALSE(name_before(names[static_cast<std::size_t>(ord[i] - 1)].view(),
                               names[static_cast<std::size_t>(ord[i - 1] - 1)].view()));
  }
}

// The second argument is the result's width: the text is cut or blank-filled to it, and without it
// keeps its own length. The characters next to the letter ranges, '@', '[', '`' and '{', and the
// bytes above 127 must come back unchanged.
TEST(UpperLower, AnyLength) {
  EXPECT_EQ(upper("Chain a-1x", 70), "CHAIN A-1X" + std::string(60, ' '));
  EXPECT_EQ(lower("Chain A-1X", 5), "chain");
  EXPECT_EQ(upper("\xe9z{`@["), "\xe9Z{`@[");
  EXPECT_EQ(lower("\xc9Z{`@["), "\xc9z{`@[");
  const std::string long_text(100, 'q');
  EXPECT_EQ(upper(long_text), std::string(100, 'Q'));
  EXPECT_EQ(lower(std::string(80, 'Q') + "x", 90), std::string(80, 'q') + "x" + std::string(9, ' '));
}

}  // namespace
}  // namespace zan::model
