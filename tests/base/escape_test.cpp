/*
 * Checks escape_text against a table: the printable characters tried, backslash included, pass
 * unchanged, carriage return becomes \r, and the other bytes become two-digit hex codes.
 */
#include "library/base/escape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Escape, ControlAndHighBytesShowAsCodes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain text ~!", "plain text ~!"},
      {"a\\b", "a\\b"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b[K\r\n\t", "\\x1b[K\\r\\x0a\\x09"},
      {"\x7f\xff\xe2\x80\xa6", "\\x7f\\xff\\xe2\\x80\\xa6"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(zan::escape_text(c.in), c.out) << c.out;
}

}  // namespace
