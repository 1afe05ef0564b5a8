/*
 * Runs a callable or a program in a child process whose standard streams are pipes, and returns
 * its output and status. run_in_child() forks and calls a function, while run_program() spawns an
 * executable; both then close the child's pipe ends, let pump() move the data until the outputs
 * end, and only after that reap the child and decode its status. The memory-limited and terminal
 * variants are callables given to run_in_child() that go on to exec_program(). Both starters set
 * SIGPIPE to ignored in the calling process and leave it so.
 */
#include "tests/support/child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "library/base/output.hpp"
#include "library/base/process.hpp"

extern char** environ;

namespace zan::test {

namespace {

// In each pair [0] is the reading end and [1] the writing end, so the child uses in[0], out[1] and
// err[1] and the parent the other three.
struct Pipes {
  int in[2], out[2], err[2];
};

Pipes make_pipes() {
  Pipes p{};
  if (pipe(p.in) != 0 || pipe(p.out) != 0 || pipe(p.err) != 0) throw std::runtime_error("pipe failed");
  return p;
}

// Feeds the input and drains both outputs at once, so that neither side
// blocks on a full pipe.
void pump(int in_fd, int out_fd, int err_fd, std::string_view input, ChildResult& r) {
  std::size_t sent = 0;
  // With nothing to send, closing at once gives the child end of file on its input.
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  int open_outputs = 2;
  char buf[1 << 16];
  // An output ends only when every process holding its writing end has closed it, including any
  // the child started itself.
  while (open_outputs > 0 || in_fd >= 0) {
    pollfd fds[3];
    int nf = 0;
    if (out_fd >= 0) fds[nf++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[nf++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[nf++] = {in_fd, POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(nf), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < nf; ++i) {
      // poll also reports hang-ups and errors that were not asked for. They are handled by trying
      // the read or write, whose result then ends that descriptor.
      if (fds[i].revents == 0) continue;
      int fd = fds[i].fd;
      if (fd == in_fd) {
        ssize_t w = write(fd, input.data() + sent, input.size() - sent);
        if (w > 0) sent += static_cast<std::size_t>(w);
        // A failed write, such as EPIPE after the child closed its input, ends the feeding but not
        // the reading of the outputs.
        if (w < 0 || sent == input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        (fd == out_fd ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      } else {
        close(fd);
        if (fd == out_fd)
          out_fd = -1;
        else
          err_fd = -1;
        --open_outputs;
      }
    }
  }
}

void decode_status(int wstatus, ChildResult& r) {
  if (WIFEXITED(wstatus)) {
    r.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    r.signaled = true;
    // This is the shell's convention: SIGKILL, number 9, gives 137. A program may also exit with
    // 137 by itself; signaled tells the two apart.
    r.status = 128 + WTERMSIG(wstatus);
  }
}

}  // namespace

ChildResult run_in_child(const std::function<void()>& f, std::string_view input) {
  // fork copies unwritten buffers, so text still pending here would be written a second time by
  // the child and land in its captured output.
  zan::out().flush();
  std::fflush(nullptr);
  Pipes p = make_pipes();
  // A child that dies on a closed input pipe would hide its real status.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(p.in[0], 0);
    dup2(p.out[1], 1);
    dup2(p.err[1], 2);
    // The child must drop its copy of in[1] above all: while it held that writing end, its own
    // standard input would never reach end of file.
    for (int fd : {p.in[0], p.in[1], p.out[0], p.out[1], p.err[0], p.err[1]}) close(fd);
    f();
    zan::terminate_process(0);
  }
  // If the parent kept out[1] or err[1] open, pump() would wait for an end of file that cannot
  // come.
  close(p.in[0]);
  close(p.out[1]);
  close(p.err[1]);
  ChildResult r;
  pump(p.in[1], p.out[0], p.err[0], input, r);
  int ws = 0;
  while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
  }
  decode_status(ws, r);
  return r;
}

ChildResult run_hartab(const std::vector<std::string>& args, std::string_view input,
                       const std::vector<std::string>& env) {
  return run_program(ZAN_HARTAB_PATH, args, input, env);
}

ChildResult run_program(const std::string& prog, const std::vector<std::string>& args, std::string_view input,
                        const std::vector<std::string>& env) {
  zan::out().flush();
  std::fflush(nullptr);
  Pipes p = make_pipes();
  // An ignored signal stays ignored in the spawned program, so its writes to a closed pipe fail
  // with EPIPE instead of killing it.
  signal(SIGPIPE, SIG_IGN);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The actions run in the child in the order they are added, so the copies onto 0, 1 and 2 must
  // come before the closes.
  posix_spawn_file_actions_adddup2(&fa, p.in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, p.out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, p.err[1], 2);
  for (int fd : {p.in[0], p.in[1], p.out[0], p.out[1], p.err[0], p.err[1]})
    posix_spawn_file_actions_addclose(&fa, fd);
  std::vector<std::string> argv_s{prog};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argv_s, which must not change until the spawn call is done.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The given entries first: where a name is also inherited, they win.
  std::vector<std::string> env_s(env.begin(), env.end());
  for (char** e = environ; *e; ++e) env_s.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // posix_spawn returns the error number itself.
  if (rc != 0) throw std::runtime_error("could not start " + prog);
  close(p.in[0]);
  close(p.out[1]);
  close(p.err[1]);
  ChildResult r;
  pump(p.in[1], p.out[0], p.err[0], input, r);
  int ws = 0;
  while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
  }
  decode_status(ws, r);
  return r;
}

ChildResult run_program_limited(const std::string& prog, std::uint64_t kbytes,
                                const std::vector<std::string>& args, std::string_view input) {
  return run_in_child(
      [&] {
        // Soft and hard limits are equal, so an ordinary program cannot raise its limit again.
        // Both this and the variable below are set in the child, survive the exec and leave the
        // test process as it was.
        rlimit rl{kbytes * 1024, kbytes * 1024};
        setrlimit(RLIMIT_AS, &rl);
        setenv("OMP_NUM_THREADS", "1", 1);
        exec_program(prog, args);
      },
      input);
}

ChildResult run_with_terminal(const std::string& prog, const std::vector<std::string>& args,
                              const std::vector<int>& on_terminal, std::string_view typed,
                              std::string_view input, bool discard_output) {
  return run_in_child(
      [&] {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of this process.
        int m = posix_openpt(O_RDWR | O_NOCTTY);
        if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) _exit(90);
        int s = open(ptsname(m), O_RDWR | O_NOCTTY);
        if (s < 0) _exit(90);
        zan::out().flush();
        // Makes a grandchild for the program, while this process stays behind to type, wait and
        // pass on what the terminal showed.
        pid_t pid = fork();
        if (pid == 0) {
          if (discard_output) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
          }
          // Comes after the redirection to /dev/null, so a 1 in on_terminal wins over
          // discard_output.
          for (int fd : on_terminal) dup2(s, fd);
          exec_program(prog, args);
        }
        // By default a terminal echoes what is typed and shows each newline as CR LF, so both can
        // appear in the captured bytes.
        if (!typed.empty() && write(m, typed.data(), typed.size()) < 0) _exit(91);
        int ws = 0;
        waitpid(pid, &ws, 0);
        // While s is open, a read on an empty m would block. Once the last far end is closed the
        // read fails, on Linux with EIO, and the loop below ends.
        close(s);
        char buf[4096];
        ssize_t n;
        while ((n = read(m, buf, sizeof buf)) > 0)
          zan::out().put(std::string_view(buf, static_cast<std::size_t>(n)));
        zan::out().flush();
        // _exit skips the flushing of a normal exit, hence the explicit flush before it.
        _exit(WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws));
      },
      input);
}

ChildResult run_program_on_terminal(const std::string& prog, const std::vector<std::string>& args,
                                    std::string_view input) {
  return run_with_terminal(prog, args, {2}, {}, input, true);
}

void exec_program(const std::string& prog, const std::vector<std::string>& args) {
  std::vector<std::string> a{prog};
  a.insert(a.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& x : a) argv.push_back(x.data());
  argv.push_back(nullptr);
  // execv does not search PATH, so prog must be a path, and it returns only on failure.
  execv(prog.c_str(), argv.data());
  _exit(99);
}

void stdout_to_full_device() {
  int fd = open("/dev/full", O_WRONLY);
  dup2(fd, 1);
  close(fd);
}

void stdout_to_closed_pipe() {
  int p[2];
  if (pipe(p) != 0) _exit(98);
  // With no reader left, writes fail with EPIPE, provided SIGPIPE is ignored, as it is in a child
  // of run_in_child().
  close(p[0]);
  dup2(p[1], 1);
  close(p[1]);
}

std::string source_path(std::string_view relative) {
  std::string s = ZAN_SOURCE_DIR;
  s += '/';
  s += relative;
  return s;
}

}  // namespace zan::test
