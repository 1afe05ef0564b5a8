// What every fuzzing harness shares: reports that end the process turned
// into an exception, the state each input starts from, property checks, and
// the registration through which one ordinary test replays stored inputs.
//
// Built with libFuzzer (ZAN_LIBFUZZER), a harness file is the fuzz target's
// entry point; built without, it registers its function under its surface's
// name so that tests/fuzz replays fuzz/regressions/<surface>/ through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zan::fuzz {

// Thrown by the terminate hook after the report's text was written: the
// process would have ended here with `status`.
struct ProcessEnded {
  int status;
};

// Installs the hook (the first time) and brings back the state every input
// starts from: an empty standard-output writer, empty option registries, the
// unset crystal tables and the first random draw.
void fresh_input();

// A property that failed is a fault like a crash: the message, then abort.
void check(bool ok, std::string_view what);

// The input as a string and cut into pieces at each byte `sep`.
std::string as_text(const std::uint8_t* data, std::size_t size);
std::vector<std::string> split(std::string_view text, char sep);

// Reads the next n bytes of the input, or zeros past its end.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
  std::uint8_t byte();
  float raw_float();  // any bit pattern
  std::size_t left() const { return n_; }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
};

// The harnesses' own reading of a decimal float, apart from the number
// reader they check: a sign, digits with an optional point, an optional
// exponent after E or D, converted by the C library (correctly rounded);
// none for any other text or a value beyond the 4-byte range.  `form` tells
// whether the text had the form of a number at all.
std::optional<float> plain_float(std::string_view text, bool* form = nullptr);

// A fresh folder under the system's temporary folder for one input,
// removed with everything in it afterwards, for harnesses that write files.
struct InputFolder {
  std::string path;  // without a final "/"
  explicit InputFolder(std::string_view stem);
  ~InputFolder();
  InputFolder(const InputFolder&) = delete;
  InputFolder& operator=(const InputFolder&) = delete;
  // How many entries the folder holds (a refused write leaves no other).
  std::ptrdiff_t files() const;
};

// A file's whole text; "" when it cannot be read.
std::string file_text(const std::string& path);

using Harness = int (*)(const std::uint8_t*, std::size_t);

struct Registration {
  Registration(const char* surface, Harness harness);
};

// The harness registered for a surface, or nullptr.
Harness find_harness(std::string_view surface);

// The names of every registered surface, sorted.
std::vector<std::string> registered_surfaces();

}  // namespace zan::fuzz

#ifdef ZAN_LIBFUZZER
#define ZAN_FUZZ_TARGET(surface, fn) \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return fn(data, size); }
#else
#define ZAN_FUZZ_TARGET(surface, fn) \
  static const ::zan::fuzz::Registration zan_fuzz_registration_##surface(#surface, fn);
#endif
