// The path handling of Output::open_file.  Each input gets a fresh folder of
// the harness's own with one prepared kind of target in it (a regular file,
// a new name, a symbolic link, a chain of two, a dangling link, a hard link,
// a link to a folder, a link loop, a FIFO with a reader, a folder, a file in
// a 555 folder, the longest name and one too long); names are built from
// that fixed set, never taken from the input.  The input picks the kind,
// the text, whether the writer runs as an ordinary user, a file-size limit,
// a flush half-way, a reader that goes away, a discard instead of the
// commit, and, where this process may mount, a folder that is a small
// tmpfs of its own, full or without free inodes.  The property: every file of the folder is as it was unless close
// succeeded, and then the target holds exactly the new text; links stay
// links, hard links stay shared, and no temporary is left behind.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz/harness.hpp"
#include "library/base/output.hpp"

namespace {

namespace fs = std::filesystem;
using zan::fuzz::check;

constexpr uid_t kNobody = 65534;

enum Kind {
  regular,
  new_name,
  symlink_to_file,
  symlink_chain,
  dangling,
  hard_link,
  link_to_folder,
  link_loop,
  fifo,
  folder,
  locked_folder,
  longest_name,
  too_long_name,
  kinds
};

struct Seen {
  mode_t mode;
  uid_t uid;
  nlink_t nlink;
  std::string bytes;  // a file's contents or a link's text
  bool operator==(const Seen&) const = default;
};

// Everything in the folder (one level of subfolders), by relative name.
std::map<std::string, Seen> look(const std::string& dir, const std::string& prefix = "") {
  std::map<std::string, Seen> all;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir + prefix, ec)) {
    const std::string rel = prefix + e.path().filename().string();
    struct stat st {};
    if (lstat((dir + rel).c_str(), &st) != 0) continue;
    Seen s{st.st_mode, st.st_uid, st.st_nlink, {}};
    if (S_ISLNK(st.st_mode)) {
      s.bytes = fs::read_symlink(dir + rel, ec).string();
    } else if (S_ISREG(st.st_mode)) {
      s.bytes = zan::fuzz::file_text(dir + rel);
    } else if (S_ISDIR(st.st_mode) && prefix.empty()) {
      for (auto& [k, v] : look(dir, rel + "/")) all[k] = v;
    }
    all[rel] = s;
  }
  return all;
}

// Whether this process has a mount namespace of its own, where the
// harness may mount a tmpfs that nobody else sees.  Tried once, while the
// process has one thread.
bool may_mount() {
  static const bool ok = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return ok;
}

