// Reading the samples of the Fourier table tool from free-form text.
//
// A sample is three numbers separated by blanks, tabs, commas or line ends
// (a carriage return before a line end counts as a blank).  Each sample's
// read starts on a new line and may continue over following lines; the rest
// of the line where it ends is skipped, whatever it holds.  A final sample
// cut short by the end of the input is not counted.  An item that is not a
// number (a word, "5abc", an empty item between two commas, "nan", a value
// outside the 4-byte range) is a read error: one non-number would poison
// every coefficient.  A UTF-8 byte-order mark at the very start of the
// input is skipped.
//
// The text is read as it arrives, piece by piece: what was read or skipped
// is not kept, and a byte that cannot continue a number (a letter in
// "5abc", the zero bytes of a binary file) ends the read with that line's
// error once the item's echo is complete, without waiting for the rest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hartab/fourier.hpp"

namespace zan::hartab {

struct ReadError {
  std::int64_t line = 0;  // 1-based line of the offending item
  // The item as it stands ("" for an empty item), at most its first 41
  // bytes: enough to show 40 and to tell that there were more.
  std::string text;
  // The item has the form of a number, but its value lies outside the
  // 4-byte float range ("1e39").
  bool out_of_range = false;
};

// Watches the text, piece by piece as the sample reader gets it, for the
// first line that looks written with decimal commas (decimal_comma_line):
// such a line reads as other numbers than its writer meant, so it gets a
// warning, though it is read as every line is.
class DecimalCommaWatch {
 public:
  void feed(std::string_view piece);
  // The end of the input, which ends its last line.
  void finish();
  // The first such line (1-based), 0 while none was found, and its first
  // 41 bytes (enough to show 40 and to tell that there were more).
  std::int64_t line() const { return found_line_; }
  const std::string& start() const { return found_start_; }

 private:
  void scan(std::string_view part);
  void end_line();

  std::int64_t line_ = 1;
  std::string start_;          // the current line's first 41 bytes
  char p1_ = 0, p2_ = 0;       // the two bytes before, 0 at a line's start
  bool comma_ = false;         // a comma between two digits
  bool blank_ = false;         // a blank or tab between two items
  bool after_item_ = false;    // in a run of blanks that follows an item
  bool any_comma_ = false;     // the line so far holds a comma at all
  bool any_blank_ = false;     // and a blank or tab at all
  std::int64_t found_line_ = 0;
  std::string found_start_;
};

// The reader of the samples as pieces of the text arrive.  The pieces may
// be cut anywhere (inside an item, between a carriage return and its line
// end, inside the byte-order mark); the samples are those of the whole
// text, the same whatever the cuts.  Memory holds the samples and the item
// being read, nothing of the text before it.
class SampleReader {
 public:
  // Samples are appended to `samples`, which must outlive the reader.
  explicit SampleReader(std::vector<Sample>& samples) : samples_(samples) {}

  // Reads the next piece.  False once a read error was found (see error);
  // pieces after it are not looked at.
  bool feed(std::string_view piece);
  // The end of the input: the item it cuts off is read (a sample cut short
  // is not counted).  False on a read error.
  bool finish();

  bool failed() const { return failed_; }
  const ReadError& error() const { return error_; }
  // The line being read (1-based) and the bytes of the item being read,
  // for a report made in the middle.
  std::int64_t line() const { return line_; }
  std::size_t item_bytes() const { return in_item_ ? item_.size() : 0; }
  // The first line written with decimal commas, if any (see above).
  const DecimalCommaWatch& commas() const { return commas_; }

 private:
  enum class Kind { line_end, blank, comma, other };
  void take(char c);
  void handle(Kind kind, char c);
  void end_item();
  void fail(std::string text, bool out_of_range);

  std::vector<Sample>& samples_;
  ReadError error_;
  bool failed_ = false;
  std::int64_t line_ = 1;
  int mark_ = 0;             // bytes of the byte-order mark matched so far
  bool mark_done_ = false;   // past the place where a mark may stand
  bool cr_pending_ = false;  // a carriage return whose next byte decides it
  bool skipping_ = false;    // the rest of a line where a sample ended
  bool in_item_ = false;
  bool bad_item_ = false;  // the item can no longer become a number
  int number_state_ = 0;   // how far the item follows the form of a number
  std::string item_;
  float value_[3] = {};
  int have_ = 0;               // items of the current sample
  bool comma_pending_ = true;  // a comma now would follow an empty item
  DecimalCommaWatch commas_;
};

// Whether some number the sample reader takes begins with `prefix` (the
// form alone: "1e" does, "5a" and "." followed by "e" do not), the test
// by which a read ends early.
bool may_begin_number(std::string_view prefix);
// Whether `item` has the whole form of a number the sample reader takes,
// whatever its size ("1e39" does, "1e" and "5a" do not).
bool has_number_form(std::string_view item);

// Appends the samples of `text` (the whole input) to `samples`.  Returns
// false and fills `error` at the first item that is not a number.
bool read_samples(std::string_view text, std::vector<Sample>& samples, ReadError& error);

// "read error on line N: ..." for the report.  The item is echoed as at
// most its first 40 bytes, then "…" when it is longer, and every byte
// outside printable ASCII shows as \xHH (a carriage return as \r), so
// that a huge, binary or invisible item is still seen for what it is; a
// number out of range is said to be so ("... is outside the 4-byte float
// range").
std::string read_error_message(const ReadError& error);

// Whether one line of input (without its line end) looks written with
// decimal commas: a comma directly between two digits, and a blank or tab
// between two items as well ("10 20 1,5", which reads as 10, 20, 1 and
// skips ",5").  Lines separated by commas alone ("10,20,1.5") or by commas
// and blanks ("10, 20, 1.5") do not.
bool decimal_comma_line(std::string_view line);

// Feeds the whole of file descriptor fd to `reader`, stopping at the first
// read error, and finishes it at the end of the input.  A descriptor set
// non-blocking is waited on (poll) rather than refused.  False on a read
// failure (errno tells why).
bool read_samples_from(int fd, SampleReader& reader);

// Reads the whole of file descriptor fd (a part of a split run, which the
// join takes whole).  False on a read failure (errno tells why).
bool read_all(int fd, std::string& text);

}  // namespace zan::hartab
