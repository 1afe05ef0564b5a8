// The sample reader of hartab on arbitrary bytes, fed in pieces cut where
// the input says, against a plain reading of the whole text made here line
// by line: the same samples bit for bit, or the same error (line, item and
// kind); and the report of a read error is a short line of printable text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "hartab/input.hpp"

namespace {

using zan::fuzz::check;
using zan::hartab::Sample;

struct Reading {
  bool ok = true;
  std::vector<Sample> samples;
  std::int64_t line = 0;
  std::string item;
  bool out_of_range = false;
};

// The input's rules read the simple way: the text cut into lines, a
// carriage return that ends a line dropped, each line cut into items at
// blanks, tabs and commas; three items make a sample and the rest of that
// line is dropped.
Reading plain_reading(std::string text) {
  Reading r;
  if (text.rfind("\xef\xbb\xbf", 0) == 0) text.erase(0, 3);
  float item[3];
  int have = 0;
  bool comma_pending = true;
  std::int64_t line = 0;
  std::size_t b = 0;
  while (b < text.size()) {
    ++line;
    std::size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    std::string l = text.substr(b, e - b);
    b = e + 1;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    std::size_t i = 0;
    while (i < l.size()) {
      const char c = l[i];
      if (c == ' ' || c == '\t') {
        ++i;
        continue;
      }
      if (c == ',') {
        if (comma_pending) {
          r.ok = false;
          r.line = line;
          return r;
        }
        comma_pending = true;
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < l.size() && l[j] != ' ' && l[j] != '\t' && l[j] != ',') ++j;
      const std::string word = l.substr(i, j - i);
      i = j;
      bool form = false;
      const auto v = zan::fuzz::plain_float(word, &form);
      if (!v) {
        r.ok = false;
        r.line = line;
        r.item = word.substr(0, 41);
        r.out_of_range = form;
        return r;
      }
      item[have++] = *v;
      comma_pending = false;
      if (have == 3) {
        r.samples.push_back({item[0], item[1], item[2]});
        have = 0;
        comma_pending = true;
        break;  // the rest of the line
      }
    }
  }
  return r;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  if (size == 0) return 0;
  // The first byte sets the size of the pieces (1 to 256 bytes).
  const std::size_t piece = static_cast<std::size_t>(data[0]) + 1;
  const std::string text = zan::fuzz::as_text(data + 1, size - 1);

  std::vector<Sample> samples;
  zan::hartab::SampleReader reader(samples);
  bool ok = true;
  for (std::size_t b = 0; ok && b < text.size(); b += piece) {
    ok = reader.feed(std::string_view(text).substr(b, piece));
  }
  if (ok) ok = reader.finish();

  const Reading want = plain_reading(text);
  check(ok == want.ok, "the reader and the plain reading disagree on whether the input is read");
  check(samples.size() == want.samples.size(), "the reader and the plain reading give other samples");
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample &s = samples[i], &w = want.samples[i];
    check(same_bits(s.a, w.a) && same_bits(s.b, w.b) && same_bits(s.v, w.v),
          "a sample differs from the plain reading");
  }
  // The whole text at once reads the same.
  std::vector<Sample> whole;
  zan::hartab::ReadError whole_error;
  check(zan::hartab::read_samples(text, whole, whole_error) == ok, "pieces and the whole text disagree");
  check(whole.size() == samples.size(), "pieces and the whole text give other samples");
  if (ok) return 0;

  const zan::hartab::ReadError& error = reader.error();
  check(error.line == want.line, "the error names another line than the plain reading");
  check(error.text == want.item, "the error shows another item than the plain reading");
  check(error.out_of_range == want.out_of_range, "the error's kind differs from the plain reading");
  check(whole_error.line == error.line && whole_error.text == error.text,
        "pieces and the whole text err apart");
  const std::string m = zan::hartab::read_error_message(error);
  // "read error on line N: " + quote + 40 shown bytes at 4 characters each
  // + the ellipsis (3 bytes) + the rest.
  check(m.size() <= 40 + 20 + 1 + 160 + 3 + 40, "the echo is not cut");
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
