// Running code whose job is to end the process: a callable in a forked
// child, or the built hartab program, with standard input fed and standard
// output and standard error captured as bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zan::test {

struct ChildResult {
  int status = -1;  // exit status; 128 + signal number when killed
  bool signaled = false;
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
};

// Runs f in a child process.  Everything is flushed before the fork; the
// child's standard streams are pipes; when f returns, the child ends through
// the normal process exit with status 0.  The child never runs the leak
// checker.  The child holds only the calling thread, so call it when no
// other thread is inside a call that may hold a lock (a parallel_for or
// Team still running, a thread the test started itself): the child would
// inherit that lock held for ever.  The workers of the process-wide pool
// may be alive: between calls they sleep holding nothing, and a forked
// child starts with an empty pool of its own, so f may use the pool too.
ChildResult run_in_child(const std::function<void()>& f, std::string_view input = {});

// Runs the built hartab program with the given arguments (not counting its
// name), feeding `input`; `env` entries "NAME=value" are added to the
// environment (OMP_NUM_THREADS, say).
ChildResult run_hartab(const std::vector<std::string>& args, std::string_view input = {},
                       const std::vector<std::string>& env = {});
// The same for any program, by its path (a built tool or a script).
ChildResult run_program(const std::string& prog, const std::vector<std::string>& args,
                        std::string_view input = {}, const std::vector<std::string>& env = {});

// The same under an address-space limit of `kbytes` KiB (RLIMIT_AS) and on
// one thread (OMP_NUM_THREADS=1): where a limit on the process's memory
// shows.  AddressSanitizer cannot run under such a limit.
ChildResult run_program_limited(const std::string& prog, std::uint64_t kbytes,
                                const std::vector<std::string>& args, std::string_view input = {});

// Runs prog with a pseudo-terminal's far end as the descriptors in
// `on_terminal` (0, 1, 2); `typed` is what the user types there, and the
// bytes the terminal shows come back as the result's `out` after the
// program's own standard output (the child's pipe unless on the terminal,
// or /dev/null with `discard_output`).  The status is the program's; 90
// when the machine has no pseudo-terminals.
ChildResult run_with_terminal(const std::string& prog, const std::vector<std::string>& args,
                              const std::vector<int>& on_terminal, std::string_view typed,
                              std::string_view input = {}, bool discard_output = false);

// What a program shows on a terminal: its standard error is a
// pseudo-terminal, whose bytes come back as the result's `out` (its standard
// output goes to /dev/null); status 90 when the machine has no
// pseudo-terminals.
ChildResult run_program_on_terminal(const std::string& prog, const std::vector<std::string>& args,
                                    std::string_view input = {});

// Inside a child (run_in_child): replaces it by `prog` with `args`; the
// child ends with status 99 when the program cannot start.
[[noreturn]] void exec_program(const std::string& prog, const std::vector<std::string>& args);

// Inside a child: standard output onto /dev/full, where every write fails
// with ENOSPC, or onto a pipe whose reading end is closed (EPIPE).
void stdout_to_full_device();
void stdout_to_closed_pipe();

// A file shipped in the source tree, by its path from the root.
std::string source_path(std::string_view relative);

}  // namespace zan::test