// The harness's own folder for one input, removed after it; a tmpfs of
// `kbytes` (and `inodes` inodes, when not 0) where that can be had.
struct Folder {
  std::string path;
  bool mounted = false;
  Folder(unsigned kbytes, unsigned inodes) {
    std::string t = (fs::temp_directory_path() / "zan_fuzz_output_XXXXXX").string();
    check(mkdtemp(t.data()) != nullptr, "no temporary folder");
    path = t + "/";
    if (kbytes > 0 && may_mount()) {
      std::string options = "size=" + std::to_string(kbytes) + "k,mode=0700";
      if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
      mounted = mount("none", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
  }
  ~Folder() {
    std::error_code ec;
    chmod((path + "locked").c_str(), 0755);
    if (mounted) umount2(path.c_str(), MNT_DETACH);
    fs::remove_all(path, ec);
  }
};

struct Prepared {
  std::string name;      // the name written, in the folder
  std::string target;    // the file whose bytes a commit sets ("" for none)
  std::string also;      // another name of that file (a hard link)
  int reader = -1;       // the FIFO's reading end
  bool writable = true;  // a commit must succeed when nothing fails
};

Prepared named(std::string name, std::string target, std::string also = {}) {
  Prepared p;
  p.name = std::move(name);
  p.target = std::move(target);
  p.also = std::move(also);
  return p;
}

Prepared prepare(Kind kind, const std::string& dir, const std::string& old, bool root) {
  auto file = [&](const std::string& name) { std::ofstream(dir + name, std::ios::binary) << old; };
  Prepared p;
  switch (kind) {
    case regular:
      file("model.out");
      p = named("model.out", "model.out");
      break;
    case new_name:
      p = named("model.out", "model.out");
      break;
    case symlink_to_file:
      file("real.out");
      check(symlink("real.out", (dir + "model.out").c_str()) == 0, "symlink");
      p = named("model.out", "real.out");
      break;
    case symlink_chain:
      file("real.out");
      check(symlink("real.out", (dir + "middle.out").c_str()) == 0, "symlink");
      check(symlink((dir + "middle.out").c_str(), (dir + "model.out").c_str()) == 0, "symlink");
      p = named("model.out", "real.out");
      break;
    case dangling:
      check(symlink("real.out", (dir + "model.out").c_str()) == 0, "symlink");
      p = named("model.out", "real.out");
      break;
    case hard_link:
      file("model.out");
      check(link((dir + "model.out").c_str(), (dir + "other.out").c_str()) == 0, "link");
      p = named("model.out", "model.out", "other.out");
      break;
    case link_to_folder:
      check(mkdir((dir + "sub").c_str(), 0755) == 0, "mkdir");
      check(symlink("sub", (dir + "model.out").c_str()) == 0, "symlink");
      p = named("model.out", "");
      p.writable = false;
      break;
    case link_loop:
      check(symlink("model.out", (dir + "model.out").c_str()) == 0, "symlink");
      p = named("model.out", "");
      p.writable = false;
      break;
    case fifo:
      check(mkfifo((dir + "pipe").c_str(), 0666) == 0, "mkfifo");
      p = named("pipe", "");
      // A reader before the writer opens it, so that nothing waits.
      p.reader = open((dir + "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      check(p.reader >= 0, "FIFO reader");
      break;
    case folder:
      check(mkdir((dir + "sub").c_str(), 0755) == 0, "mkdir");
      p = named("sub", "");
      p.writable = false;
      break;
    case locked_folder:
      check(mkdir((dir + "locked").c_str(), 0755) == 0, "mkdir");
      file("locked/model.out");
      chmod((dir + "locked/model.out").c_str(), 0666);
      if (root) (void)!chown((dir + "locked").c_str(), kNobody, kNobody);
      chmod((dir + "locked").c_str(), 0555);
      p = named("locked/model.out", "locked/model.out");
      break;
    case longest_name:
      p = named(std::string(255, 'L'), std::string(255, 'L'));
      file(p.name);
      break;
    case too_long_name:
      p = named(std::string(256, 'L'), "");
      p.writable = false;
      break;
    case kinds:
      break;
  }
  return p;
}

std::string drain(int fd) {
  std::string got;
  char buf[4096];
  for (ssize_t k; (k = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(k));
  return got;
}

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  zan::fuzz::Bytes in(data, size);
  const Kind kind = static_cast<Kind>(in.byte() % kinds);
  const std::uint8_t flags = in.byte();
  const unsigned limit_high = in.byte();
  const unsigned limit = 64u * (limit_high << 8 | in.byte());
  const unsigned repeat = 1 + in.byte() % 64;
  const bool root = geteuid() == 0;
  const bool as_nobody = (flags & 1) && root;
  const bool size_limit = flags & 2;
  const bool discard = flags & 4;
  const bool flush_half_way = flags & 8;
  const bool reader_leaves = flags & 16;
  const std::string old = flags & 32 ? "" : "the old text, which stays unless the commit succeeds\n";
  // A small tmpfs (4 to 64 KiB), and then no inode left on it.
  const bool small_tmpfs = flags & 64;
  const bool no_inodes = small_tmpfs && (flags & 128);
  const unsigned tmpfs_kbytes = small_tmpfs ? 4u * (1 + repeat % 16) : 0;

  std::string piece;
  while (in.left() > 0) piece += static_cast<char>(in.byte());
  std::string text;
  for (unsigned k = 0; k < repeat; ++k) text += piece;
  if (kind == fifo) text.resize(std::min<std::size_t>(text.size(), 32768));  // what the pipe holds

  const Folder dir(tmpfs_kbytes, no_inodes ? 64 : 0);
  // As an ordinary user the folder is open to all, so that temporaries can
  // be made in it but another user's files stay theirs.
  if (as_nobody) chmod(dir.path.c_str(), 0777);
  Prepared p = prepare(kind, dir.path, old, root);
  if (no_inodes && dir.mounted) {
    for (int i = 0; i < 100; ++i) {
      const int fd = open((dir.path + "fill." + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0) break;
      close(fd);
    }
  }
  const auto before = look(dir.path);

  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  if (size_limit) {
    rlimit lim = saved;
    lim.rlim_cur = std::min<rlim_t>(limit, saved.rlim_cur);
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  if (as_nobody) check(seteuid(kNobody) == 0, "seteuid");

  bool committed = false;
  bool opened = false;
  {
    zan::Output o(-1);
    opened = o.open_file(dir.path + p.name);
    if (opened) {
      if (reader_leaves && p.reader >= 0) {
        close(p.reader);
        p.reader = -1;
      }
      const std::size_t half = text.size() / 2;
      o.put(std::string_view(text).substr(0, half));
      if (flush_half_way) o.flush();
      o.put(std::string_view(text).substr(half));
      if (discard) {
        o.discard();
      } else {
        committed = o.close();
      }
    }
  }

  if (as_nobody) check(seteuid(0) == 0, "seteuid back");
  setrlimit(RLIMIT_FSIZE, &saved);

  const bool failure_chosen = size_limit || discard || as_nobody || reader_leaves || dir.mounted;
  if (!failure_chosen && p.writable) check(committed, "a write with nothing to fail failed");
  if (!opened) check(!p.writable || as_nobody || no_inodes, "a name that can be written was refused");

  if (kind == fifo && p.reader >= 0) {
    const std::string got = drain(p.reader);
    close(p.reader);
    if (committed) check(got == text, "the pipe's reader got other bytes");
  }
  // An ordinary user never replaces a file it may not write, whatever
  // link leads to it and however open its folder.
  if (as_nobody && committed && before.count(p.target)) {
    const Seen& was = before.at(p.target);
    check(was.uid == kNobody ? (was.mode & 0200) != 0 : (was.mode & 0002) != 0,
          "an ordinary user replaced a file it may not write");
  }
  auto want = before;
  if (committed && !p.target.empty()) {
    auto& t = want[p.target];
    if (!before.count(p.target)) {
      struct stat st {};
      check(lstat((dir.path + p.target).c_str(), &st) == 0, "the commit did not create the target");
      t = Seen{st.st_mode, st.st_uid, st.st_nlink, {}};
    }
    t.bytes = text;
    if (!p.also.empty()) want[p.also].bytes = text;
  }
  const auto after = look(dir.path);
  for (const auto& [name, seen] : after) {
    const auto it = want.find(name);
    check(it != want.end(), committed ? "a commit left a name behind" : "a failed write left a name behind");
    check(it->second == seen, committed ? "a commit changed what it should not, or not what it should"
                                        : "a failed or abandoned write changed a file");
  }
  check(after.size() == want.size(), "a name went missing");
  return 0;
}

}  // namespace

#ifdef ZAN_LIBFUZZER
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)may_mount();  // before the fuzzer starts any thread of its own
  return 0;
}
#endif

ZAN_FUZZ_TARGET(output_paths, one_input)
