// Fixed-width text fields: the form in which names, keys and labels live in
// the tables.  A field is blank-filled on the right and cut to its width;
// two fields compare equal when they are equal after blank filling, so
// "HOH" equals "HOH " in a 4-character field.  Zero bytes are ordinary
// characters (the program name starts as 20 of them and is written as is).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zan {

// The text without its trailing blanks; leading blanks belong to the text.
constexpr std::string_view trim_right(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Equality after blank filling the shorter text.
constexpr bool blank_equal(std::string_view a, std::string_view b) {
  return trim_right(a) == trim_right(b);
}

template <std::size_t W>
class FixedText {
 public:
  static constexpr std::size_t width = W;

  constexpr FixedText() { c_.fill(' '); }
  constexpr FixedText(std::string_view s) { assign(s); }  // NOLINT: implicit by design
  constexpr FixedText(const char* s) : FixedText(std::string_view(s)) {}

  // A field of W zero bytes, the state of a name that was never set.
  static constexpr FixedText zeros() {
    FixedText t;
    t.c_.fill('\0');
    return t;
  }

  constexpr void assign(std::string_view s) {
    std::size_t n = std::min(s.size(), W);
    for (std::size_t i = 0; i < n; ++i) c_[i] = s[i];
    for (std::size_t i = n; i < W; ++i) c_[i] = ' ';
  }

  // The whole field, all W characters.
  constexpr std::string_view view() const { return {c_.data(), W}; }
  // The field without trailing blanks, as it leaves the library.
  constexpr std::string_view trimmed() const { return trim_right(view()); }
  std::string str() const { return std::string(view()); }
  constexpr bool blank() const { return trimmed().empty(); }

  constexpr char& operator[](std::size_t i) { return c_[i]; }
  constexpr char operator[](std::size_t i) const { return c_[i]; }
  constexpr char* data() { return c_.data(); }
  constexpr const char* data() const { return c_.data(); }

  friend constexpr bool operator==(const FixedText& a, const FixedText& b) { return a.c_ == b.c_; }
  // A plain text is compared as if it were stored in the field (cut, then
  // blank-filled), which is how a caller's name meets a stored one.
  friend constexpr bool operator==(const FixedText& a, std::string_view b) {
    return a == FixedText(b);
  }
  friend constexpr bool operator==(const FixedText& a, const char* b) {
    return a == FixedText(std::string_view(b));
  }

 private:
  std::array<char, W> c_{};
};

}  // namespace zan
