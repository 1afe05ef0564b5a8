/*
 * Reads and writes whole files as raw bytes, lists folders and makes temporary ones;
 * expect_golden() builds on these, finding the wanted bytes through source_path() and saving the
 * actual ones when they differ.
 */
#include "tests/support/files.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "tests/support/child.hpp"

namespace zan::test {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> folder_names(const std::string& dir) {
  std::set<std::string> names;
  // A folder that cannot be opened gives an empty set, just like an empty folder.
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

std::string make_temp_folder(std::string_view stem) {
  std::string t = ::testing::TempDir() + std::string(stem) + "_XXXXXX";
  // mkdtemp replaces the six X characters inside t itself, so t holds the final name afterwards.
  if (mkdtemp(t.data()) == nullptr) return {};
  return t + "/";
}

void expect_golden(std::string_view folder, const std::string& name, const std::string& got) {
  const std::string want = file_bytes(source_path(std::string(folder) + name));
  EXPECT_EQ(got, want) << name;
  if (got != want) write_file_bytes(::testing::TempDir() + name + ".actual", got);
}

}  // namespace zan::test
