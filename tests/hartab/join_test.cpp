// Joining the parts of a split cross-validation (join_parts) over parts that
// hartab itself wrote: every bad set is refused with its reason, every good
// set gives the bytes of one run.
#include "hartab/join.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <string>
#include <vector>

#include "hartab/part_marker.hpp"
#include "tests/support/child.hpp"

namespace {

using zan::hartab::join_parts;
using zan::hartab::joined_text;
using zan::hartab::JoinPart;

// 30 samples at order 1 (9 coefficients), as in a split into parts of 10.
std::string samples(int count, int changed = -1) {
  // Both 67 and 139 share no factor with 360, so neither angle repeats within 30 lines. For i = 6
  // the first angle is 402 % 360 - 180 = -138.
  std::string s;
  for (int i = 0; i < count; ++i) {
    // changed counts from 0, hartab's samples from 1. For i = 14 the value is 0.3 * 4 - 0.1 * 2 =
    // 1.0, or 1.5 when changed is 14; the default -1 matches no i.
    const double v = 0.3 * (i % 5) - 0.1 * (i % 3) + (i == changed ? 0.5 : 0.0);
    s += std::to_string((i * 67) % 360 - 180) + " " + std::to_string((i * 139) % 360 - 180) + " " +
         std::to_string(v) + "\n";
  }
  return s;
}

// hartab's output for these options, each run once.
const std::string& run(const std::string& key) {
  // Shared by the join tests for the life of the program. References to its strings stay valid as
  // keys are added, since std::map does not move its elements.
  static std::map<std::string, std::string> done;
  auto it = done.find(key);
  if (it != done.end()) return it->second;
  std::vector<std::string> args{"--hmax", "1", "--ccv"};
  std::string input = samples(30);
  // Keys name ranges of samples. p5 is 5-10, what p1 lacks when cut after 4 lists; p15 is 15-24
  // and runs into both p11 and p21; p21-40 and p31 ask for samples past the 30th. from11 has
  // --start but no --count, which leaves its output without a part marker.
  const std::map<std::string, std::vector<std::string>> parts{
      {"p1", {"--start", "1", "--count", "10"}},
      {"p11", {"--start", "11", "--count", "10"}},
      {"p21", {"--start", "21", "--count", "10"}},
      {"p5", {"--start", "5", "--count", "6"}},
      {"p1-4", {"--start", "1", "--count", "4"}},
      {"p15", {"--start", "15", "--count", "10"}},
      {"p31", {"--start", "31", "--count", "10"}},
      {"p21-40", {"--start", "21", "--count", "20"}},
      {"p1-30", {"--start", "1", "--count", "30"}},
      {"whole", {}},
      {"from11", {"--start", "11"}},
      {"from31", {"--start", "31"}},
  };
  if (key == "wt") {
    args.insert(args.end(), {"--wt", "0.5", "--start", "11", "--count", "10"});
  } else if (key == "hmax") {
    args = {"--hmax", "0", "--ccv", "--start", "11", "--count", "10"};
  } else if (key == "input") {
    // Index 14 is sample 15, whose value goes from 1.0 to 1.5. The number of samples stays 30, so
    // the digest has to tell the inputs apart.
    input = samples(30, 14);
    args.insert(args.end(), {"--start", "11", "--count", "10"});
  } else if (key == "n29") {
    input = samples(29);
    args.insert(args.end(), {"--start", "11", "--count", "10"});
  } else {
    const auto& extra = parts.at(key);
    args.insert(args.end(), extra.begin(), extra.end());
  }
  const auto r = zan::test::run_hartab(args, input);
  EXPECT_EQ(r.status, 0) << key << ": " << r.err;
  return done[key] = r.out;
}

// Line k (1-based) of a text and its line end.
std::size_t line_start(const std::string& t, int k) {
  std::size_t at = 0;
  // t needs at least k - 1 line ends: beyond the last one find gives npos, and npos + 1 wraps
  // round to 0. For k one more than the number of lines the result is t.size().
  for (int i = 1; i < k; ++i) at = t.find('\n', at) + 1;
  return at;
}
std::string drop_line(const std::string& t, int k) {
  const std::size_t a = line_start(t, k);
  return t.substr(0, a) + t.substr(t.find('\n', a) + 1);
}
// The first `k` lists of a part whole, then `extra` bytes of the next.
std::string cut_after_lists(const std::string& t, int k, std::size_t extra) {
  return t.substr(0, line_start(t, 3 + k) + extra);
}
std::string replace(std::string t, const std::string& from, const std::string& to) {
  const auto at = t.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return t.replace(at, from.size(), to);
}

struct Case {
  const char* what;
  std::vector<std::pair<std::string, std::string>> parts;  // name, text
  // The first sample the joined text must cover, counted from 1: 11 stands for a run resumed with
  // --start 11.
  std::int64_t start;
  std::string want;  // the refusal, or for a good set the run whose bytes it gives
};

std::string join(const Case& c, std::string* refusal) {
  std::vector<JoinPart> parts;
  for (const auto& [name, text] : c.parts) parts.push_back({name, text});
  const auto r = join_parts(parts, c.start);
  *refusal = r.refusal;
  return r.joined ? joined_text(*r.joined) : std::string();
}

TEST(Join, BadSetsAreRefusedWithTheReason) {
  const std::string p1 = run("p1"), p11 = run("p11"), p21 = run("p21");
  const std::string list9 = "no list of 9 coefficients in 15-character fields";
  const std::string full_fit = p11.substr(line_start(p11, 2) + 6, 145);
  // A list of words of the right length, and one of any length.
  std::string words = "{     0.00000000";
  // A comma, then 10 blanks and hello, which is 15 characters again, so words is as long as a real
  // list and the refusal must come from reading a field. Field 1 holds a number, so coefficient 2
  // is the first one named.
  for (int j = 1; j < 9; ++j) words += "," + std::string(10, ' ') + "hello";
  words += "}";
  const std::string second_list = p11.substr(line_start(p11, 4), 145);
  // Missing samples are named from the first gap: p11 cut after 9 lists holds 11-19, so without
  // p21 the gap is 20-30, and with it just sample 20. Settings are compared with those of p1, the
  // first part given. Some sets with a broken p11 lack p21 too, yet the broken part is what the
  // refusal names, ahead of the gap. A cut part counts for its complete lists, not for its
  // marker's range, so p1 run again overlaps in 1-4 alone.
  const Case cases[] = {
      {"an array task that never ran",
       {{"p1", p1}, {"p21", p21}},
       1,
       "samples 11-20 of 30 are missing (no part holds their lists)"},
      {"the first task never ran",
       {{"p11", p11}, {"p21", p21}},
       1,
       "samples 1-10 of 30 are missing (no part holds their lists)"},
      {"the last task never ran, and one sample before it",
       {{"p1", p1}, {"p11", cut_after_lists(p11, 9, 0)}},
       1,
       "samples 20-30 of 30 are missing (no part holds their lists)"},
      {"one sample missing",
       {{"p1", p1}, {"p11", cut_after_lists(p11, 9, 0)}, {"p21", p21}},
       1,
       "sample 20 of 30 is missing (no part holds its list)"},
      {"a part given twice",
       {{"p1", p1}, {"p11", p11}, {"again", p11}, {"p21", p21}},
       1,
       "again: it repeats the samples 11-20 of p11"},
      {"overlapping parts",
       {{"p1", p1}, {"p11", p11}, {"p15", run("p15")}, {"p21", p21}},
       1,
       "p15: its samples 15-20 are also held by p11"},
      {"a part cut short and its whole range run again",
       {{"p1", cut_after_lists(p1, 4, 20)}, {"p1 again", p1}, {"p11", p11}, {"p21", p21}},
       1,
       "p1 again: its samples 1-4 are also held by p1"},
      {"a part before the start of a resumed run",
       {{"p1", p1}, {"p11", p11}, {"p21", p21}},
       11,
       "p1: it holds samples 1-10, before the start 11"},
      {"another weight",
       {{"p1", p1}, {"wt", run("wt")}, {"p21", p21}},
       1,
       "wt: its weight wt (0x1p-1) differs from that of p1 (0x1p+0)"},
      {"another order",
       {{"p1", p1}, {"hmax", run("hmax")}, {"p21", p21}},
       1,
       "hmax: its order hmax (0) differs from that of p1 (1)"},
      {"another input",
       {{"p1", p1}, {"input", run("input")}, {"p21", p21}},
       1,
       "input: its input (the samples' digest) differs from that of p1"},
      {"another number of samples",
       {{"p1", p1}, {"n29", run("n29")}, {"p21", p21}},
       1,
       "n29: its number of samples (29) differs from that of p1 (30)"},
      {"another full fit",
       {{"p1", p1}, {"p11", replace(p11, full_fit, second_list)}, {"p21", p21}},
       1,
       "p11: its first line (the order and the full fit) differs from that of p1"},
      {"a part cut inside its full fit that differs",
       {{"p1", p1},
        {"p11", replace(p11, full_fit, second_list).substr(0, line_start(p11, 2) + 100)},
        {"p21", p21}},
       1,
       "p11: its first line (the order and the full fit) differs from that of p1"},
      {"no part marker",
       {{"p1", p1}, {"p11", drop_line(p11, 1)}, {"p21", p21}},
       1,
       "p11: its first line is no part marker (\"/* hartab part: samples S-L of N; ... */\", written by "
       "hartab --ccv --start S --count C)"},
      {"a plain run as a part",
       {{"p1", p1}, {"from11", run("from11")}},
       1,
       "from11: its first line is no part marker (\"/* hartab part: samples S-L of N; ... */\", written by "
       "hartab --ccv --start S --count C)"},
      {"a marker spelt otherwise",
       {{"p1", p1}, {"p11", replace(p11, "samples 11-", "samples 011-")}},
       1,
       "p11: its first line is no part marker (\"/* hartab part: samples S-L of N; ... */\", written by "
       "hartab --ccv --start S --count C)"},
      {"an empty file", {{"p1", p1}, {"p11", ""}, {"p21", p21}}, 1, "p11: is empty (its run wrote nothing)"},
      {"a list left out",
       {{"p1", p1}, {"p11", drop_line(p11, 5)}, {"p21", p21}},
       1,
       "p11: it holds 9 lists, but its samples 11-20 of 30 have 10"},
      {"a list too many",
       {{"p1", p1}, {"p11", replace(p11, "11-20", "11-19")}, {"p21", p21}},
       1,
       "p11: it holds 10 lists, but its samples 11-19 of 30 have 9"},
      {"lists beyond the last sample",
       {{"p21", p21}, {"p31", replace(p21, "21-30", "31-40")}},
       1,
       "p31: it holds 10 lists, but its samples 31-40 of 30 have 0"},
      {"words between braces, in place of a list",
       {{"p1", p1}, {"p11", replace(p11, second_list, words)}},
       1,
       "p11: line 4: coefficient 2 of its list is no number in a 15-character field"},
      {"words between braces",
       {{"p1", p1}, {"p11", replace(p11, second_list, "{a b c}")}},
       1,
       "p11: line 4 is " + list9},
      {"words in the full fit",
       {{"p1", p1}, {"p11", replace(p11, full_fit.substr(1, 15), "     hello 1.00")}},
       1,
       "p11: line 2: coefficient 1 of its list is no number in a 15-character field"},
      {"text after the end",
       {{"p1", p1}, {"p11", p11 + "{}\n"}},
       1,
       "p11: text after the end of its lists (the \"}}\" on line 12)"},
      {"a separator that is none",
       {{"p1", p1}, {"p11", replace(p11, "}, \n", "},\n")}},
       1,
       "p11: line 3 does not go on with \", \" and a line end, or end the lists with \"}}\""},
      {"a control byte in a name", {{"p\x1b[2J", ""}}, 1, "p\\x1b[2J: is empty (its run wrote nothing)"},
      {"nothing", {}, 1, "no part given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string refusal;
    EXPECT_EQ(join(c, &refusal), "");
    EXPECT_EQ(refusal, c.want);
  }
}

TEST(Join, GoodSetsGiveTheBytesOfOneRun) {
  const std::string p1 = run("p1"), p11 = run("p11"), p21 = run("p21");
  const std::string whole = run("whole");
  const Case cases[] = {
      {"in order", {{"p1", p1}, {"p11", p11}, {"p21", p21}}, 1, whole},
      {"out of order", {{"p21", p21}, {"p1", p1}, {"p11", p11}}, 1, whole},
      {"one part of everything", {{"all", run("p1-30")}}, 1, whole},
      {"the last part reaching past the last sample",
       {{"p1", p1}, {"p11", p11}, {"p21", run("p21-40")}},
       1,
       whole},
      {"a part beyond the last sample holds nothing",
       {{"p1", p1}, {"p31", run("p31")}, {"p11", p11}, {"p21", p21}},
       1,
       whole},
      // Cut inside list 5, just after a list's brace, just after its
      // separator: each counts for its 4 complete lists.
      {"cut short inside a list, and the rest as one more part",
       {{"p1", cut_after_lists(p1, 4, 70)}, {"p5", run("p5")}, {"p11", p11}, {"p21", p21}},
       1,
       whole},
      {"cut short after a list's brace",
       {{"p1", cut_after_lists(p1, 4, 0).substr(0, line_start(p1, 7) - 3)},
        {"p5", run("p5")},
        {"p11", p11},
        {"p21", p21}},
       1,
       whole},
      {"cut short after a separator",
       {{"p1", cut_after_lists(p1, 4, 0)}, {"p5", run("p5")}, {"p11", p11}, {"p21", p21}},
       1,
       whole},
      {"the last list cut before its \"}}\"",
       {{"p1", p1}, {"p11", p11}, {"p21", p21.substr(0, p21.size() - 3)}},
       1,
       whole},
      {"cut short inside its full fit, and run again",
       {{"p1 cut", p1.substr(0, line_start(p1, 2) + 50)}, {"p1", p1}, {"p11", p11}, {"p21", p21}},
       1,
       whole},
      {"cut short before its lists",
       {{"p1-4", cut_after_lists(run("p1-4"), 0, 0)}, {"p1", p1}, {"p11", p11}, {"p21", p21}},
       1,
       whole},
      {"a resumed run", {{"p21", p21}, {"p11", p11}}, 11, run("from11")},
      {"a resumed run beyond the last sample", {{"p31", run("p31")}}, 31, run("from31")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string refusal;
    const std::string got = join(c, &refusal);
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(got, c.want);
  }
}

TEST(Join, PartMarkerSaysWhatThePartHolds) {
  // The digest and the weight's form are part of what a stored part says:
  // independently computed for these samples (FNV-1a over the values' bits).
  auto r =
      zan::test::run_hartab({"--ccv", "--wt", "0.1", "--start", "2", "--count", "5"}, "0 0 1\n-0.5 90 2.5\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The marker gives the range asked for, not the one held: --start 2 --count 5 is 2-6, though the
  // input has 2 samples. hmax is 0 as no --hmax was passed, and 0.1 appears as its exact 4-byte
  // value in hexadecimal.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "/* hartab part: samples 2-6 of 2; hmax 0; wt 0x1.99999ap-4; input 3599baee61e4de7b */");
  // The same values spelt otherwise are the same input.
  auto same = zan::test::run_hartab({"--ccv", "--wt", "0.1", "--start", "2", "--count", "5"},
                                    "0.0 0e3 1.0\n-.5 90. 25e-1 junk\n");
  EXPECT_EQ(same.out, r.out);

  using zan::hartab::part_marker_line;
  using zan::hartab::PartMarker;
  using zan::hartab::read_part_marker;
  for (float wt : {1.0f, 0.1f, 0.0f, -0.0f, 3.4028235e38f, 1e-45f, 1e-38f}) {
    // last needs more than 4 bytes: from sample 7 on, a count of 2147483647 ends at 7 + 2147483647
    // - 1 = 2147483653.
    PartMarker m{7, 2147483653, 1, 33, wt, 0x0123456789abcdefu};
    const auto back = read_part_marker(part_marker_line(m));
    ASSERT_TRUE(back) << part_marker_line(m);
    // Compared by bits, because 0.0f == -0.0f would hide a lost sign.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back->wt), std::bit_cast<std::uint32_t>(wt));
    EXPECT_EQ(back->last, 2147483653);
    EXPECT_EQ(back->digest, 0x0123456789abcdefu);
  }
  const std::string good = "/* hartab part: samples 1-10 of 30; hmax 1; wt 0x1p+0; input 0123456789abcdef */";
  ASSERT_TRUE(read_part_marker(good));
  // The reader takes just the spelling the writer gives: 0x1.0p+0 is the same weight as 0x1p+0 and
  // is refused all the same, as are capital hex digits or a blank at either end. The values have
  // limits too: samples count from 1, a range may not end before it starts, and the first sample
  // may not pass 2147483647, although last may.
  for (const std::string& bad : {
           replace(good, "1-10", "0-10"),
           replace(good, "1-10", "5-4"),
           replace(good, "1-10", "+1-10"),
           replace(good, "of 30", "of 0"),
           replace(good, "0x1p+0", "1"),
           replace(good, "0x1p+0", "0x1.0p+0"),
           replace(good, "0x1p+0", "0xinfp+0"),
           replace(good, "0123456789abcdef", "0123456789ABCDEF"),
           replace(good, "hmax 1", "hmax 40000"),
           replace(good, "ef */", "e */"),
           good + " ",
           " " + good,
           replace(good, "1-10", "2147483648-2147483648"),
       }) {
    EXPECT_FALSE(read_part_marker(bad)) << bad;
  }
}

}  // namespace
