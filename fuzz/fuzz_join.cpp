// The join of a split cross-validation's parts (join_parts) on arbitrary
// parts.  The input is pieces separated by zero bytes: the first is the
// start S0 (a number; anything else means 1), each further one a part's
// text.  Properties: a refusal is one printable line; an accepted join holds
// one list per sample from S0 to N, each of the order's size; the joined
// text, given the marker of a part of S0 to N, joins to itself; and the
// parts' order given does not change whether, or to what, they join.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "hartab/join.hpp"
#include "hartab/part_marker.hpp"
#include "library/base/numread.hpp"

namespace {

using zan::fuzz::check;
using namespace zan::hartab;

JoinResult join(const std::vector<std::string>& texts, std::int64_t start, bool reversed) {
  std::vector<JoinPart> parts;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    // Names beginning with "-" and holding a control byte, as users' files may.
    parts.push_back({(k % 2 ? "-part." : "part\t.") + std::to_string(k + 1), texts[k]});
  }
  if (reversed) std::reverse(parts.begin(), parts.end());
  return join_parts(parts, start);
}

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  const std::vector<std::string> pieces = zan::fuzz::split(zan::fuzz::as_text(data, size), '\0');
  const auto s = zan::parse_number<std::int64_t>(pieces.front());
  const std::int64_t start = s && *s >= 1 ? *s : 1;
  const std::vector<std::string> texts(pieces.begin() + 1, pieces.end());

  const JoinResult r = join(texts, start, false);
  const JoinResult back = join(texts, start, true);
  check(r.joined.has_value() == back.joined.has_value(), "the order of the parts decides the join");
  if (!r.joined) {
    check(!r.refusal.empty(), "a refusal without a reason");
    for (const char c : r.refusal) check(c >= 0x20 && c < 0x7f, "a refusal that is no printable line");
    return 0;
  }
  check(r.refusal.empty(), "an accepted join with a refusal");
  const std::string text = joined_text(*r.joined);
  check(joined_text(*back.joined) == text, "the order of the parts changes the joined text");

  // Every part agrees on the marker's N, hmax, wt and digest: take the first.
  const auto m = read_part_marker(texts.front().substr(0, texts.front().find('\n')));
  check(m.has_value(), "a part without marker joined");
  const std::int64_t N = m->samples;
  const Joined& j = *r.joined;
  check(static_cast<std::int64_t>(j.lists.size()) == std::max<std::int64_t>(0, N - start + 1),
        "the list count is not N - S0 + 1");
  const std::int64_t side = 2 * std::int64_t{m->hmax} + 1;
  const std::size_t list_size = static_cast<std::size_t>(side * side) * 16 + 1;
  for (const auto& l : j.lists) check(l.size() == list_size, "a list not of the order's size");
  check(j.first_line.size() == 6 + list_size + 2 && j.first_line.ends_with("},\n"),
        "a first line not of the order's size");

  // The joined run, as one part of all its samples, is its own join (a
  // part's start is a 4-byte integer).
  if (start > 2147483647) return 0;
  PartMarker whole = *m;
  whole.first = start;
  whole.last = std::max(start, N);
  const std::string part = part_marker_line(whole) + "\n" + text;
  const JoinResult again = join_parts({{"whole", part}}, start);
  check(again.joined && joined_text(*again.joined) == text, "the joined run does not join to itself");
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(join, one_input)
