#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "library/base/process.hpp"
#include "tests/support/child.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

const char* const surfaces[] = {"numread", "samples", "options", "symtext", "group", "cell", "names", "registry", "scanlists", "punch", "writers"};

std::vector<fs::path> inputs(const std::string& folder) {
  std::vector<fs::path> files;
  const fs::path dir = zan::test::source_path(folder);
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Each input runs in a child: a harness ends its process on a failed
// property, and a crash must be reported, not take the test down.
void replay(const std::string& folder, const char* surface) {
  const auto harness = zan::fuzz::find_harness(surface);
  ASSERT_NE(harness, nullptr) << surface;
  for (const fs::path& p : inputs(folder + "/" + surface)) {
    SCOPED_TRACE(p.string());
    const std::string bytes = zan::test::file_bytes(p.string());
    const auto r = zan::test::run_in_child([&] {
      harness(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      zan::set_terminate_hook(nullptr);  // the child's own end is a real one
    });
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(r.signaled) << r.err;
  }
}

TEST(FuzzReplay, RegressionInputs) {
  for (const char* s : surfaces) replay("fuzz/regressions", s);
}

TEST(FuzzReplay, SeedCorpora) {
  for (const char* s : surfaces) replay("fuzz/corpus", s);
}

}  // namespace
