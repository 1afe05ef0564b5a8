/*
 * Ends the process through terminate_process with the fitting status, and turns the user and
 * system times of getrusage into one count.
 */
#include "library/general/diag/unix_code.hpp"

#include <sys/resource.h>

#include "library/base/process.hpp"

namespace zan::diag {

void fatalerrorexit() { terminate_process(1); }

void normalexit() { terminate_process(0); }

std::int32_t itime(std::int32_t) {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  double total = static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_stime.tv_sec) +
                 (static_cast<double>(ru.ru_utime.tv_usec) + static_cast<double>(ru.ru_stime.tv_usec)) * 1e-6;
  float seconds = static_cast<float>(total);
  // The cast drops the fraction: 1.239 seconds give 123.
  return static_cast<std::int32_t>(seconds * 100.0f);
}

}  // namespace zan::diag
