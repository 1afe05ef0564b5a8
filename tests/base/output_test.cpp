#include "library/base/output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "library/base/fixed_text.hpp"
#include "library/base/process.hpp"
#include "tests/support/child.hpp"
#include "tests/support/files.hpp"

// The mode each file had when fchmod was asked to change it: what a
// temporary was created with, before it took the old file's mode.
static std::vector<mode_t> modes_before_fchmod;

extern "C" int fchmod(int fd, mode_t mode) noexcept {
  struct stat st {};
  if (::fstat(fd, &st) == 0) modes_before_fchmod.push_back(st.st_mode & 07777);
  return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}

// Failures the file system rarely gives on demand, given by these when set:
// the errno the next calls fail with (0: none).
static int fsync_fails = 0, fallocate_fails = 0, rename_fails = 0;

extern "C" int fsync(int fd) {
  if (fsync_fails != 0) {
    errno = fsync_fails;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fallocate(int fd, int mode, off_t at, off_t n) {
  if (fallocate_fails != 0) {
    errno = fallocate_fails;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fallocate, fd, mode, at, n));
}

extern "C" int rename(const char* from, const char* to) noexcept {
  if (rename_fails != 0) {
    errno = rename_fails;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

namespace {

TEST(FixedText, BlankFilledCutAndCompared) {
  zan::FixedText<4> hoh("HOH");
  EXPECT_EQ(hoh.view(), "HOH ");
  EXPECT_EQ(hoh.trimmed(), "HOH");
  EXPECT_TRUE(hoh == "HOH ");
  EXPECT_TRUE(hoh == "HOH");
  EXPECT_FALSE(hoh == " HOH");
  EXPECT_EQ(zan::FixedText<4>("ABCDEF").view(), "ABCD");
  EXPECT_TRUE(zan::FixedText<4>("ABCDEF") == "ABCDXY");  // cut as when stored
  auto z = zan::FixedText<20>::zeros();
  EXPECT_EQ(z.view(), std::string(20, '\0'));
  EXPECT_FALSE(z.blank());
  EXPECT_TRUE(zan::blank_equal("a  ", "a"));
  EXPECT_FALSE(zan::blank_equal("", "a"));
}

TEST(Output, KnowsWhetherItsLineIsOpen) {
  auto r = zan::test::run_in_child([] {
    zan::Output& o = zan::out();
    if (o.line_open()) zan::terminate_process(2);  // a child's EXPECT would not reach the parent
    o.put("{1,2}");
    if (!o.line_open()) zan::terminate_process(3);
    o.finish_line();
    if (o.line_open()) zan::terminate_process(4);
    o.finish_line();  // nothing open: writes nothing
    o.line("x");
    o.end_line();
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "{1,2}\nx\n\n");
}

TEST(Output, StandardErrorLineComesAfterPendingOutput) {
  auto r = zan::test::run_in_child([] {
    zan::out().put("partial");
    zan::err_line("problem");
  });
  EXPECT_EQ(r.out, "partial");
  EXPECT_EQ(r.err, "problem\n");
  // On one pipe, as a terminal or "2>&1" shows them: in the order written.
  auto one = zan::test::run_in_child([] {
    dup2(2, 1);
    zan::out().put("partial");
    zan::err_line(" problem");
    zan::out().line("after");
  });
  EXPECT_EQ(one.out, "");
  EXPECT_EQ(one.err, "partial problem\nafter\n");
}

TEST(Output, FilesOpenedByName) {
  std::string path = ::testing::TempDir() + "zan_output_test.txt";
  {
    zan::Output f(-1);
    ASSERT_TRUE(f.open_file(path));
    f.line("first");
    f.put("second");
    ASSERT_TRUE(f.close());
  }
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "first\nsecond");
  std::remove(path.c_str());
  zan::Output g(-1);
  EXPECT_FALSE(g.open_file("/nonexistent-dir/x"));
}

// ---- Files replaced on commit ----

using zan::test::file_bytes;
using zan::test::folder_names;
using zan::test::write_file_bytes;

struct StatOf {
  struct stat st {};
  explicit StatOf(const std::string& p, bool follow = true) {
    if ((follow ? stat(p.c_str(), &st) : lstat(p.c_str(), &st)) != 0) st = {};
  }
};

// A fresh folder for each test, removed with its files afterwards.
class Replace : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = zan::test::make_temp_folder("zan_replace");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    chmod(dir.c_str(), 0755);
    for (const auto& n : folder_names(dir)) unlink((dir + n).c_str());
    rmdir(dir.c_str());
  }
  // Writes text to name through an Output; the result of the commit.
  static bool write_file(const std::string& name, const std::string& text, int* err = nullptr) {
    zan::Output f(-1);
    if (!f.open_file(name)) {
      if (err) *err = f.error_number();
      return false;
    }
    f.put(text);
    bool ok = f.close();
    if (err) *err = f.error_number();
    return ok;
  }
  std::string dir;
};

TEST_F(Replace, NewNameAndRegularFileGoThroughATemporary) {
  const mode_t old_mask = umask(022);
  const std::string a = dir + "a.txt";
  ASSERT_TRUE(write_file(a + "   ", "new\n"));  // trailing blanks are no part of the name
  EXPECT_EQ(file_bytes(a), "new\n");
  EXPECT_EQ(StatOf(a).st.st_mode & 07777, 0644u);

  write_file_bytes(a, "old old old\n");
  chmod(a.c_str(), 0640);
  const ino_t before = StatOf(a).st.st_ino;
  ASSERT_TRUE(write_file(a, "replaced\n"));
  EXPECT_EQ(file_bytes(a), "replaced\n");
  EXPECT_NE(StatOf(a).st.st_ino, before);  // a new file took the name
  EXPECT_EQ(StatOf(a).st.st_mode & 07777, 0640u);
  EXPECT_EQ(folder_names(dir), std::set<std::string>{"a.txt"});
  umask(old_mask);
}

// Between its creation and taking the old file's mode, the temporary may
// not be open to anyone the old file shuts out: a reader who opened it then
// would read the new text.
TEST_F(Replace, TemporaryIsNeverMoreOpenThanTheFileItReplaces) {
  const mode_t old_mask = umask(0);
  const std::string a = dir + "private.txt";
  write_file_bytes(a, "old\n");
  chmod(a.c_str(), 0600);
  modes_before_fchmod.clear();
  const bool ok = write_file(a, "new\n");
  umask(old_mask);
  ASSERT_TRUE(ok);
  ASSERT_EQ(modes_before_fchmod.size(), 1u);
  EXPECT_EQ(modes_before_fchmod[0] & 077, 0u);
  EXPECT_EQ(StatOf(a).st.st_mode & 07777, 0600u);
  EXPECT_EQ(file_bytes(a), "new\n");
}

TEST_F(Replace, AnUncommittedFileLeavesTheOldOne) {
  const std::string a = dir + "a.txt";
  write_file_bytes(a, "old\n");
  {
    zan::Output f(-1);
    ASSERT_TRUE(f.open_file(a));
    f.line("half of the new text");
    f.flush();
    f.discard();
  }
  {
    zan::Output f(-1);  // destroyed without a commit
    ASSERT_TRUE(f.open_file(a));
    f.line("the other half");
  }
  // A process that ends before the commit.
  auto r = zan::test::run_in_child([&] {
    static zan::Output f(-1);
    if (!f.open_file(a)) zan::terminate_process(9);
    f.line("never committed");
    f.flush();
    zan::terminate_process(1);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(file_bytes(a), "old\n");
  EXPECT_EQ(folder_names(dir), std::set<std::string>{"a.txt"});
}

TEST_F(Replace, WriteFailingHalfWayLeavesTheOldFile) {
  const std::string a = dir + "a.txt";
  const std::string old = "old contents\n";
  write_file_bytes(a, old);
  auto r = zan::test::run_in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    zan::Output f(-1);
    if (!f.open_file(a)) zan::terminate_process(9);
    for (int i = 0; i < 20000; ++i) f.line("a line of the new file");
    const bool ok = f.close();
    zan::out().line(ok ? "committed" : std::string("failed: ") + std::strerror(f.error_number()));
  });
  EXPECT_EQ(r.status, 0);  // the failure is the writer's to report, not standard output's
  EXPECT_EQ(r.out, std::string("failed: ") + std::strerror(EFBIG) + "\n");
  EXPECT_EQ(file_bytes(a), old);
  EXPECT_EQ(folder_names(dir), std::set<std::string>{"a.txt"});
}

TEST_F(Replace, LinksOwnersPipesAndDevicesStayWhatTheyAre) {
  // Symbolic link: the link stays, its target changes.
  const std::string target = dir + "target.txt", link = dir + "link.txt";
  write_file_bytes(target, "old\n");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_TRUE(write_file(link, "through the link\n"));
  EXPECT_TRUE(S_ISLNK(StatOf(link, false).st.st_mode));
  EXPECT_EQ(file_bytes(target), "through the link\n");

  // Hard links: every name sees the new text.
  const std::string a = dir + "a.txt", b = dir + "b.txt";
  write_file_bytes(a, "old\n");
  ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
  const ino_t ino = StatOf(a).st.st_ino;
  ASSERT_TRUE(write_file(a, "both names\n"));
  EXPECT_EQ(StatOf(a).st.st_ino, ino);
  EXPECT_EQ(file_bytes(b), "both names\n");

  // Another user's file keeps its owner (only root can make one here).
  if (geteuid() == 0) {
    const std::string c = dir + "c.txt";
    write_file_bytes(c, "old\n");
    ASSERT_EQ(chown(c.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(write_file(c, "still theirs\n"));
    EXPECT_EQ(StatOf(c).st.st_uid, 65534u);
    EXPECT_EQ(file_bytes(c), "still theirs\n");
  }

  // A named pipe stays a pipe and its reader gets the text.
  const std::string fifo = dir + "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(rd, 0);
  ASSERT_TRUE(write_file(fifo, "down the pipe\n"));
  char buf[64] = {};
  EXPECT_EQ(read(rd, buf, sizeof buf), 14);
  EXPECT_STREQ(buf, "down the pipe\n");
  close(rd);
  EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st.st_mode));

  // A device.
  ASSERT_TRUE(write_file("/dev/null", "gone\n"));
  EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st.st_mode));

  std::set<std::string> want{"a.txt", "b.txt", "fifo", "link.txt", "target.txt"};
  if (geteuid() == 0) want.insert("c.txt");
  EXPECT_EQ(folder_names(dir), want);
}

