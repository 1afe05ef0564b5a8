// The sample reader of hartab on arbitrary bytes: every sample it returns
// is finite, and the report of a read error names a line of the input and
// shows the item as a short line of printable text.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fuzz/harness.hpp"
#include "hartab/input.hpp"

namespace {

using zan::fuzz::check;

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  const std::string text = zan::fuzz::as_text(data, size);
  std::vector<zan::hartab::Sample> samples;
  zan::hartab::ReadError error;
  if (zan::hartab::read_samples(text, samples, error)) {
    for (const auto& s : samples) {
      check(std::isfinite(s.a) && std::isfinite(s.b) && std::isfinite(s.v), "a sample that is not finite");
    }
    return 0;
  }
  const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
  check(error.line >= 1 && error.line <= lines, "the error names a line the input does not have");
  check(error.text.empty() || text.find(error.text) != std::string::npos, "the item is not in the input");
  const std::string m = zan::hartab::read_error_message(error);
  // "read error on line N: " + quote + 40 shown bytes at 4 characters each
  // + the ellipsis (3 bytes) + the rest.
  check(m.size() <= 40 + 20 + 1 + 160 + 3 + 17, "the echo is not cut");
  for (std::size_t k = 0; k < m.size(); ++k) {
    const auto c = static_cast<unsigned char>(m[k]);
    const bool ellipsis = m.compare(k, 3, "\xe2\x80\xa6") == 0;
    check((c >= 0x20 && c < 0x7f) || ellipsis, "a byte of the echo is not printable");
    if (ellipsis) k += 2;
  }
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(samples, one_input)
