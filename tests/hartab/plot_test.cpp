// hartab-plot: the picture read back with libpng, and where it is written.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hartab/plot_layout.hpp"
#include "tests/hartab/big_input.hpp"
#include "tests/support/child.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zan::hartab::plot;

struct Picture {
  bool ok = false;
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3];
  }
};

Picture read_png(const std::string& path) {
  Picture p;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  p.width = image.width;
  p.height = image.height;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  p.ok = png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) != 0;
  return p;
}

class HartabPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = zan::test::make_temp_folder("hartab_plot");
    ASSERT_FALSE(dir_.empty());
    // f = cos a on a grid 15 degrees off the round angles, fitted exactly
    // at order 1 without restraint.
    for (int a = -165; a < 180; a += 30)
      for (int b = -165; b < 180; b += 30)
        input_ += std::to_string(a) + " " + std::to_string(b) + " " +
                  std::to_string(std::cos(a * 3.14159265358979 / 180.0)) + "\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  zan::test::ChildResult plot(const std::string& path, const std::string& input) {
    return zan::test::run_program(ZAN_HARTAB_PLOT_PATH, {"--hmax", "1", "--wt", "0", "-p", path}, input);
  }
  std::vector<std::string> listing() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir_;
  std::string input_;
};

TEST_F(HartabPlot, PictureOrdersItsColoursAsTheSurface) {
  const std::string path = (dir_ / "map.png").string();
  auto r = plot(path, input_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const Picture p = read_png(path);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.width, static_cast<unsigned>(kWidth));
  EXPECT_EQ(p.height, static_cast<unsigned>(kHeight));
  // viridis grows in green from its minimum to its maximum; cos a falls
  // from a = 0 to 180 (points between the sample dots).
  int previous = 256;
  for (double a : {0.0, 60.0, 90.0, 120.0, 178.0}) {
    SCOPED_TRACE(a);
    const int g = p.at(map_column(a), map_row(0.0))[1];
    EXPECT_LT(g, previous);
    previous = g;
    // The same along b: f does not depend on it.
    EXPECT_NEAR(p.at(map_column(a), map_row(100.0))[1], g, 1);
  }
  // A sample's dot: white centre, black ring.
  EXPECT_EQ(p.at(map_column(15.0), map_row(15.0))[0], 0xff);
  EXPECT_EQ(p.at(map_column(15.0) + 1, map_row(15.0))[0], 0x00);
  // The colour bar: maximum at the top.
  EXPECT_GT(p.at(kBarLeft + kBarWidth / 2, kMapTop)[1],
            p.at(kBarLeft + kBarWidth / 2, kMapTop + kMapSide - 1)[1]);
}

TEST_F(HartabPlot, MapIsTheRightWayUpInBothAngles) {
  // f = sin a + 2 sin b, fitted exactly: largest at (90, 90), and each angle
  // alone decides which half is greener.
  std::string input;
  for (int a = -165; a < 180; a += 30)
    for (int b = -165; b < 180; b += 30)
      input += std::to_string(a) + " " + std::to_string(b) + " " +
               std::to_string(std::sin(a * 3.14159265358979 / 180.0) +
                              2.0 * std::sin(b * 3.14159265358979 / 180.0)) +
               "\n";
  const std::string path = (dir_ / "map.png").string();
  auto r = plot(path, input);
  ASSERT_EQ(r.status, 0) << r.err;
  const Picture p = read_png(path);
  ASSERT_TRUE(p.ok);
  const auto green = [&](double a, double b) { return p.at(map_column(a), map_row(b))[1]; };
  EXPECT_GT(green(0.0, 90.0), green(0.0, -90.0) + 60);
  EXPECT_GT(green(90.0, 0.0), green(-90.0, 0.0) + 30);
  EXPECT_GT(green(90.0, 90.0), green(-90.0, 90.0));
  EXPECT_GT(green(-90.0, 90.0), green(90.0, -90.0));
}

