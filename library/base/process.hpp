// Ending the process and obtaining memory.  Every end of the process goes
// through `terminate_process`, which flushes all outputs first; when
// standard output could not be written (disk full, closed pipe) it says so on
// standard error, and a run that would have ended with status 0 ends with 1,
// so a lost output never looks like success.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

namespace zan {

[[noreturn]] void terminate_process(int status);

// What a report that ends the process does instead of ending it, once the
// outputs are settled: a fuzzing harness installs a hook that throws, so an
// intended report is an ordinary outcome of an input and only real faults
// stop the run.  The hook receives the settled status and must not return.
// Programs never install one.
using TerminateHook = void (*)(int status);
void set_terminate_hook(TerminateHook hook);
// A hook that takes over the report too, for a caller that lives on after
// the failure (the Python module turns it into an exception): a report
// that would go to standard error (memory that could not be obtained) is
// handed to it instead, with the status, and nothing is written or
// settled; a bare terminate_process hands it the settled status and "".
// It must not return.  Installing either hook removes the other; nullptr
// removes both.
using ReportHook = void (*)(int status, const std::string& report);
void set_terminate_hook(ReportHook hook);
void set_terminate_hook(std::nullptr_t);

// Writes `report` as a line on standard error and ends with `status`, or
// hands both to a report hook.
[[noreturn]] void report_and_terminate(const std::string& report, int status);

// The name a program gives itself once at start ("hartab"); the base's own
// messages (a failed standard output, memory that could not be obtained)
// start with it and a colon, or with "error:" while none is set.
void set_program_name(std::string_view name);
// "name: " or "error: ".
std::string message_prefix();

// The status a run that asked for `status` really ends with, after the
// flush: 1 instead of 0 when an output failed.  Writes the message.
int settle_exit_status(int status);

// Storage for `bytes` bytes, or the end of the process with a message on
// standard error naming the bytes wanted and the given status.
void* obtain_memory(std::size_t bytes, int status_on_failure = 1);
void release_memory(void* p) noexcept;

// An array of `count` values of T (not initialised) with the same rule.
template <class T>
T* obtain_array(std::size_t count, int status_on_failure = 1) {
  if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
    return static_cast<T*>(obtain_memory(static_cast<std::size_t>(-1), status_on_failure));
  }
  return static_cast<T*>(obtain_memory(count * sizeof(T), status_on_failure));
}

}  // namespace zan
