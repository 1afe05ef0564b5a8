/*
 * Gives the fuzz targets a repeatable start, a way to draw values from the input, and a table that
 * finds a target by name. A target calls fresh_input before it touches the library, because the
 * state reset there is global and would carry over from the input before. From then on a report
 * that would end the process arrives as a ProcessEnded exception, while a failed check aborts.
 */
#include "fuzz/harness.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "cla/cla.hpp"
#include "library/base/output.hpp"
#include "library/base/process.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/math/random.hpp"

namespace zan::fuzz {

namespace {

[[noreturn]] void throw_ended(int status) { throw ProcessEnded{status}; }

// Registrations run while static objects are being built, in no fixed order across source files,
// so the map is made on first use.
std::map<std::string, Harness, std::less<>>& registry() {
  static std::map<std::string, Harness, std::less<>> r;
  return r;
}

}  // namespace

void fresh_input() {
  set_terminate_hook(throw_ended);
  out().reset();
  cla::cla_init();
  cla::cla_set_arguments({});
  sym::crystal = sym::Crystal{};
  sym::ccrystal = sym::CCrystal{};
  math::resetrandom();
}

void check(bool ok, std::string_view what) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

std::string as_text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The piece after the last separator is kept even when empty: "a\n" gives "a" and "", and an empty
// text gives one empty piece.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::size_t b = 0;
  for (;;) {
    std::size_t e = text.find(sep, b);
    if (e == std::string_view::npos) {
      parts.emplace_back(text.substr(b));
      return parts;
    }
    parts.emplace_back(text.substr(b, e - b));
    b = e + 1;
  }
}

std::optional<float> plain_float(std::string_view t, bool* form) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Cleared first, so that a return before the whole text has matched leaves it false. "1e99"
  // matches and then overflows, giving no value but a true form.
  if (form != nullptr) *form = false;
  std::size_t i = 0, digits = 0;
  std::string c;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) c += t[i++];
  for (; i < t.size() && digit(t[i]); ++i, ++digits) c += t[i];
  if (i < t.size() && t[i] == '.') {
    c += t[i++];
    for (; i < t.size() && digit(t[i]); ++i, ++digits) c += t[i];
  }
  // Digits on both sides of the point count together: "5." and ".5" pass, "." does not.
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    // strtof does not take D as an exponent letter, so "1.5D3" is converted as "1.5e3".
    c += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) c += t[i++];
    std::size_t e = 0;
    for (; i < t.size() && digit(t[i]); ++i, ++e) c += t[i];
    if (e == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  if (form != nullptr) *form = true;
  const float v = std::strtof(c.c_str(), nullptr);
  if (std::isinf(v)) return std::nullopt;
  return v;
}

std::uint8_t Bytes::byte() {
  if (n_ == 0) return 0;
  --n_;
  return *p_++;
}

float Bytes::raw_float() {
  std::uint8_t b[4];
  for (auto& x : b) x = byte();
  float f;
  std::memcpy(&f, b, sizeof f);
  return f;
}

InputFolder::InputFolder(std::string_view stem) {
  // mkdtemp replaces the six X in place, so t holds the real name afterwards.
  std::string t = (std::filesystem::temp_directory_path() / (std::string(stem) + "_XXXXXX")).string();
  check(mkdtemp(t.data()) != nullptr, "no temporary folder");
  path = t;
}

InputFolder::~InputFolder() {
  // With an error code remove_all does not throw on a file system error, which matters while a
  // ProcessEnded is unwinding.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::ptrdiff_t InputFolder::files() const {
  return std::distance(std::filesystem::directory_iterator(path), std::filesystem::directory_iterator());
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Registration::Registration(const char* surface, Harness harness) { registry()[surface] = harness; }

Harness find_harness(std::string_view surface) {
  auto it = registry().find(surface);
  return it == registry().end() ? nullptr : it->second;
}

std::vector<std::string> registered_surfaces() {
  std::vector<std::string> names;
  for (const auto& [name, harness] : registry()) names.push_back(name);
  return names;
}

}  // namespace zan::fuzz
