// What every program of the tool shows its user before and around the
// work: --version, the samples on standard input (a terminal, a stray file
// name), messages for bad option values, and progress kept out of the data.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "library/base/output.hpp"
#include "tests/support/child.hpp"
#include "tests/support/files.hpp"

namespace {

using zan::test::ChildResult;
using zan::test::run_program;

const std::string kSamples = "10 20 1\n30 -40 2\n-50 60 3\n";

struct Program {
  const char* name;
  const char* path;
};

// The programs of this build (hartab-plot only where it is built).
std::vector<Program> programs() {
  std::vector<Program> v = {{"hartab", ZAN_HARTAB_PATH}, {"hartab-scan", ZAN_HARTAB_SCAN_PATH}};
#ifdef ZAN_HARTAB_PLOT_PATH
  v.push_back({"hartab-plot", ZAN_HARTAB_PLOT_PATH});
#endif
  return v;
}

// The registry's own refusal of a value, as it writes it.
std::string registry_type_line(const std::string& value) {
  return " Input value not correct type: " + value + std::string(80 - value.size(), ' ') + "\n";
}

TEST(Programs, VersionEndsBeforeTheInput) {
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    const std::string want = std::string(p.name) + " " + ZAN_PROJECT_VERSION + "\n";
    for (const char* arg : {"--version", "-V", "--version=yes"}) {
      // The input would be a read error if it were read.
      const ChildResult r = run_program(p.path, {arg}, "not a number\n");
      EXPECT_EQ(r.status, 0) << arg;
      EXPECT_EQ(r.out, want) << arg;
      EXPECT_EQ(r.err, "") << arg;
    }
    // Listed last in the usage text, as a flag.
    const ChildResult help = run_program(p.path, {"--help"});
    EXPECT_NE(help.out.find(" -V                --version:    print the program's version and end\n  \n"),
              std::string::npos)
        << help.out;
  }
}

TEST(Programs, VersionOnAFailedOutputIsNoSuccess) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    const ChildResult r = zan::test::run_in_child([&] {
      zan::test::stdout_to_full_device();
      zan::test::exec_program(p.path, {"--version"});
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              std::string(p.name) + ": standard output could not be written: No space left on device\n");
  }
}

TEST(Programs, StrayFileNameGetsTheStandardInputHint) {
  const std::string dir = zan::test::make_temp_folder("stray");
  ASSERT_FALSE(dir.empty());
  const std::string file = dir + "x\x01.dat";
  zan::test::write_file_bytes(file, kSamples);
  const std::string shown = dir + "x\\x01.dat";
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    const std::string name = p.name;
    const std::string refusal = name + ": unexpected argument \"" + shown + "\" (see " + name + " --help)\n";
    ChildResult r = run_program(p.path, {file});
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              name + ": the samples are read from standard input: " + name + " < " + shown + "\n" + refusal);
    // A name that is no file, or a folder, gets the refusal alone.
    for (const std::string& other : {dir + "missing.dat", dir}) {
      r = run_program(p.path, {other});
      EXPECT_EQ(r.status, 6);
      EXPECT_EQ(r.err, name + ": unexpected argument \"" + other + "\" (see " + name + " --help)\n");
    }
  }
}

TEST(Programs, TerminalInputIsAnnouncedOnce) {
  const std::string note =
      ": reading the samples from the terminal (angle, angle, value a line); end them with Ctrl-D\n";
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    std::vector<std::string> args;
    if (std::string(p.name) == "hartab-plot") args = {"-p", zan::test::make_temp_folder("tty") + "p.png"};
    const ChildResult r = zan::test::run_with_terminal(p.path, args, {0}, "10 20 1\n30 -40 2\n\x04");
    if (r.status == 90) GTEST_SKIP() << "no pseudo-terminal";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, std::string(p.name) + note);
    // Never for a pipe.
    const ChildResult piped = run_program(p.path, args, kSamples);
    EXPECT_EQ(piped.err.find("reading the samples"), std::string::npos) << piped.err;
  }
}

TEST(Programs, NoProgressWhenOutputIsTheSameTerminal) {
  // hartab --ccv and hartab-scan show progress on a terminal at once.
  struct Run {
    const char* path;
    std::vector<std::string> args;
    const char* data;  // a piece of the output
  };
  const std::vector<Run> runs = {{ZAN_HARTAB_PATH, {"--hmax", "1", "--ccv"}, "{  1, {"},
                                 {ZAN_HARTAB_SCAN_PATH, {"--hmax", "0-1"}, "# best hmax"}};
  for (const auto& [path, args, data] : runs) {
    SCOPED_TRACE(path);
    const ChildResult both = zan::test::run_with_terminal(path, args, {1, 2}, "", kSamples);
    if (both.status == 90) GTEST_SKIP() << "no pseudo-terminal";
    EXPECT_EQ(both.status, 0);
    EXPECT_NE(both.out.find(data), std::string::npos) << both.out;  // the data, on the terminal
    EXPECT_EQ(both.out.find("\033[K"), std::string::npos) << both.out;
    // Standard error alone on the terminal still shows it.
    const ChildResult err_only = zan::test::run_with_terminal(path, args, {2}, "", kSamples);
    EXPECT_NE(err_only.out.find("\033[K"), std::string::npos) << err_only.out;
  }
}

