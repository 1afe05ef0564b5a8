// Showing text that comes from outside the program (the caller's arguments,
// the environment, an input file, a model name) inside a report.  A raw
// control byte could move the cursor, clear the line or hide the rest of
// the message on a terminal, so every such text goes through this one
// escaper; the fixed words of reports and the records of files do not.
#pragma once

#include <string>
#include <string_view>

namespace zan {

// `text` with every byte outside printable ASCII shown as \xHH (lower-case
// hex) and a carriage return as \r; printable bytes, the backslash
// included, stand as they are.
std::string escape_text(std::string_view text);

}  // namespace zan
