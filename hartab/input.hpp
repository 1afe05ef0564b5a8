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
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hartab/fourier.hpp"

namespace zan::hartab {

struct ReadError {
  std::int64_t line = 0;  // 1-based line of the offending item
  std::string text;       // the item as it stands ("" for an empty item)
};

// Appends the samples of `text` (the whole input) to `samples`.  Returns
// false and fills `error` at the first item that is not a number.
bool read_samples(std::string_view text, std::vector<Sample>& samples, ReadError& error);

// "read error on line N: ..." for the report.  The item is echoed as at
// most its first 40 bytes, then "…" when it is longer, and every byte
// outside printable ASCII shows as \xHH (a carriage return as \r), so
// that a huge, binary or invisible item is still seen for what it is.
std::string read_error_message(const ReadError& error);

// Whether one line of input (without its line end) looks written with
// decimal commas: a comma directly between two digits, and a blank or tab
// between two items as well ("10 20 1,5", which reads as 10, 20, 1 and
// skips ",5").  Lines separated by commas alone ("10,20,1.5") or by commas
// and blanks ("10, 20, 1.5") do not.
bool decimal_comma_line(std::string_view line);

// Reads the whole of file descriptor fd.  False on a read failure (errno
// tells why).
bool read_all(int fd, std::string& text);

}  // namespace zan::hartab
