#include "hartab/input.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/base/numread.hpp"

namespace {

using zan::hartab::read_samples;
using zan::hartab::ReadError;
using zan::hartab::Sample;
using zan::hartab::SampleReader;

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
    // Only a number's form with a value beyond the range is out of range.
    EXPECT_EQ(e.out_of_range, c.item == "1e39");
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

TEST(SampleInput, NumbersOutOfRangeAreSaidToBe) {
  using zan::hartab::read_error_message;
  struct Case {
    std::string text;
    bool out_of_range;
    std::string want;
  } cases[] = {
      {"1 2 1e39\n", true, "read error on line 1: \"1e39\" is outside the 4-byte float range"},
      {"1 2 -3.5e38\n", true, "read error on line 1: \"-3.5e38\" is outside the 4-byte float range"},
      {"1 2 1d99x\n", false, "read error on line 1: \"1d99x\" is not a number"},
      {"1 2 1e\n", false, "read error on line 1: \"1e\" is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Sample> s;
    ReadError e;
    ASSERT_FALSE(read_samples(c.text, s, e));
    EXPECT_EQ(e.out_of_range, c.out_of_range);
    EXPECT_EQ(read_error_message(e), c.want);
  }
  // Values that round to zero or a subnormal are numbers.
  std::vector<Sample> s;
  ReadError e;
  ASSERT_TRUE(read_samples("1e-50 -1e-40 3.4e38\n", s, e));
  EXPECT_EQ(flat(s), (std::vector<float>{0.0f, -1e-40f, 3.4e38f}));
}

// The whole text fed in pieces of `size` bytes.
bool read_in_pieces(std::string_view text, std::size_t size, std::vector<Sample>& samples, ReadError& error) {
  SampleReader reader(samples);
  bool ok = true;
  for (std::size_t b = 0; ok && b < text.size(); b += size) ok = reader.feed(text.substr(b, size));
  if (ok) ok = reader.finish();
  if (!ok) error = reader.error();
  return ok;
}

TEST(SampleInput, PiecesCutAnywhereReadAsTheWhole) {
  // Every place where a cut could change the reading: inside the mark,
  // between a carriage return and its line end, inside items, around
  // commas, a final item at the very end.
  const std::string texts[] = {
      "\xef\xbb\xbf" "10 20 30\r\n-1.5e1,2.5D-1 , 3.\r\n\r\n7\n8 9 junk\r\n1 2 3\r",
      "\xef\xbb" "1 2 3\n",
      "\xef\xbb",
      "1 2\r\r\n3\n",
      "1 2 3\n4 5 6 7 8\n9,10,\n11\n12",
      "1 2 3\n4 5 x\n",
      "1,,3\n",
      "1 2 " + std::string(100, '5') + "x\n",
      "1 2 3\n\n 4e38 5 6\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<Sample> whole;
    ReadError whole_error;
    const bool whole_ok = read_samples(text, whole, whole_error);
    for (std::size_t size = 1; size <= text.size(); ++size) {
      SCOPED_TRACE(size);
      std::vector<Sample> s;
      ReadError e;
      ASSERT_EQ(read_in_pieces(text, size, s, e), whole_ok);
      EXPECT_EQ(flat(s), flat(whole));
      EXPECT_EQ(e.line, whole_ok ? 0 : whole_error.line);
      EXPECT_EQ(e.text, whole_ok ? "" : whole_error.text);
    }
  }
}

TEST(SampleInput, ReadStopsWhereNoNumberCanFollow) {
  // The reader takes no more than the item's echo after a byte that no
  // number continues with: the rest of an endless input is never asked for.
  std::vector<Sample> s;
  SampleReader reader(s);
  EXPECT_TRUE(reader.feed("1 2 3\n4 5 6"));
  EXPECT_FALSE(reader.feed(std::string(41, '\0')));
  ASSERT_TRUE(reader.failed());
  EXPECT_EQ(reader.error().line, 2);
  EXPECT_EQ(reader.error().text, "6" + std::string(40, '\0'));
  EXPECT_EQ(flat(s), (std::vector<float>{1, 2, 3}));
  // A long item of digits is still a number (the form goes on).
  std::vector<Sample> t;
  ReadError e;
  ASSERT_TRUE(read_samples("1 2 " + std::string(5000, '0') + "1.5\n", t, e));
  EXPECT_EQ(flat(t), (std::vector<float>{1, 2, 1.5f}));
}

TEST(SampleInput, EarlyStopAgreesWithTheNumberReader) {
  // Every item of up to six bytes over the bytes of numbers (with the one
  // digit 0, so that no value is out of range) and one other: it can begin
  // a number exactly when it or it with one more digit is a number.
  const char alphabet[] = "0.+-eEdDx";
  const std::size_t k = sizeof alphabet - 1;
  std::string item;
  for (std::size_t len = 1; len <= 6; ++len) {
    std::size_t total = 1;
    for (std::size_t i = 0; i < len; ++i) total *= k;
    for (std::size_t code = 0; code < total; ++code) {
      item.clear();
      for (std::size_t c = code, i = 0; i < len; ++i, c /= k) item.push_back(alphabet[c % k]);
      const bool begins =
          zan::parse_number<float>(item).has_value() || zan::parse_number<float>(item + "0").has_value();
      ASSERT_EQ(zan::hartab::may_begin_number(item), begins) << item;
    }
  }
}

}  // namespace