TEST(Programs, BadOptionValuesAreNamedBeforeTheRegistryRefuses) {
  struct Case {
    std::vector<std::string> args;
    std::string line;   // the program's line, after "<program>: "
    std::string value;  // the registry's echo
  };
  const std::vector<Case> cases = {
      {{"--wt", "1e40"}, "--wt \"1e40\" is not a 4-byte float in range", "1e40"},
      {{"-w=abc"}, "--wt \"abc\" is not a number", "abc"},
      {{"--hmax", "5abc"}, "--hmax \"5abc\" is not a number", "5abc"},
      {{"--hmax", "99999999999"}, "--hmax \"99999999999\" is not a 4-byte integer in range", "99999999999"},
      {{"-w", "2", "--hmax", "1e3"}, "--hmax \"1e3\" is not a whole number", "1e3"},
      {{"--wt"}, "--wt has no value", ""},
  };
  for (const Program& p : programs()) {
    if (std::string(p.name) == "hartab-scan") continue;  // its values are lists
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p.name) + " " + testing::PrintToString(c.args));
      const ChildResult r = run_program(p.path, c.args, kSamples);
      EXPECT_EQ(r.status, 6);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, std::string(p.name) + ": " + c.line + "\n" + registry_type_line(c.value));
    }
  }
  const ChildResult start = run_program(ZAN_HARTAB_PATH, {"--ccv", "--start", "3.5"}, kSamples);
  EXPECT_EQ(start.err, "hartab: --start \"3.5\" is not a whole number\n" + registry_type_line("3.5"));
  const ChildResult count = run_program(ZAN_HARTAB_PATH, {"--ccv", "--count", "x"}, kSamples);
  EXPECT_EQ(count.err, "hartab: --count \"x\" is not a number\n" + registry_type_line("x"));
}

TEST(Programs, NumberWithATailIsReadWithAWarning) {
  struct Case {
    std::vector<std::string> args, same;  // `same` gives the same output, silently
    std::string warning;
  };
  const std::vector<Case> cases = {
      {{"--wt", "0,5"}, {"--wt", "0"}, "--wt \"0,5\" is read as 0"},
      {{"--hmax", "1 2"}, {"--hmax", "1"}, "--hmax \"1 2\" is read as 1"},
      {{"-w=2,junk"}, {"-w=2"}, "--wt \"2,junk\" is read as 2"},
      {{"--ccv", "-s", "2/"}, {"--ccv", "-s", "2"}, "--start \"2/\" is read as 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ChildResult r = run_program(ZAN_HARTAB_PATH, c.args, kSamples);
    const ChildResult want = run_program(ZAN_HARTAB_PATH, c.same, kSamples);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(want.err, "");
    EXPECT_EQ(r.out, want.out);
    EXPECT_EQ(r.err, "hartab: warning: " + c.warning + "; what follows the number is ignored\n");
  }
  // No number at all: the default stays, with a warning.
  const ChildResult none = run_program(ZAN_HARTAB_PATH, {"--wt", ",5"}, kSamples);
  EXPECT_EQ(none.out, run_program(ZAN_HARTAB_PATH, {}, kSamples).out);
  EXPECT_EQ(
      none.err,
      "hartab: warning: --wt \",5\" has no number before its comma or slash: the option keeps its default\n");
  // Blanks after the number are no tail.
  EXPECT_EQ(run_program(ZAN_HARTAB_PATH, {"--wt", "0.5  "}, kSamples).err, "");
}

TEST(Programs, DecimalCommaInTheInputIsWarnedOnce) {
  const ChildResult r = run_program(ZAN_HARTAB_PATH, {}, "0 0 2\n10 20 1,5\n30 40 2,5\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.err,
      "hartab: warning: line 2 (\"10 20 1,5\") has a comma between two digits: commas separate numbers, "
      "they are no decimal point\n");
  // The reading itself is unchanged: 1,5 is the value 1 (and 5 skipped).
  EXPECT_EQ(r.out, run_program(ZAN_HARTAB_PATH, {}, "0 0 2\n10 20 1\n30 40 2\n").out);
  EXPECT_EQ(run_program(ZAN_HARTAB_PATH, {}, "0,0,2\n10, 20, 1.5\n").err, "");
}

}  // namespace