// A failed sync is a failed write; a file system that cannot reserve space
// refuses the copy; a rename refused with EXDEV or EBUSY takes the copy
// path, any other refusal leaves the old file.
TEST_F(Replace, FailuresAtTheCommit) {
  struct Case {
    const char* what;
    bool hard_link;  // the copy path from the start
    int* injected;
    int error;
    bool committed;
  } cases[] = {
      {"sync of the temporary", false, &fsync_fails, EIO, false},
      {"sync after the copy", true, &fsync_fails, EIO, false},
      {"no space reserved", true, &fallocate_fails, EOPNOTSUPP, false},
      {"rename across file systems", false, &rename_fails, EXDEV, true},
      {"rename over a mount point", false, &rename_fails, EBUSY, true},
      {"rename refused", false, &rename_fails, EACCES, false},
  };
  const std::string a = dir + "a.txt", b = dir + "b.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(a.c_str());
    unlink(b.c_str());
    write_file_bytes(a, "old\n");
    if (c.hard_link) {
      ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
    }
    const ino_t ino = StatOf(a).st.st_ino;
    int err = 0;
    *c.injected = c.error;
    const bool ok = write_file(a, "new text\n", &err);
    *c.injected = 0;
    EXPECT_EQ(ok, c.committed);
    if (!c.committed) {
      EXPECT_EQ(err, c.error) << std::strerror(err);
      // A sync that fails after the copy cannot bring the old text back.
      if (!(c.hard_link && c.injected == &fsync_fails)) {
        EXPECT_EQ(file_bytes(a), "old\n");
      }
    } else {
      EXPECT_EQ(file_bytes(a), "new text\n");
      EXPECT_EQ(StatOf(a).st.st_ino, ino);  // copied in, not renamed over
    }
    std::set<std::string> want{"a.txt"};
    if (c.hard_link) want.insert("b.txt");
    EXPECT_EQ(folder_names(dir), want);
  }
}

