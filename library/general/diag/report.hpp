// Reports to the user: the fatal error banner for bad user data, warnings,
// and the capacity report for a full table.  All write through the one
// standard-output writer.
#pragma once

#include <string_view>

namespace zan::diag {

// Error banner with the program name and the wrapped message; status 1.
[[noreturn]] void errmes(std::string_view message);

// The wrapped message under a "WARNING:" head; the caller goes on.
void warning(std::string_view message);

// One of the fixed capacities is exhausted: names the data (description) and
// the constant a rebuild must raise (capacity); status 1.  Note the order.
[[noreturn]] void allocationerror(std::string_view capacity, std::string_view description);

}  // namespace zan::diag
