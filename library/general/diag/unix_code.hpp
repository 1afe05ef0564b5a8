// The process exits and the CPU timer: the library's only contact with the
// operating system's process services.
#pragma once

#include <cstdint>

namespace zan::diag {

// Flush every output and end the process: status 1 for every abnormal end,
// 0 for the normal one (1 as well when standard output could not be
// written).  Neither adds a line end.
[[noreturn]] void fatalerrorexit();
[[noreturn]] void normalexit();

// The process's CPU time, user and system, in hundredths of a second.  The
// argument has no effect.
std::int32_t itime(std::int32_t dummy = 0);

}  // namespace zan::diag