TEST_F(Replace, OwnStandardStreamsAreNeverReopened) {
  // In the child both are pipes; their names are links to them.
  auto r = zan::test::run_in_child([] {
    zan::out().line("first");
    zan::Output f(-1);
    if (!f.open_file("/dev/stdout")) zan::terminate_process(9);
    f.line("second");
    if (!f.close()) zan::terminate_process(8);
    zan::out().line("third");
    if (!f.open_file("/dev/stderr")) zan::terminate_process(7);
    f.line("to standard error");
    if (!f.close()) zan::terminate_process(6);
    // Bytes that are no text get no line end, even through out().
    if (!f.open_file("/dev/stdout")) zan::terminate_process(5);
    f.put_bytes("\x89PNG", 4);
    if (!f.close()) zan::terminate_process(4);
    zan::out().put("after");
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "first\nsecond\nthird\n\x89PNGafter");
  EXPECT_EQ(r.err, "to standard error\n");
}

TEST_F(Replace, RefusedNamesTouchNothing) {
  int err = 0;
  EXPECT_FALSE(write_file("   ", "x", &err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_FALSE(write_file(dir + "missing/a.txt", "x", &err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_FALSE(write_file(dir, "x", &err));
  EXPECT_EQ(err, EISDIR);
  EXPECT_TRUE(folder_names(dir).empty());
}

// Permissions bind only an ordinary user: as root, the child becomes one.
TEST_F(Replace, ReadOnlyFileAndUnwritableFolder) {
  const std::string ro = dir + "readonly.txt", locked = dir + "locked/", inside = locked + "a.txt";
  write_file_bytes(ro, "keep me\n");
  chmod(ro.c_str(), 0444);
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  write_file_bytes(inside, "old\n");
  chmod(locked.c_str(), 0555);
  const std::string via = dir + "via.txt";
  ASSERT_EQ(symlink("readonly.txt", via.c_str()), 0);
  if (geteuid() == 0) {
    for (const std::string& p : {dir, ro, locked, inside}) ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
  }
  auto r = zan::test::run_in_child([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) zan::terminate_process(9);
    int err = 0;
    // Refused, as an open would refuse it; never replaced behind its back.
    zan::out().line(write_file(ro, "x", &err) ? "ro written" : std::string("ro: ") + std::strerror(err));
    // Through a link too, though its folder would take a temporary.
    zan::out().line(write_file(via, "x", &err) ? "via written" : std::string("via: ") + std::strerror(err));
    // No temporary can go beside it: the text is copied in at the commit.
    zan::out().line(write_file(inside, "new\n", &err) ? "inside written"
                                                      : std::string("inside: ") + std::strerror(err));
    zan::out().line(write_file(locked + "b.txt", "x", &err) ? "b written"
                                                            : std::string("b: ") + std::strerror(err));
  });
  chmod(locked.c_str(), 0755);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("ro: ") + std::strerror(EACCES) + "\nvia: " + std::strerror(EACCES) +
                       "\ninside written\nb: " + std::strerror(EACCES) + "\n");
  EXPECT_EQ(file_bytes(ro), "keep me\n");
  EXPECT_EQ(file_bytes(inside), "new\n");
  EXPECT_EQ(folder_names(locked), std::set<std::string>{"a.txt"});
  unlink(inside.c_str());
  rmdir(locked.c_str());
}

// ---- Every kind of target under every failing write ----
//
// Each case runs in a child with a mount namespace of its own, on a small
// tmpfs mounted there, so that a full file system or one without free
// inodes is real; the writer itself runs in a grandchild, which a failure
// (or a SIGKILL before close) ends.  The child compares the folder before
// and after, byte for byte, with owners, modes, link counts, link texts and
// extended attributes.

enum class Kind { regular, symlink, dangling, hard_link, other_user, locked_folder, bind_mount, long_name };
enum class Failure { none, size_limit, full, no_inodes, killed, killed_without_proc };

struct TargetCase {
  Kind kind;
  const char* label;
  std::string name;                  // the name written, in the case's folder
  std::vector<std::string> changed;  // the names whose bytes a commit changes
  std::string final_name;            // the file the name ends at
  bool uses_temporary;               // false: the copy path holds the text
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.label; }

const std::string kLongName(255, 'n');

const std::vector<TargetCase>& target_cases() {
  static const std::vector<TargetCase> cases = {
      {Kind::regular, "RegularFile", "model.out", {"model.out"}, "model.out", true},
      {Kind::symlink, "SymbolicLink", "model.out", {"real.out"}, "real.out", true},
      {Kind::dangling, "DanglingLink", "model.out", {"real.out"}, "real.out", true},
      {Kind::hard_link, "HardLink", "model.out", {"model.out", "other.out"}, "model.out", false},
      {Kind::other_user, "AnotherUsersFile", "model.out", {"model.out"}, "model.out", true},
      {Kind::locked_folder, "FileInA555Folder", "locked/model.out", {"locked/model.out"}, "locked/model.out",
       false},
      {Kind::bind_mount, "BindMountedFile", "model.out", {"model.out", "src.out"}, "model.out", true},
      {Kind::long_name, "LongestName", kLongName, {kLongName}, kLongName, true},
  };
  return cases;
}

const char* failure_label(Failure f) {
  switch (f) {
    case Failure::none: return "no failure";
    case Failure::size_limit: return "file-size limit";
    case Failure::full: return "full tmpfs";
    case Failure::no_inodes: return "tmpfs without free inodes";
    case Failure::killed: return "killed before close";
    case Failure::killed_without_proc: return "killed before close, no /proc";
  }
  return "";
}

std::string new_text() {
  std::string t;
  char line[64];
  for (int i = 0; t.size() < 100000; ++i) {
    std::snprintf(line, sizeof line, "ATOMC  line %06d of the new text\n", i);
    t += line;
  }
  return t;
}

const std::string kOldText = [] {
  std::string t;
  for (int i = 0; i < 100; ++i) t += "old record " + std::to_string(i) + " kept\n";
  return t;
}();

// What the writer reports: "ok", "open: REASON", "close: REASON", "killed".
std::string expected_outcome(Kind k, Failure f) {
  switch (f) {
    case Failure::none: return "ok";
    case Failure::size_limit: return std::string("close: ") + std::strerror(EFBIG);
    case Failure::full: return std::string("close: ") + std::strerror(ENOSPC);
    // No temporary can be made: an existing file takes the copy path, a
    // new one cannot be made at all.
    case Failure::no_inodes: return k == Kind::dangling ? std::string("open: ") + std::strerror(ENOSPC) : "ok";
    default: return "killed";
  }
}

struct Entry {
  mode_t mode = 0;  // type and permissions
  uid_t uid = 0;
  gid_t gid = 0;
  nlink_t nlink = 0;
  std::string bytes;  // a file's contents or a link's text
  std::map<std::string, std::string> xattrs;
  bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

Snapshot snapshot(const std::string& dir, const std::string& prefix = "") {
  Snapshot snap;
  for (const auto& n : folder_names(dir + prefix)) {
    const std::string rel = prefix + n, path = dir + rel;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    Entry e{st.st_mode, st.st_uid, st.st_gid, st.st_nlink, {}, {}};
    if (S_ISLNK(st.st_mode)) {
      char buf[4096];
      const ssize_t k = readlink(path.c_str(), buf, sizeof buf);
      e.bytes.assign(buf, k > 0 ? static_cast<std::size_t>(k) : 0);
    } else if (S_ISREG(st.st_mode)) {
      e.bytes = file_bytes(path);
      char names[4096];
      const ssize_t k = llistxattr(path.c_str(), names, sizeof names);
      for (ssize_t i = 0; i < k; i += static_cast<ssize_t>(std::strlen(names + i)) + 1) {
        char value[256];
        const ssize_t v = lgetxattr(path.c_str(), names + i, value, sizeof value);
        e.xattrs[names + i] = std::string(value, v > 0 ? static_cast<std::size_t>(v) : 0);
      }
    } else if (S_ISDIR(st.st_mode)) {
      for (auto& [k, v] : snapshot(dir, rel + "/")) snap[k] = v;
    }
    snap[rel] = e;
  }
  return snap;
}

std::string describe(const Entry& e) {
  char head[96];
  std::snprintf(head, sizeof head, "mode %o uid %u gid %u links %u, %zu bytes", static_cast<unsigned>(e.mode),
                static_cast<unsigned>(e.uid), static_cast<unsigned>(e.gid), static_cast<unsigned>(e.nlink),
                e.bytes.size());
  std::string s = head;
  for (const auto& [k, v] : e.xattrs) s += ", " + k + "=" + v;
  return s;
}

// The differences between what the folder holds and what it should hold.
std::string differences(const Snapshot& want, const Snapshot& got) {
  std::string d;
  for (const auto& [name, e] : want) {
    auto it = got.find(name);
    if (it == got.end())
      d += "  " + name.substr(0, 40) + " is missing\n";
    else if (!(it->second == e))
      d += "  " + name.substr(0, 40) + ": want " + describe(e) + (e.bytes == it->second.bytes ? "" : " (other bytes)") +
           ", got " + describe(it->second) + "\n";
  }
  for (const auto& [name, e] : got)
    if (!want.count(name)) d += "  " + name.substr(0, 40) + " is new: " + describe(e) + "\n";
  return d;
}

// A mount namespace of this process's own, whose mounts nobody else sees;
// "" or why there is none.
std::string enter_private_mounts() {
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
  } else {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    write_file_bytes("/proc/self/setgroups", "deny");
    write_file_bytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    write_file_bytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mount --make-rprivate /: ") + std::strerror(errno);
  return "";
}

constexpr uid_t kNobody = 65534;

// Builds the case in dir (a fresh tmpfs); "" or why it cannot be built.
// `root`: the process is root outside its user namespace too.
std::string build_target(const TargetCase& c, const std::string& dir, bool root) {
  auto put = [&](const std::string& name, const std::string& text) {
    write_file_bytes(dir + name, text);
    return chmod((dir + name).c_str(), 0640) == 0;
  };
  switch (c.kind) {
    case Kind::regular:
    case Kind::long_name:
      put(c.name, kOldText);
      // A group of its own, which the replacement must keep, and an
      // extended attribute.
      if (root && chown((dir + c.name).c_str(), static_cast<uid_t>(-1), 4242) != 0) return "chown";
      setxattr((dir + c.name).c_str(), "user.origin", "kept", 4, 0);
      break;
    case Kind::symlink:
      put("real.out", kOldText);
      if (symlink("real.out", (dir + "model.out").c_str()) != 0) return "symlink";
      break;
    case Kind::dangling:
      if (symlink("real.out", (dir + "model.out").c_str()) != 0) return "symlink";
      break;
    case Kind::hard_link:
      put("model.out", kOldText);
      if (link((dir + "model.out").c_str(), (dir + "other.out").c_str()) != 0) return "link";
      break;
    case Kind::other_user:
      if (!root) return "another user's file needs root to make";
      put("model.out", kOldText);
      chmod((dir + "model.out").c_str(), 0604);
      if (chown((dir + "model.out").c_str(), 4243, 4244) != 0) return "chown";
      setxattr((dir + c.name).c_str(), "user.origin", "theirs", 6, 0);
      break;
    case Kind::locked_folder:
      if (!root) return "an unprivileged writer needs root to become one";
      if (mkdir((dir + "locked").c_str(), 0755) != 0) return "mkdir";
      put("locked/model.out", kOldText);
      chmod((dir + "locked/model.out").c_str(), 0644);
      if (chown((dir + "locked/model.out").c_str(), kNobody, kNobody) != 0) return "chown";
      if (chown((dir + "locked").c_str(), kNobody, kNobody) != 0 || chmod((dir + "locked").c_str(), 0555) != 0)
        return "chmod";
      break;
    case Kind::bind_mount:
      put("src.out", kOldText);
      write_file_bytes(dir + "model.out", "");
      if (mount((dir + "src.out").c_str(), (dir + "model.out").c_str(), nullptr, MS_BIND, nullptr) != 0)
        return std::string("mount --bind: ") + std::strerror(errno);
      break;
  }
  return "";
}

// Runs the writer on the case in a grandchild; its outcome.
std::string write_in_grandchild(const TargetCase& c, const std::string& dir, Failure f) {
  int p[2];
  if (pipe(p) != 0) return "pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    auto report = [&](const std::string& s) {
      (void)!write(p[1], s.data(), s.size());
      _exit(0);
    };
    if (f == Failure::killed_without_proc &&
        (unshare(CLONE_NEWNS) != 0 || mount("none", "/proc", "tmpfs", 0, "size=4k") != 0))
      report("cannot hide /proc");
    if (c.kind == Kind::locked_folder && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) report("setuid");
    if (f == Failure::size_limit) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit lim{16384, RLIM_INFINITY};
      getrlimit(RLIMIT_FSIZE, &lim);
      lim.rlim_cur = 16384;
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    zan::Output o(-1);
    if (!o.open_file(dir + c.name)) report(std::string("open: ") + std::strerror(o.error_number()));
    const std::string text = new_text();
    for (std::size_t at = 0; at < text.size(); at += 1000) o.put(std::string_view(text).substr(at, 1000));
    if (f == Failure::killed || f == Failure::killed_without_proc) {
      o.flush();
      raise(SIGKILL);
    }
    report(o.close() ? "ok" : std::string("close: ") + std::strerror(o.error_number()));
  }
  close(p[1]);
  std::string got;
  char buf[256];
  for (ssize_t k; (k = read(p[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(k));
  close(p[0]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  if (WIFSIGNALED(ws)) return WTERMSIG(ws) == SIGKILL ? "killed" : "signal " + std::to_string(WTERMSIG(ws));
  return got;
}

// In a child: builds, writes and checks one case; prints what is wrong,
// or "SKIP: why" when the case cannot be built here.
void check_target_case(const TargetCase& c, Failure f) {
  auto& o = zan::out();
  const bool root = geteuid() == 0;
  if (std::string why = enter_private_mounts(); !why.empty()) return o.line("SKIP: no mount namespace: " + why);
  const std::string dir = zan::test::make_temp_folder("zan_target");
  // The mount goes with the namespace; its mount point stays behind.
  struct RemoveMountPoint {
    const std::string& dir;
    ~RemoveMountPoint() {
      umount2(dir.c_str(), MNT_DETACH);
      rmdir(dir.c_str());
    }
  } remove_mount_point{dir};
  const char* options = f == Failure::full        ? "size=64k,mode=0755"
                        : f == Failure::no_inodes ? "size=1m,nr_inodes=32,mode=0755"
                                                  : "size=1m,mode=0755";
  if (dir.empty() || mount("none", dir.c_str(), "tmpfs", 0, options) != 0)
    return o.line(std::string("SKIP: cannot mount a tmpfs: ") + std::strerror(errno));
  if (std::string why = build_target(c, dir, root); !why.empty()) return o.line("SKIP: " + why);
  if (f == Failure::no_inodes) {
    for (int i = 0; i < 1000; ++i) {
      const int fd = open((dir + "fill." + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0) break;
      close(fd);
    }
  }
  const Snapshot before = snapshot(dir);
  const std::string got = write_in_grandchild(c, dir, f);
  const Snapshot after = snapshot(dir);
  const std::string want = expected_outcome(c.kind, f);
  if (got != want) o.line("outcome: want \"" + want + "\", got \"" + got + "\"");

  Snapshot expect = before;
  if (got == "ok") {
    for (const auto& n : c.changed) {
      auto it = after.find(n);
      if (expect.count(n))
        expect[n].bytes = new_text();
      else if (it != after.end() && it->second.bytes == new_text())
        expect[n] = it->second;  // created: its bytes are all there is to check
      else
        o.line(n + " was not created with the new text");
    }
  }
  // A kill may leave one temporary, named after its target, where no
  // unnamed one could be made.
  Snapshot rest = after;
  int temporaries = 0;
  const std::size_t slash = c.final_name.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : c.final_name.substr(0, slash + 1);
  const std::string base = c.final_name.substr(folder.size());
  for (auto it = rest.begin(); it != rest.end();) {
    const std::string& n = it->first;
    const bool named_after =
        n.size() > folder.size() + 18 && n.compare(0, folder.size(), folder) == 0 &&
        n.find('/', folder.size()) == std::string::npos && n[folder.size()] == '.' &&
        n.compare(n.size() - 4, 4, ".tmp") == 0 && n[n.size() - 17] == '.' &&
        n.find_first_not_of("0123456789abcdef", n.size() - 16) == n.size() - 4 &&
        base.compare(0, n.size() - 18 - folder.size(), n, folder.size() + 1, n.size() - 18 - folder.size()) == 0;
    if (!expect.count(n) && named_after && n.size() - folder.size() <= 255) {
      ++temporaries;
      it = rest.erase(it);
    } else {
      ++it;
    }
  }
  const int want_temporaries = f == Failure::killed_without_proc && c.uses_temporary ? 1 : 0;
  if (temporaries != want_temporaries)
    o.line("temporaries left: want " + std::to_string(want_temporaries) + ", got " + std::to_string(temporaries));
  if (std::string d = differences(expect, rest); !d.empty()) o.put("folder:\n" + d);
}

class EveryTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(EveryTarget, UnchangedUntilCommitUnderEveryFailure) {
  for (Failure f : {Failure::none, Failure::size_limit, Failure::full, Failure::no_inodes, Failure::killed,
                    Failure::killed_without_proc}) {
    SCOPED_TRACE(failure_label(f));
    auto r = zan::test::run_in_child([&] { check_target_case(GetParam(), f); });
    if (r.out.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << r.out.substr(6);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << GetParam().label << ", " << failure_label(f);
  }
}

INSTANTIATE_TEST_SUITE_P(Output, EveryTarget, ::testing::ValuesIn(target_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Output, NameOfStandardOutputStartsOnAFreshLine) {
  auto r = zan::test::run_in_child([] {
    zan::out().put("{ open line");
    zan::Output f(-1);
    if (!f.open_file("/dev/stdout")) zan::terminate_process(9);
    f.line("ATOMC record");
    if (!f.close()) zan::terminate_process(8);
    zan::out().put("after");
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "{ open line\nATOMC record\nafter");
}

// A file of /proc takes no temporary beside it: the reason given is the
// file's own, never the temporary's ENOENT, and the file stays.
TEST(Output, FileOfAFolderWithoutTemporariesGivesItsOwnReason) {
  const std::string before = file_bytes("/proc/version");
  zan::Output f(-1);
  if (geteuid() == 0) {
    // Root may open it; the copy path's reservation is what it refuses.
    ASSERT_TRUE(f.open_file("/proc/version"));
    f.line("new text");
    EXPECT_FALSE(f.close());
    EXPECT_EQ(f.error_number(), EOPNOTSUPP) << std::strerror(f.error_number());
  } else {
    EXPECT_FALSE(f.open_file("/proc/version"));
    EXPECT_EQ(f.error_number(), EACCES) << std::strerror(f.error_number());
  }
  EXPECT_EQ(file_bytes("/proc/version"), before);
}

TEST(ProcessExit, FailedStandardOutputIsNotSuccess) {
  // Standard output on a full device: the exit says so and fails.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  auto r = zan::test::run_in_child([] {
    zan::test::stdout_to_full_device();
    zan::out().line("lost");
    zan::terminate_process(0);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("standard output could not be written"), std::string::npos) << r.err;
  // A failure status stays what it was.
  auto r6 = zan::test::run_in_child([] {
    zan::test::stdout_to_full_device();
    zan::out().line("lost");
    zan::terminate_process(6);
  });
  EXPECT_EQ(r6.status, 6);
}

TEST(ProcessExit, ClosedPipeIsNotSuccess) {
  auto r = zan::test::run_in_child([] {
    zan::test::stdout_to_closed_pipe();
    zan::out().line("nobody reads this");
    zan::terminate_process(0);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Broken pipe"), std::string::npos) << r.err;
}

TEST(ProcessExit, MessagesStartWithTheProgramName) {
  auto pipe_closed = [] {
    zan::test::stdout_to_closed_pipe();
    zan::out().line("nobody reads this");
  };
  auto r = zan::test::run_in_child([&] {
    zan::set_program_name("hartab");
    pipe_closed();
    zan::terminate_process(0);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hartab: standard output could not be written: Broken pipe\n");
  auto m = zan::test::run_in_child([] {
    zan::set_program_name("hartab");
    (void)zan::obtain_memory(std::size_t{1} << 62, 6);
  });
  const std::string want = "hartab: could not obtain 4611686018427387904 bytes of memory\n";
  ASSERT_GE(m.err.size(), want.size());
  EXPECT_EQ(m.err.substr(m.err.size() - want.size()), want);
  // Without a name the messages say what they are.
  auto d = zan::test::run_in_child([&] {
    pipe_closed();
    zan::terminate_process(0);
  });
  EXPECT_EQ(d.err, "error: standard output could not be written: Broken pipe\n");
}

TEST(Memory, ExhaustedMemoryNamesTheBytes) {
  auto r = zan::test::run_in_child([] { (void)zan::obtain_memory(std::size_t{1} << 62, 6); });
  EXPECT_EQ(r.status, 6);
  // (A sanitizer may add its own warning before the message.)
  const std::string want = "error: could not obtain 4611686018427387904 bytes of memory\n";
  ASSERT_GE(r.err.size(), want.size());
  EXPECT_EQ(r.err.substr(r.err.size() - want.size()), want);
  EXPECT_EQ(r.out, "");
}

}  // namespace
