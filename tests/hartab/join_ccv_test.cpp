// A cross-validation split with --start/--count and joined again by
// tools/join_ccv.sh gives the single run's output byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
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
  zan::test::ChildResult join(const std::vector<std::string>& parts) {
    return run_program(zan::test::source_path("tools/join_ccv.sh"), parts);
  }

  fs::path dir_;
  std::string input_;
};

TEST_F(JoinCcv, ThreePartsGiveTheSingleRun) {
  auto whole = run_hartab({"--hmax", "1", "--ccv"}, input_);
  ASSERT_EQ(whole.status, 0);
  // The last count reaches past the last sample; the empty part (its range
  // beyond the samples) adds nothing wherever it stands.
  std::vector<std::string> parts{run_part("a", 1, 4), run_part("b", 5, 5), run_part("empty", 20, 3),
                                 run_part("c", 10, 100)};
  auto r = join(parts);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, whole.out);
  // A part alone is its own join; a one-sample part too.
  auto one = join({run_part("one", 11, 1)});
  EXPECT_EQ(one.out, run_hartab({"--hmax", "1", "--ccv", "--start", "11"}, input_).out);
}

TEST_F(JoinCcv, BadPartsAreRefusedWithoutOutput) {
  std::string a = run_part("a", 1, 4);
  auto other = run_hartab({"--hmax", "1", "--wt", "0.5", "--ccv", "--start", "5"}, input_);
  const std::string text = zan::test::file_bytes(a);
  struct Case {
    std::string name, content, err;
  } cases[] = {
      {"fit", other.out, "its first line (order and full fit) differs from that of the first part"},
      {"cut", text.substr(0, text.size() - 1), "cut short (no final line end)"},
      {"open", text.substr(0, text.rfind("}}")) + "\n", "line 5 does not end the lists with \"}}\""},
      {"nothing", "", "empty file"},
      {"samples", input_, "line 1 is no first line of a cross-validation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = part(c.name, c.content);
    auto r = join({a, path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("join_ccv.sh: " + path + ": " + c.err, 0), 0u) << r.err;
  }
  EXPECT_EQ(join({a, (dir_ / "missing").string()}).status, 1);
}

}  // namespace