TEST(HartabPlotLayout, AnyFiniteAngleLandsOnTheMap) {
  // The remainder decides, however large the angle (no cast out of range).
  const double huge = std::ldexp(360.0, 80);  // a whole number of turns
  EXPECT_EQ(map_column(huge), map_column(0.0));
  EXPECT_EQ(map_row(-huge), map_row(0.0));
  EXPECT_EQ(map_column(45.5 + 360.0 * 1e6), map_column(45.5));
  EXPECT_EQ(map_row(-45.5 - 360.0 * 1e6), map_row(-45.5));
  EXPECT_EQ(map_column(180.0), kMapLeft);
  EXPECT_EQ(map_row(180.0), kMapTop + kMapSide - 1);
  for (double a : {1e26, -1e26, 3.4e38, -3.4e38, 1e300, -1e300}) {
    SCOPED_TRACE(a);
    EXPECT_GE(map_column(a), kMapLeft);
    EXPECT_LT(map_column(a), kMapLeft + kMapSide);
    EXPECT_GE(map_row(a), kMapTop);
    EXPECT_LT(map_row(a), kMapTop + kMapSide);
  }
}

TEST_F(HartabPlot, ReplacesARegularFileWhole) {
  const std::string path = (dir_ / "old.png").string();
  std::ofstream(path) << "old contents";
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // A refusal leaves the old file as it was.
  auto bad = plot(path, "1 x 3\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(zan::test::file_bytes(path), "old contents");
  // A symbolic link keeps pointing at the picture (the file it names is
  // written in place, as the file writer writes every link).
  const std::string link = (dir_ / "link.png").string();
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  auto r = plot(link, input_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_png(path).ok);
  EXPECT_TRUE(fs::is_symlink(link));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary is left behind.
  auto names = listing();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.png", "old.png"}));
}

TEST_F(HartabPlot, FailuresAreReportedAndLeaveNoFile) {
  if (access("/dev/full", W_OK) == 0) {
    auto full = plot("/dev/full", input_);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "hartab-plot: cannot write /dev/full: write: No space left on device\n");
  }
  // Standard output under a name, onto a full device: one report.
  const auto stdout_full = zan::test::run_in_child([&] {
    zan::test::stdout_to_full_device();
    zan::test::exec_program(ZAN_HARTAB_PLOT_PATH, {"--hmax", "1", "--wt", "0", "-p", "/dev/stdout"});
  }, input_);
  EXPECT_EQ(stdout_full.status, 1);
  EXPECT_EQ(stdout_full.err, "hartab-plot: cannot write /dev/stdout: close: No space left on device\n");
  const std::string missing = (dir_ / "no" / "such.png").string();
  auto r = plot(missing, input_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "hartab-plot: cannot write " + missing + ": open: No such file or directory\n");
  EXPECT_TRUE(listing().empty());
  auto none = zan::test::run_program(ZAN_HARTAB_PLOT_PATH, {"--hmax", "1"}, input_);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "hartab-plot: no picture file given (-p FILE)\n");
}

TEST_F(HartabPlot, InputIsReadAsHartabReadsIt) {
  const std::string path = (dir_ / "map.png").string();
  // The item echoed escaped; nothing is written.
  auto bad = plot(path, "1 2 3\n\x01\xff 2 3\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "hartab-plot: read error on line 2: \"\\x01\\xff\" is not a number\n");
  EXPECT_TRUE(listing().empty());
  // A byte-order mark before the first sample is no item.
  auto marked = plot(path, "\xef\xbb\xbf" + input_);
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_TRUE(read_png(path).ok);
}

TEST_F(HartabPlot, ProgressCarriesItsName) {
  const std::string path = (dir_ / "map.png").string();
  const auto t = zan::test::run_program_on_terminal(ZAN_HARTAB_PLOT_PATH,
                                                    {"--hmax", "1", "--wt", "0", "-p", path}, input_);
  if (t.status == 90) GTEST_SKIP() << "no pseudo-terminal";
  EXPECT_NE(t.out.find("hartab-plot: solving done in "), std::string::npos) << t.out;
  EXPECT_EQ(t.out.find("hartab:"), std::string::npos) << t.out;
}

TEST_F(HartabPlot, MemoryLimitsEndWithAMessageBeforeAnyOutput) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  const std::string path = (dir_ / "map.png").string();
  const std::string big = zan::test::million_samples();  // outgrows the limit while it is read
  auto r = zan::test::run_program_limited(ZAN_HARTAB_PLOT_PATH, 40000, {"-p", path}, big);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.err.rfind("hartab-plot: not enough memory", 0), 0u) << r.err;
  auto m = zan::test::run_program_limited(ZAN_HARTAB_PLOT_PATH, 40000, {"--hmax", "22", "-p", path}, input_);
  EXPECT_EQ(m.status, 1);
  EXPECT_EQ(m.err.rfind("hartab-plot: hmax 22 needs ", 0), 0u) << m.err;
  EXPECT_TRUE(listing().empty());
}

}  // namespace
