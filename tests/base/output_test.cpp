#include "library/base/output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
    EXPECT_FALSE(o.line_open());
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

TEST_F(Replace, NamesARenameWouldBreakAreWrittenInPlace) {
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
  if (geteuid() == 0) {
    for (const std::string& p : {dir, ro, locked, inside}) ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
  }
  auto r = zan::test::run_in_child([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) zan::terminate_process(9);
    int err = 0;
    // Refused, as an open would refuse it; never replaced behind its back.
    zan::out().line(write_file(ro, "x", &err) ? "ro written" : std::string("ro: ") + std::strerror(err));
    // No temporary can go beside it: the file is written in place.
    zan::out().line(write_file(inside, "new\n", &err) ? "inside written"
                                                      : std::string("inside: ") + std::strerror(err));
    zan::out().line(write_file(locked + "b.txt", "x", &err) ? "b written"
                                                            : std::string("b: ") + std::strerror(err));
  });
  chmod(locked.c_str(), 0755);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("ro: ") + std::strerror(EACCES) +
                       "\ninside written\nb: " + std::strerror(EACCES) + "\n");
  EXPECT_EQ(file_bytes(ro), "keep me\n");
  EXPECT_EQ(file_bytes(inside), "new\n");
  EXPECT_EQ(folder_names(locked), std::set<std::string>{"a.txt"});
  unlink(inside.c_str());
  rmdir(locked.c_str());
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
