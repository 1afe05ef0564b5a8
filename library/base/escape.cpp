/*
 * Builds the report form of outside text one byte at a time, so a multi-byte character comes out
 * as several \x groups.
 */
#include "library/base/escape.hpp"

namespace zan {

std::string escape_text(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string m;
  m.reserve(text.size());
  for (const char ch : text) {
    // A plain char may be negative, and c >> 4 must index hex from 0 to 15.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f) {
      m += ch;
    } else if (c == '\r') {
      m += "\\r";
    } else {
      m += "\\x";
      m += hex[c >> 4];
      m += hex[c & 15];
    }
  }
  return m;
}

}  // namespace zan
