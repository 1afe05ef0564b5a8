/*
 * Reads a coefficient table from a file and checks its shape. read_whole_file fetches the bytes;
 * parse_table then walks them with a Cursor, takes one list of numbers through list and derives
 * the order from how many there are. A plain table must end after its list, while a
 * cross-validation's output is read only as far as its first inner list.
 */
#include "hartab/plot_table.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "library/base/escape.hpp"
#include "library/base/numread.hpp"

namespace zan::hartab::plot {

namespace {

// A read position in a text it does not own. Copies are cheap and independent, which parse_table
// uses to look ahead without losing its place.
class Cursor {
 public:
  explicit Cursor(std::string_view t) : t_(t) {}
  // Skips blanks, line ends and C comments; false on an unclosed comment.
  bool skip() {
    for (;;) {
      while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
      if (t_.substr(i_, 2) != "/*") return true;
      const std::size_t end = t_.find("*/", i_ + 2);
      if (end == std::string_view::npos) return false;
      i_ = end + 2;
    }
  }
  // Moves on only when c is the very next character; blanks before it are not skipped.
  bool take(char c) {
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  char peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }
  bool done() const { return i_ >= t_.size(); }
  // The item up to the next comma or closing brace, without its blanks.
  std::string_view item() {
    // Stops in front of the comma or brace, so that the caller can take it and learn which one it
    // was. Comments are not skipped here.
    const std::size_t end = t_.find_first_of(",}", i_);
    std::string_view s = t_.substr(i_, end == std::string_view::npos ? t_.size() - i_ : end - i_);
    i_ += s.size();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\r' || s.front() == '\t'))
      s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t'))
      s.remove_suffix(1);
    return s;
  }

 private:
  std::string_view t_;
  // Never passes the text's size, which substr in skip and item relies on: it throws for a start
  // beyond the end.
  std::size_t i_ = 0;
};

std::string shown(std::string_view item) {
  constexpr std::size_t kShown = 40;
  return "\"" + escape_text(item.substr(0, kShown)) + (item.size() > kShown ? "...\"" : "\"");
}

// The values of a list whose "{" is taken.
bool list(Cursor& c, std::vector<double>& values, std::string& error) {
  for (;;) {
    const std::string_view item = c.item();
    const auto v = parse_number<double>(item);
    if (!v) {
      error = "value " + std::to_string(values.size() + 1) + " of the table, " + shown(item) +
              ", is not a number";
      return false;
    }
    values.push_back(*v);
    // On success the cursor stands just behind the closing brace.
    if (c.take('}')) return true;
    if (!c.take(',')) {
      error = "the table ends inside its list";
      return false;
    }
  }
}

}  // namespace

bool parse_table(std::string_view text, std::vector<double>& coefficients, int& hmax, std::string& error) {
  coefficients.clear();
  Cursor c(text);
  if (!c.skip() || !c.take('{')) {
    error = "the table does not begin with \"{\"";
    return false;
  }
  c.skip();
  bool ccv = false;
  if (c.peek() != '{') {
    // Either the first coefficient or, in a cross-validation's output, the
    // count of lists followed by the full fit's list.
    Cursor look = c;
    const std::string_view first = look.item();
    look.take(',');
    look.skip();
    // In "{5, {0.1, ..." the first item is 5 and a brace follows its comma, so the copy's place is
    // adopted and the inner list read. Otherwise c has not moved, and the first item is read again
    // as a coefficient.
    if (look.peek() == '{' && parse_number<std::int64_t>(first)) {
      c = look;
      c.take('{');
      ccv = true;
    }
  } else {
    error = "the table does not begin with a list of numbers";
    return false;
  }
  if (!list(c, coefficients, error)) return false;
  // What follows the full fit's list in a cross-validation's output is left unread.
  if (!ccv) {
    if (!c.skip() || !c.done()) {
      error = "the table has text after its list";
      return false;
    }
  }
  const double side = std::round(std::sqrt(static_cast<double>(coefficients.size())));
  const auto n = static_cast<std::size_t>(side);
  // The rounded root is squared again to prove it: 25 values give n = 5 and hmax 2, 24 also round
  // to 5 but fail, and 16 give an even 4.
  if (n * n != coefficients.size() || n % 2 == 0) {
    error = "the table holds " + std::to_string(coefficients.size()) + " values, which is no (2 hmax + 1)^2";
    return false;
  }
  hmax = static_cast<int>((n - 1) / 2);
  return true;
}

bool read_whole_file(const std::string& path, std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  text.clear();
  char buf[1 << 16];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    // A signal interrupted the call before any byte came, so it is tried again.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      // Taken before close, which may change errno.
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (r == 0) break;
    // A read may return less than was asked for; only a result of 0 ends the file.
    text.append(buf, static_cast<std::size_t>(r));
  }
  ::close(fd);
  return true;
}

}  // namespace zan::hartab::plot
