#include "library/base/process.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "library/base/output.hpp"

namespace zan {

namespace {

TerminateHook terminate_hook = nullptr;
ReportHook report_hook = nullptr;
// Fixed storage: the prefix is needed on the paths that report a failed
// allocation.
char program_name[64] = {};

}  // namespace

void set_terminate_hook(TerminateHook hook) {
  report_hook = nullptr;
  terminate_hook = hook;
}

void set_terminate_hook(ReportHook hook) {
  terminate_hook = nullptr;
  report_hook = hook;
}

void set_terminate_hook(std::nullptr_t) {
  terminate_hook = nullptr;
  report_hook = nullptr;
}

void set_program_name(std::string_view name) {
  std::size_t n = std::min(name.size(), sizeof program_name - 1);
  std::memcpy(program_name, name.data(), n);
  program_name[n] = '\0';
}

std::string message_prefix() {
  if (program_name[0] == '\0') return "error: ";
  return std::string(program_name) + ": ";
}

int settle_exit_status(int status) {
  // An exit before a file's commit leaves the old file as it was.
  discard_uncommitted_files();
  bool ok = flush_all_outputs();
  std::fflush(nullptr);
  if (!ok) {
    int e = out().error_number();
    std::string msg = message_prefix() + "standard output could not be written";
    if (e != 0) {
      msg += ": ";
      msg += std::strerror(e);
    }
    err_line(msg);
    if (status == 0) status = 1;
  }
  return status;
}

void terminate_process(int status) {
  // _exit: nothing on this path may run destructors or handlers that could
  // fail or write again once the outputs are settled.
  status = settle_exit_status(status);
  if (report_hook != nullptr) report_hook(status, std::string());
  if (terminate_hook != nullptr) terminate_hook(status);
  ::_exit(status);
}

void report_and_terminate(const std::string& report, int status) {
  if (report_hook != nullptr) report_hook(status, report);
  err_line(report);
  terminate_process(status);
}

void* obtain_memory(std::size_t bytes, int status_on_failure) {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) {
    report_and_terminate(message_prefix() + "could not obtain " + std::to_string(bytes) + " bytes of memory",
                         status_on_failure);
  }
  return p;
}

void release_memory(void* p) noexcept { std::free(p); }

}  // namespace zan
