// The notes the programs write beside their work: the decimal-comma test
// of an input line, the option-value notes, and the progress rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "hartab/input.hpp"
#include "hartab/progress.hpp"
#include "hartab/tool.hpp"

namespace {

using namespace zan::hartab;

TEST(DecimalCommaLine, CommaBetweenDigitsBesideBlankSeparatedItems) {
  struct Case {
    const char* line;
    bool suspect;
  };
  // A line is suspect when blanks separate its items and a comma stands directly between two
  // digits. 1,5 alone has no blank, 10,20,1.5 has them just at its ends, and in 10, 20 the blank
  // follows the comma. A carriage return at the end changes nothing.
  const Case cases[] = {
      {"10 20 1,5", true},      {"10,5 20,5 1,5", true},
      {"10\t20\t1,5", true},    {"1,5 2 3", true},
      {"10 20 1,5\r", true},    {"10,20,1.5", false},
      {"10,20,1.5,7", false},   {"10, 20, 1.5", false},
      {"10 ,20 ,1.5", false},   {"10 20 1.5", false},
      {"10 20 1, 5", false},    {"1,5", false},
      {"  10,20,1.5  ", false}, {"", false},
      {"a,b c", false},         {"10 20 1.5 # a,b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(decimal_comma_line(c.line), c.suspect) << '"' << c.line << '"';
}

// The reader watches its input piece by piece: the first such line is
// found wherever the pieces are cut, and only the first.
TEST(DecimalCommaLine, FoundInPiecesCutAnywhere) {
  const std::string text = "10,20,1.5\n10, 20, 1.5\r\n" + std::string(50, '7') + " 20 1,5\n10 20 2,5\n";
  for (std::size_t size = 1; size <= text.size(); ++size) {
    SCOPED_TRACE(size);
    DecimalCommaWatch w;
    // substr shortens the last piece where the text ends, so pieces of each size add up to the
    // whole text. Size 1 even parts the comma from its digits.
    for (std::size_t at = 0; at < text.size(); at += size) w.feed(std::string_view(text).substr(at, size));
    w.finish();
    EXPECT_EQ(w.line(), 3);
    // Of the 50 sevens that begin the line, start() keeps the first 41.
    EXPECT_EQ(w.start(), std::string(41, '7'));
  }
  DecimalCommaWatch last;
  last.feed("1 2 3\n1 2 3,5");  // the last line, without its line end
  last.finish();
  EXPECT_EQ(last.line(), 2);
}

TEST(OptionValueNote, ReasonsAndTails) {
  struct Case {
    const char* value;
    std::string int_note, float_note;
  };
  const std::string tail = "; what follows the number is ignored";
  const std::string none = " has no number before its comma or slash: the option keeps its default";
  // Whether a number is whole goes by its spelling, not its value: -1d3 is -1000 and is still
  // refused for an integer. 3000000000 is whole but above 2147483647, while a float can hold it;
  // 1e39 is above the largest 4-byte float, about 3.4e38.
  const Case cases[] = {
      {"5", "", ""},
      {"  5  ", "", ""},
      // No item: the getter keeps the default.
      {",5", "warning: --x \",5\"" + none, "warning: --x \",5\"" + none},
      {" /", "warning: --x \" /\"" + none, "warning: --x \" /\"" + none},
      {"", "--x has no value", "--x has no value"},
      {"1.5", "--x \"1.5\" is not a whole number", ""},
      {"-1d3", "--x \"-1d3\" is not a whole number", ""},
      {"3000000000", "--x \"3000000000\" is not a 4-byte integer in range", ""},
      {"1e39", "--x \"1e39\" is not a whole number", "--x \"1e39\" is not a 4-byte float in range"},
      {"1e999", "--x \"1e999\" is not a whole number", "--x \"1e999\" is not a 4-byte float in range"},
      {"1.2.3", "--x \"1.2.3\" is not a number", "--x \"1.2.3\" is not a number"},
      {"inf", "--x \"inf\" is not a number", "--x \"inf\" is not a number"},
      {"e\x7f", "--x \"e\\x7f\" is not a number", "--x \"e\\x7f\" is not a number"},
      {"7,5", "warning: --x \"7,5\" is read as 7" + tail, "warning: --x \"7,5\" is read as 7" + tail},
      {"0.5 x", "--x \"0.5 x\" is not a whole number", "warning: --x \"0.5 x\" is read as 0.5" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(option_value_note<std::int32_t>("--x", c.value), c.int_note);
    EXPECT_EQ(option_value_note<float>("--x", c.value), c.float_note);
  }
}

TEST(Progress, TimeLeftFromTheCostDone) {
  // A time of 10 for 1 of 4 units of cost leaves 3 units at the same pace: 10 * (4 - 1) / 1 = 30.
  EXPECT_EQ(time_left(10.0, 1.0, 4.0), 30.0);
  EXPECT_EQ(time_left(10.0, 4.0, 4.0), 0.0);
  EXPECT_LT(time_left(10.0, 0.0, 4.0), 0.0);  // nothing done: no estimate
}

TEST(Progress, NeverShownOffATerminal) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_FALSE(progress_shown(p[1], p[1]));
  close(p[0]);
  close(p[1]);
}

}  // namespace
