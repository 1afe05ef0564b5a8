#include "hartab/input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zan::hartab::read_samples;
using zan::hartab::ReadError;
using zan::hartab::Sample;

std::vector<float> flat(const std::vector<Sample>& s) {
  std::vector<float> v;
  for (auto& x : s) v.insert(v.end(), {x.a, x.b, x.v});
  return v;
}

TEST(SampleInput, FreeFormSamples) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<float> want;
  } cases[] = {
      {"blanks and tabs", "1 2 3\n4\t5\t6\n", {1, 2, 3, 4, 5, 6}},
      {"commas", "1,2,3\n4 , 5 ,6\n", {1, 2, 3, 4, 5, 6}},
      {"rest of the line skipped", "1 2 3 junk 9\n4 5 6 7 8\n", {1, 2, 3, 4, 5, 6}},
      {"a sample over several lines", "1\n\n2\n3 x\n4 5 6", {1, 2, 3, 4, 5, 6}},
      {"comma after a line end", "1 2\n,3\n", {1, 2, 3}},
      {"carriage returns before line ends", "1 2 3\r\n4 5 6\r\n", {1, 2, 3, 4, 5, 6}},
      {"final sample cut short", "1 2 3\n4 5\n", {1, 2, 3}},
      {"forms of numbers", "-.5 5. 1e2\n+1D1 2.5E-1 -0\n", {-0.5f, 5, 100, 10, 0.25f, -0.0f}},
      {"blank lines only", "\n\n  \n", {}},
      {"empty", "", {}},
      {"no line end at the end", "1 2 3", {1, 2, 3}},
      {"byte-order mark at the start", "\xef\xbb\xbf" "10 20 30\n", {10, 20, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Sample> s;
    ReadError e;
    ASSERT_TRUE(read_samples(c.text, s, e)) << e.line << " " << e.text;
    EXPECT_EQ(flat(s), c.want);
  }
}

TEST(SampleInput, ItemsThatAreNotNumbersAreReadErrors) {
  struct Case {
    std::string text;
    std::int64_t line;
    std::string item;
  } cases[] = {
      {"1 2 3\n4 five 6\n", 2, "five"},
      {"1 2 5abc\n", 1, "5abc"},
      {"1,,3\n", 1, ""},
      {",1 2 3\n", 1, ""},
      {"1 2 nan\n", 1, "nan"},
      {"1 2 inf\n", 1, "inf"},
      {"1 2 1e39\n", 1, "1e39"},
      {"1 2 3\n\n\n4 5 0x1\n", 4, "0x1"},
      {"1 2\r3\n", 1, "2\r3"},  // a carriage return inside a line is no blank
      {"1 2 3/\n", 1, "3/"},
      {"1 2 3\n\xef\xbb\xbf" "4 5 6\n", 2, "\xef\xbb\xbf" "4"},  // a mark is skipped only at the start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Sample> s;
    ReadError e;
    EXPECT_FALSE(read_samples(c.text, s, e));
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.text, c.item);
  }
}

TEST(SampleInput, ReadErrorEchoesAShortPrintableItem) {
  using zan::hartab::read_error_message;
  const std::string forty(40, '7');
  struct Case {
    std::int64_t line;
    std::string item;
    std::string want;
  } cases[] = {
      {2, "x", "read error on line 2: \"x\" is not a number"},
      {1, "", "read error on line 1: empty item between commas"},
      {1, std::string("1.5\0", 4), "read error on line 1: \"1.5\\x00\" is not a number"},
      {3, "1\r5", "read error on line 3: \"1\\r5\" is not a number"},
      {1, "\xef\xbb\xbf" "10", "read error on line 1: \"\\xef\\xbb\\xbf10\" is not a number"},
      {1, forty, "read error on line 1: \"" + forty + "\" is not a number"},
      {1, forty + "8", "read error on line 1: \"" + forty + "\xe2\x80\xa6\" is not a number"},
      {1, std::string(10'000'000, 'a'), "read error on line 1: \"" + std::string(40, 'a') + "\xe2\x80\xa6\" is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    ReadError e;
    e.line = c.line;
    e.text = c.item;
    EXPECT_EQ(read_error_message(e), c.want);
  }
}

}  // namespace
