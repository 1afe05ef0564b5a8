#include "library/base/output.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "library/base/fixed_text.hpp"
#include "library/base/process.hpp"
#include "tests/support/child.hpp"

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

TEST(ProcessExit, FailedStandardOutputIsNotSuccess) {
  // Standard output on a full device: the exit says so and fails.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  auto r = zan::test::run_in_child([] {
    int fd = open("/dev/full", O_WRONLY);
    dup2(fd, 1);
    close(fd);
    zan::out().line("lost");
    zan::terminate_process(0);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("standard output could not be written"), std::string::npos) << r.err;
  // A failure status stays what it was.
  auto r6 = zan::test::run_in_child([] {
    int fd = open("/dev/full", O_WRONLY);
    dup2(fd, 1);
    close(fd);
    zan::out().line("lost");
    zan::terminate_process(6);
  });
  EXPECT_EQ(r6.status, 6);
}

TEST(ProcessExit, ClosedPipeIsNotSuccess) {
  auto r = zan::test::run_in_child([] {
    int p[2];
    if (pipe(p) != 0) zan::terminate_process(9);
    close(p[0]);
    dup2(p[1], 1);
    close(p[1]);
    zan::out().line("nobody reads this");
    zan::terminate_process(0);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Broken pipe"), std::string::npos) << r.err;
}

TEST(ProcessExit, MessagesStartWithTheProgramName) {
  auto pipe_closed = [] {
    int p[2];
    if (pipe(p) != 0) zan::terminate_process(9);
    close(p[0]);
    dup2(p[1], 1);
    close(p[1]);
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
  auto r = zan::test::run_in_child([] {
    (void)zan::obtain_memory(std::size_t{1} << 62, 6);
  });
  EXPECT_EQ(r.status, 6);
  // (A sanitizer may add its own warning before the message.)
  const std::string want = "error: could not obtain 4611686018427387904 bytes of memory\n";
  ASSERT_GE(r.err.size(), want.size());
  EXPECT_EQ(r.err.substr(r.err.size() - want.size()), want);
  EXPECT_EQ(r.out, "");
}

}  // namespace
