#include "hartab/input.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "library/base/escape.hpp"
#include "library/base/numread.hpp"

namespace zan::hartab {

namespace {

bool is_blank_at(std::string_view t, std::size_t i) {
  char c = t[i];
  if (c == ' ' || c == '\t') return true;
  // A carriage return counts as a blank where it ends a line.
  return c == '\r' && (i + 1 == t.size() || t[i + 1] == '\n');
}

bool ends_item(std::string_view t, std::size_t i) {
  return t[i] == ',' || t[i] == '\n' || is_blank_at(t, i);
}

}  // namespace

bool read_samples(std::string_view t, std::vector<Sample>& samples, ReadError& error) {
  const std::size_t size = t.size();
  // A byte-order mark that an editor put before the first line.
  std::size_t i = t.starts_with("\xef\xbb\xbf") ? 3 : 0;
  std::int64_t line = 1;
  while (i < size) {
    // One sample: three items, from the start of a line.
    float item[3];
    int have = 0;
    bool comma_pending = true;  // a comma before the first item is an empty item
    while (have < 3 && i < size) {
      char c = t[i];
      if (c == '\n') {
        ++line;
        ++i;
        continue;
      }
      if (is_blank_at(t, i)) {
        ++i;
        continue;
      }
      if (c == ',') {
        if (comma_pending) {
          error = {line, ""};
          return false;
        }
        comma_pending = true;
        ++i;
        continue;
      }
      std::size_t b = i;
      while (i < size && !ends_item(t, i)) ++i;
      std::string_view text = t.substr(b, i - b);
      auto v = parse_number<float>(text);
      if (!v) {
        error = {line, std::string(text)};
        return false;
      }
      item[have++] = *v;
      comma_pending = false;
    }
    if (have < 3) break;  // cut short by the end of the input
    samples.push_back({item[0], item[1], item[2]});
    // The rest of the line where the sample ended is skipped.
    while (i < size && t[i] != '\n') ++i;
    if (i < size) {
      ++line;
      ++i;
    }
  }
  return true;
}

std::string read_error_message(const ReadError& error) {
  std::string m = "read error on line " + std::to_string(error.line) + ": ";
  if (error.text.empty()) return m + "empty item between commas";
  constexpr std::size_t shown = 40;
  m += '"';
  m += escape_text(std::string_view(error.text).substr(0, shown));
  if (error.text.size() > shown) m += "\xe2\x80\xa6";
  return m + "\" is not a number";
}

bool decimal_comma_line(std::string_view line) {
  auto digit = [&](std::size_t i) { return line[i] >= '0' && line[i] <= '9'; };
  auto separator = [&](std::size_t i) {
    return line[i] == ' ' || line[i] == '\t' || line[i] == ',' || line[i] == '\r';
  };
  bool comma = false, blank = false;
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    if (line[i] == ',' && digit(i - 1) && digit(i + 1)) comma = true;
    if ((line[i] == ' ' || line[i] == '\t') && !separator(i - 1)) {
      std::size_t j = i;
      while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
      if (j < line.size() && !separator(j)) blank = true;
    }
  }
  return comma && blank;
}

bool read_all(int fd, std::string& text) {
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace zan::hartab
