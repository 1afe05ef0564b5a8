// The report of an impossible internal state, and the general table that
// holds the program's name for every banner.
#pragma once

#include <string_view>

#include "library/base/fixed_text.hpp"

namespace zan::diag {

struct CGeneral {
  // Set by the library start-up; until then 20 zero characters.
  FixedText<20> progname = FixedText<20>::zeros();
};
extern CGeneral cgeneral;

// The maintainer named in the report, as configured for this build.
std::string_view maintainer_name();
std::string_view maintainer_email();

// Writes the program-error banner, the program name and the wrapped message
// to standard output and ends the process with status 1.
[[noreturn]] void internalerror(std::string_view message);

}  // namespace zan::diag
