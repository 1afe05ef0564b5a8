/*
 * Checks how split_message cuts a message into pieces of at most 61 characters. The pieces helper
 * copies what the splitter yields into strings, so the tests can compare whole lists, sizes and
 * the joined text.
 */
#include "library/base/message.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<std::string> pieces(std::string_view m, std::size_t skip = 0) {
  std::vector<std::string> v;
  for (auto p : zan::split_message(m, skip)) v.emplace_back(p);
  return v;
}

TEST(MessageSplitter, PiecesBreakAtBlanks) {
  EXPECT_EQ(pieces("Inconsistent dimensions in MATMUL8!"),
            std::vector<std::string>{"Inconsistent dimensions in MATMUL8!"});
  // 62 characters whose only blank among the first 61 is the 61st.
  std::string m62 = std::string(60, 'a') + " b";
  EXPECT_EQ(pieces(m62), (std::vector<std::string>{std::string(60, 'a') + " ", "b"}));
  // Blanks after a break and leading blanks are skipped; a break keeps its blank.
  std::string words;
  // One blank follows each word, so no blank is dropped at a break and the joined pieces must
  // equal words exactly, its last blank included.
  for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i) + " ";
  auto p = pieces("   " + words);
  ASSERT_GE(p.size(), 2u);
  for (auto& s : p) {
    EXPECT_LE(s.size(), 61u);
    EXPECT_NE(s.front(), ' ');
  }
  EXPECT_EQ(p[0].back(), ' ');
  std::string joined;
  for (auto& s : p) joined += s;
  EXPECT_EQ(joined, words);
}

TEST(MessageSplitter, EmptyAndBlankMessagesHaveNoPiece) {
  EXPECT_TRUE(pieces("").empty());
  EXPECT_TRUE(pieces("     ").empty());
}

TEST(MessageSplitter, LongWordsAreCutNotLost) {
  std::string m(130, 'x');
  auto p = pieces(m);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].size(), 61u);
  EXPECT_EQ(p[1].size(), 61u);
  EXPECT_EQ(p[2].size(), 8u);
}

TEST(MessageSplitter, SkipStartsAfterTheGivenCharacters) {
  EXPECT_EQ(pieces("abc def", 4), std::vector<std::string>{"def"});
  // Skipping 3 characters leaves " def", whose leading blank is dropped, so both offsets give the
  // same piece.
  EXPECT_EQ(pieces("abc def", 3), std::vector<std::string>{"def"});
}

}  // namespace
