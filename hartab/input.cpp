#include "hartab/input.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "library/base/escape.hpp"
#include "library/base/numread.hpp"

namespace zan::hartab {

namespace {

constexpr char kMark[] = "\xef\xbb\xbf";  // the UTF-8 byte-order mark
constexpr std::size_t kShown = 40;        // bytes of an item a report shows

// How far an item follows the form the number reader takes for a float
// (sign, digits with an optional point, an exponent after E or D): the
// states of that form, so that a byte no number can continue with is seen
// at once.  Whether the digits then make a value of the 4-byte range is
// the number reader's decision, at the item's end.
enum State : int {
  kStart,           // nothing yet
  kSign,            // "-"
  kDigits,          // "12"          (complete)
  kPoint,           // "." or "-."
  kFraction,        // "1." ".5"     (complete)
  kExponent,        // "1e"
  kExponentSign,    // "1e-"
  kExponentDigits,  // "1e5"      (complete)
  kNoNumber,
};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_sign(char c) { return c == '+' || c == '-'; }
constexpr bool is_exponent(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

constexpr int state_after(int s, char c) {
  switch (s) {
    case kStart:
      if (is_sign(c)) return kSign;
      [[fallthrough]];
    case kSign:
      if (is_digit(c)) return kDigits;
      if (c == '.') return kPoint;
      return kNoNumber;
    case kDigits:
      if (is_digit(c)) return kDigits;
      if (c == '.') return kFraction;
      if (is_exponent(c)) return kExponent;
      return kNoNumber;
    case kPoint:
      return is_digit(c) ? kFraction : kNoNumber;
    case kFraction:
      if (is_digit(c)) return kFraction;
      if (is_exponent(c)) return kExponent;
      return kNoNumber;
    case kExponent:
      if (is_sign(c)) return kExponentSign;
      [[fallthrough]];
    case kExponentSign:
    case kExponentDigits:
      return is_digit(c) ? kExponentDigits : kNoNumber;
    default:
      return kNoNumber;
  }
}

// The states as a table, for the byte-by-byte loop.
struct Transitions {
  std::uint8_t next[kNoNumber + 1][256];
  constexpr Transitions() : next{} {
    for (int s = 0; s <= kNoNumber; ++s) {
      for (int c = 0; c < 256; ++c) {
        next[s][c] = static_cast<std::uint8_t>(state_after(s, static_cast<char>(c)));
      }
    }
  }
};
constexpr Transitions kTransitions;

inline int next_state(int s, char c) { return kTransitions.next[s][static_cast<unsigned char>(c)]; }

bool complete(int s) { return s == kDigits || s == kFraction || s == kExponentDigits; }

}  // namespace

bool may_begin_number(std::string_view prefix) {
  int s = kStart;
  for (char c : prefix) s = next_state(s, c);
  return s != kNoNumber;
}

bool has_number_form(std::string_view item) {
  int s = kStart;
  for (char c : item) s = next_state(s, c);
  return complete(s);
}

bool SampleReader::feed(std::string_view piece) {
  if (!failed_) commas_.feed(piece);
  const char* p = piece.data();
  const std::size_t n = piece.size();
  std::size_t i = 0;
  while (i < n) {
    if (failed_) return false;
    const char c = p[i];
    if (!mark_done_) {
      // A mark only at the very start; bytes held while they match it are
      // read as text after all when the match breaks.
      ++i;
      if (c == kMark[mark_]) {
        if (++mark_ == 3) mark_done_ = true;
        continue;
      }
      mark_done_ = true;
      for (int k = 0; k < mark_ && !failed_; ++k) take(kMark[k]);
      if (failed_) return false;
      take(c);
      continue;
    }
    // The two long runs, taken whole: the rest of a line being skipped
    // (nothing in it counts, a carriage return included) and the bytes of
    // an item that still follow the form of a number.
    if (skipping_) {
      const void* end = std::memchr(p + i, '\n', n - i);
      cr_pending_ = false;
      if (end == nullptr) return true;
      i = static_cast<std::size_t>(static_cast<const char*>(end) - p);
    } else if (in_item_ && !bad_item_ && !cr_pending_) {
      std::size_t j = i;
      int state = number_state_;
      // A byte that ends an item (a blank, a comma, a line end, a carriage
      // return) continues no number either: the run stops there too.
      for (; j < n; ++j) {
        const int next = next_state(state, p[j]);
        if (next == kNoNumber) break;
        state = next;
      }
      if (j > i) {
        item_.append(p + i, j - i);
        number_state_ = state;
        i = j;
        continue;
      }
    }
    take(p[i]);
    ++i;
  }
  return !failed_;
}

bool SampleReader::finish() {
  commas_.finish();
  if (!mark_done_) {
    mark_done_ = true;
    for (int k = 0; k < mark_ && !failed_; ++k) take(kMark[k]);
  }
  if (failed_) return false;
  // A carriage return at the very end ends a line, as before a line end.
  if (cr_pending_) {
    cr_pending_ = false;
    handle(Kind::blank, '\r');
  }
  if (!failed_ && in_item_ && !skipping_) end_item();
  return !failed_;
}

void SampleReader::take(char c) {
  if (cr_pending_) {
    cr_pending_ = false;
    // A carriage return is a blank only where a line end follows it.
    handle(c == '\n' ? Kind::blank : Kind::other, '\r');
    if (failed_) return;
  }
  switch (c) {
    case '\r':
      cr_pending_ = true;
      return;
    case '\n':
      handle(Kind::line_end, c);
      return;
    case ' ':
    case '\t':
      handle(Kind::blank, c);
      return;
    case ',':
      handle(Kind::comma, c);
      return;
    default:
      handle(Kind::other, c);
      return;
  }
}

void SampleReader::handle(Kind kind, char c) {
  if (skipping_) {
    if (kind == Kind::line_end) {
      skipping_ = false;
      ++line_;
    }
    return;
  }
  if (in_item_) {
    if (kind == Kind::other) {
      if (bad_item_) {
        item_.push_back(c);
      } else {
        number_state_ = next_state(number_state_, c);
        item_.push_back(c);
        bad_item_ = number_state_ == kNoNumber;
      }
      // No later byte can make it a number: once its echo is complete, the
      // read ends here.
      if (bad_item_ && item_.size() > kShown) fail(std::move(item_), false);
      return;
    }
    end_item();
    if (failed_) return;
    // The byte that ended the sample's last item starts the skip.
    if (skipping_) {
      handle(kind, c);
      return;
    }
  }
  switch (kind) {
    case Kind::line_end:
      ++line_;
      return;
    case Kind::blank:
      return;
    case Kind::comma:
      if (comma_pending_) {
        fail("", false);
        return;
      }
      comma_pending_ = true;
      return;
    case Kind::other:
      in_item_ = true;
      item_.assign(1, c);
      number_state_ = next_state(kStart, c);
      bad_item_ = number_state_ == kNoNumber;
      return;
  }
}

void SampleReader::end_item() {
  in_item_ = false;
  std::optional<float> v;
  if (!bad_item_) v = parse_number<float>(item_);
  if (!v) {
    // The form of a number that the reader still refused: its value is
    // outside the 4-byte range.
    fail(std::move(item_), !bad_item_ && complete(number_state_));
    return;
  }
  value_[have_++] = *v;
  comma_pending_ = false;
  if (have_ == 3) {
    samples_.push_back({value_[0], value_[1], value_[2]});
    have_ = 0;
    comma_pending_ = true;
    skipping_ = true;
  }
}

void SampleReader::fail(std::string text, bool out_of_range) {
  failed_ = true;
  in_item_ = false;
  if (text.size() > kShown + 1) text.resize(kShown + 1);
  error_ = {line_, std::move(text), out_of_range};
}

bool read_samples(std::string_view text, std::vector<Sample>& samples, ReadError& error) {
  SampleReader reader(samples);
  if (reader.feed(text) && reader.finish()) return true;
  error = reader.error();
  return false;
}

std::string read_error_message(const ReadError& error) {
  std::string m = "read error on line " + std::to_string(error.line) + ": ";
  if (error.text.empty()) return m + "empty item between commas";
  m += '"';
  m += escape_text(std::string_view(error.text).substr(0, kShown));
  if (error.text.size() > kShown) m += "\xe2\x80\xa6";
  return m + (error.out_of_range ? "\" is outside the 4-byte float range" : "\" is not a number");
}

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

}  // namespace

void DecimalCommaWatch::feed(std::string_view piece) {
  // A line without both a comma and a blank or tab cannot be written with
  // decimal commas, so a line that ends in this piece and lacks either is
  // passed over whole: the watch costs next to nothing on input separated
  // by blanks alone or by commas alone.
  while (!piece.empty() && found_line_ == 0) {
    const std::size_t end = piece.find('\n');
    const std::string_view part = piece.substr(0, end);
    bool look = end == std::string_view::npos || any_comma_ || part.find(',') != std::string_view::npos;
    if (look && end != std::string_view::npos && !any_blank_ && part.find(' ') == std::string_view::npos &&
        part.find('\t') == std::string_view::npos)
      look = false;
    if (look) scan(part);
    if (end == std::string_view::npos) return;
    end_line();
    piece.remove_prefix(end + 1);
  }
}

void DecimalCommaWatch::scan(std::string_view part) {
  for (const char c : part) {
    if (start_.size() < kShown + 1) start_ += c;
    if (c == ' ' || c == '\t') {
      any_blank_ = true;
      if (p1_ != 0 && !is_separator(p1_)) after_item_ = true;
    } else {
      if (after_item_ && !is_separator(c)) blank_ = true;
      after_item_ = false;
      if (c == ',') any_comma_ = true;
      if (is_digit(c) && p1_ == ',' && is_digit(p2_)) comma_ = true;
    }
    p2_ = p1_;
    p1_ = c;
  }
}

void DecimalCommaWatch::finish() { end_line(); }

void DecimalCommaWatch::end_line() {
  if (found_line_ != 0) return;
  if (comma_ && blank_) {
    found_line_ = line_;
    found_start_ = start_;
  }
  ++line_;
  start_.clear();
  p1_ = p2_ = 0;
  comma_ = blank_ = after_item_ = any_comma_ = any_blank_ = false;
}

bool decimal_comma_line(std::string_view line) {
  DecimalCommaWatch w;
  w.feed(line);
  w.finish();
  return w.line() == 1;
}

bool read_all(int fd, std::string& text) {
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
}

bool read_samples_from(int fd, SampleReader& reader) {
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) {
      reader.finish();
      return true;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A descriptor the caller set non-blocking: wait for its data.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
        continue;
      }
      return false;
    }
    if (!reader.feed(std::string_view(buf, static_cast<std::size_t>(n)))) return true;
  }
}

}  // namespace zan::hartab
