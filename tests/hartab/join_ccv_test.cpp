// The split cross-validation as its users run it: hartab --count writes the
// parts, hartab-join (or tools/join_ccv.sh, which runs it) joins them into
// the single run's output byte for byte, and refuses a bad set with status
// 1, the part and the reason on standard error and nothing on standard
// output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using zan::test::run_hartab;
using zan::test::run_program;

const std::string kJoin = ZAN_HARTAB_JOIN_PATH;

class JoinCcv : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = zan::test::make_temp_folder("join_ccv");
    ASSERT_FALSE(dir_.empty());
    for (int i = 0; i < 11; ++i) {
      input_ += std::to_string((i * 67) % 360 - 180) + " " + std::to_string((i * 139) % 360 - 180) + " " +
                std::to_string(0.3 * (i % 5) - 0.1 * (i % 3)) + "\n";
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string part(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // One part of the fit at order 1: samples start..start+count-1.
  std::string run_part(const std::string& name, int start, int count) {
    auto r = run_hartab(
        {"--hmax", "1", "--ccv", "--start", std::to_string(start), "--count", std::to_string(count)}, input_);
    EXPECT_EQ(r.status, 0) << r.err;
    return part(name, r.out);
  }
  // hartab-join run in the parts' folder, so that names are as given.
  zan::test::ChildResult join_here(const std::vector<std::string>& args) {
    std::string cmd = "cd '" + dir_.string() + "' && exec '" + kJoin + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    return run_program("/bin/sh", {"-c", cmd});
  }

  fs::path dir_;
  std::string input_;
};

TEST_F(JoinCcv, PartsInAnyOrderGiveTheSingleRun) {
  auto whole = run_hartab({"--hmax", "1", "--ccv"}, input_);
  ASSERT_EQ(whole.status, 0);
  std::vector<std::string> parts{run_part("c", 10, 100), run_part("a", 1, 4), run_part("b", 5, 5)};
  for (const auto& prog : {kJoin, zan::test::source_path("tools/join_ccv.sh")}) {
    SCOPED_TRACE(prog);
    auto r = run_program(prog, parts, {}, {"HARTAB_JOIN=" + kJoin});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, whole.out);
  }
  // A resumed run: the parts from sample 5 on.
  auto resumed = run_hartab({"--hmax", "1", "--ccv", "--start", "5"}, input_);
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--start", "5", "b", "c"}, {"c", "--start=5", "b"}}) {
    auto r = join_here(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, resumed.out);
  }
}

TEST_F(JoinCcv, ACutShortPartAndItsRestAsOneMorePart) {
  auto whole = run_hartab({"--hmax", "1", "--ccv"}, input_);
  // Killed inside its fifth list; the rest of its range is one more part.
  const std::string a = zan::test::file_bytes(run_part("a", 1, 8));
  std::size_t at = 0;
  for (int line = 0; line < 6; ++line) at = a.find('\n', at) + 1;
  part("a", a.substr(0, at + 40));
  run_part("rest", 5, 4);
  run_part("b", 9, 3);
  auto r = join_here({"a", "b"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "hartab-join: samples 5-8 of 11 are missing (no part holds their lists)\n");
  r = join_here({"a", "rest", "b"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, whole.out);
}

TEST_F(JoinCcv, BadSetsAreRefusedWithoutOutput) {
  run_part("p1", 1, 4);
  run_part("p5", 5, 4);
  run_part("p9", 9, 4);
  part("-p1", zan::test::file_bytes((dir_ / "p1").string()));
  part("--start", zan::test::file_bytes((dir_ / "p1").string()));
  fs::create_directory(dir_ / "folder");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"p1", "p9"}, "samples 5-8 of 11 are missing (no part holds their lists)"},
      {{"p5", "p9"}, "samples 1-4 of 11 are missing (no part holds their lists)"},
      {{"p1", "p5", "p5", "p9"}, "p5: it repeats the samples 5-8 of p5"},
      // A name that begins with "-" is a part like any other.
      {{"-p1", "p1", "p5", "p9"}, "p1: it repeats the samples 1-4 of -p1"},
      {{"-p1", "p5", "--", "--start", "p9"}, "--start: it repeats the samples 1-4 of -p1"},
      {{"-x"}, "-x: cannot be read: No such file or directory"},
      {{"p1", "folder"}, "folder: cannot be read: Is a directory"},
      {{}, "no part given (see hartab-join --help)"},
      {{"--"}, "no part given (see hartab-join --help)"},
      {{"--start", "0", "p1"}, "--start needs a sample number 1 or more, not \"0\""},
      {{"--start=x\x01", "p1"}, "--start needs a sample number 1 or more, not \"x\\x01\""},
      {{"p1", "--start"}, "--start needs a sample number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    auto r = join_here(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "hartab-join: " + c.err + "\n");
  }
  // The wrapper runs the program with the same arguments.
  auto r = run_program(zan::test::source_path("tools/join_ccv.sh"),
                       {(dir_ / "p1").string(), (dir_ / "p9").string()}, {}, {"HARTAB_JOIN=" + kJoin});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hartab-join: samples 5-8 of 11 are missing (no part holds their lists)\n");
}

TEST_F(JoinCcv, AFailedOutputIsAFailure) {
  const std::vector<std::string> parts{run_part("a", 1, 11)};
  auto r = zan::test::run_in_child([&] {
    zan::test::stdout_to_full_device();
    zan::test::exec_program(kJoin, parts);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("hartab-join: ", 0), 0u) << r.err;
}

TEST_F(JoinCcv, VersionAndHelp) {
  for (const char* flag : {"--version", "-V"}) {
    auto r = run_program(kJoin, {flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("hartab-join ") + ZAN_PROJECT_VERSION + "\n");
  }
  auto r = run_program(kJoin, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: hartab-join [--start S0] [--] PART...\n", 0), 0u);
  EXPECT_EQ(r.err, "");
}

// Only a part (--count) carries the marker: every other output is as it
// was, and a part differs from the run it is cut from by its marker alone.
TEST_F(JoinCcv, OnlyAPartCarriesTheMarker) {
  const std::string marker = "/* hartab part: samples 9-108 of 11; hmax 1; wt 0x1p-2; input ";
  auto p = run_hartab({"--hmax", "1", "--wt", "0.25", "--ccv", "--start", "9", "--count", "100"}, input_);
  auto run = run_hartab({"--hmax", "1", "--wt", "0.25", "--ccv", "--start", "9"}, input_);
  ASSERT_EQ(p.status, 0);
  ASSERT_EQ(p.out.rfind(marker, 0), 0u) << p.out;
  const auto eol = p.out.find('\n');
  EXPECT_EQ(eol, marker.size() + 16 + 3);
  EXPECT_EQ(p.out.substr(eol + 1), run.out);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--hmax", "1"}, {"--hmax", "1", "--ccv"}, {"--ccv", "--start", "9"}, {"--start", "3"}}) {
    auto r = run_hartab(args, input_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("{", 0), 0u);
    EXPECT_EQ(r.out.find("/*"), std::string::npos);
  }
}

}  // namespace
