/*
 * Prints the program-error report to standard output through the shared writer, then ends the
 * process through fatalerrorexit. The message comes last, broken into pieces by split_message, and
 * the program name is read from the general table, which the error banner of errmes uses too.
 */
#include "library/general/diag/internalerror.hpp"

#include <string>

#include "library/base/message.hpp"
#include "library/base/output.hpp"
#include "library/general/diag/unix_code.hpp"

namespace zan::diag {

CGeneral cgeneral;

std::string_view maintainer_name() { return ZAN_MAINTAINER_NAME; }
std::string_view maintainer_email() { return ZAN_MAINTAINER_EMAIL; }

void internalerror(std::string_view message) {
  Output& o = out();
  const std::string_view stars = " ***************************************************";
  o.end_line();  // ends a pending line, or is the first empty line
  o.end_line();
  o.line(stars);
  o.line(stars);
  o.line(" ****** PROGRAM ERROR DETECTED IN ZAN PROGRAM ******");
  o.line(stars);
  o.line(stars);
  o.end_line();
  o.end_line();
  o.line("    A routine check of this program's data has dis-");
  o.line(" covered an inconsistancy.  This problem cannot be the");
  o.line(" result of your actions.  Please report this problem,");
  o.line(" supplying the control file, sequence file, log file,");
  o.line(" any special geometry definition files, and the follow-");
  std::string who = " ing information to ";
  who += maintainer_name();
  // The parenthesis opened here is closed after the address on the next line.
  who += " (e-mail address ";
  o.line(who);
  std::string addr = " ";
  addr += maintainer_email();
  addr += ")";
  o.line(addr);
  o.end_line();
  o.end_line();
  std::string prog = " Program:  ";
  prog.append(cgeneral.progname.view());
  o.line(prog);
  bool first = true;
  for (std::string_view piece : split_message(message)) {
    // Both strings are 11 characters wide, so continuation pieces line up under the first.
    o.put(first ? " Message:  " : "           ");
    o.line(piece);
    first = false;
  }
  fatalerrorexit();
}

}  // namespace zan::diag
