#include "library/general/diag/report.hpp"

#include <string>

#include "library/base/format.hpp"
#include "library/base/message.hpp"
#include "library/base/output.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/unix_code.hpp"

namespace zan::diag {

namespace {

// Length of the first piece of an error message: the whole message when it
// fits after the banner's indent, else up to its last blank at or before
// position 56.  A message with no such blank is cut after position 56 so
// that no part of it is lost.
std::size_t first_piece_length(std::string_view m) {
  constexpr std::size_t kFirst = 56;
  if (m.size() <= kFirst) return m.size();
  for (std::size_t a = kFirst; a > 0; --a) {
    if (m[a - 1] == ' ') return a;
  }
  return kFirst;
}

void indented(Output& o, std::size_t blanks, std::string_view piece) {
  o.put(std::string(blanks, ' '));
  o.line(piece);
}

}  // namespace

void errmes(std::string_view message) {
  Output& o = out();
  // The first line end also ends a line left open by the caller.
  o.end_line();
  o.end_line();
  std::string banner = " ************** Error encountered in program ";
  put_a(banner, cgeneral.progname.view(), 20);
  banner += "**************";
  o.line(banner);

  const std::size_t a = first_piece_length(message);
  o.end_line();
  o.end_line();
  indented(o, 15, message.substr(0, a));
  for (std::string_view piece : split_message(message, a)) indented(o, 10, piece);

  o.end_line();
  o.end_line();
  o.end_line();
  fatalerrorexit();
}

void warning(std::string_view message) {
  Output& o = out();
  bool first = true;
  for (std::string_view piece : split_message(message)) {
    if (first) {
      o.end_line();
      o.put("     WARNING:  ");
      o.line(piece);
      first = false;
    } else {
      indented(o, 15, piece);
    }
  }
  o.line(" ");
}

void allocationerror(std::string_view capacity, std::string_view description) {
  Output& o = out();
  o.end_line();
  o.end_line();
  o.line(" You have exceeded the array bounds for the data type");
  // Names and descriptions are written whole, whatever their length.
  std::string s = " ";
  s += description;
  s += ".  You must increase the ";
  o.line(s);
  s = " parameter ";
  s += capacity;
  s += " and recompile the affected programs.";
  o.line(s);
  fatalerrorexit();
}

}  // namespace zan::diag
