#include "library/base/process.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "library/base/output.hpp"

namespace zan {

int settle_exit_status(int status) {
  // An exit before a file's commit leaves the old file as it was.
  discard_uncommitted_files();
  bool ok = flush_all_outputs();
  std::fflush(nullptr);
  if (!ok) {
    int e = out().error_number();
    std::string msg = "error: standard output could not be written";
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
  ::_exit(settle_exit_status(status));
}

void* obtain_memory(std::size_t bytes, int status_on_failure) {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) {
    err_line("error: could not obtain " + std::to_string(bytes) + " bytes of memory");
    terminate_process(status_on_failure);
  }
  return p;
}

void release_memory(void* p) noexcept { std::free(p); }

}  // namespace zan
