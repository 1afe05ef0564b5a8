// Files as the tests see them: whole contents as bytes, a folder's names
// and a fresh folder of one's own.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace zan::test {

// The whole file, byte for byte ("" when it cannot be read).
std::string file_bytes(const std::string& path);
// Replaces the file's contents with `bytes` (directly, no temporary).
void write_file_bytes(const std::string& path, std::string_view bytes);
// The names in a folder, without "." and "..".
std::set<std::string> folder_names(const std::string& dir);
// A new, empty folder under the test's temporary folder, named from `stem`
// and made unique; its path ends with "/".  Empty when none could be made.
std::string make_temp_folder(std::string_view stem);

// `got` must equal the golden file `name` in `folder` (a path from the
// source tree's root) byte for byte; on a difference it is left as
// "<name>.actual" in the test's temporary folder for inspection.
void expect_golden(std::string_view folder, const std::string& name, const std::string& got);

}  // namespace zan::test
