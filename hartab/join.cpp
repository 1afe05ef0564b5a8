/*
 * Reads each part's text into views, then either refuses the set at the first fault or strings the
 * lists together in sample order. read_part checks one text against a layout computed from its
 * marker's order, so later steps count lists instead of parsing. join_parts sorts what it read by
 * first sample, compares markers and first lines, and only then compares ranges; the overlap and
 * gap passes depend on that sort and on the list counts checked before them. The result still
 * points into the parts' texts, which must outlive it.
 */
#include "hartab/join.hpp"

#include <algorithm>
#include <bit>

#include "hartab/part_marker.hpp"
#include "library/base/escape.hpp"
#include "library/base/format.hpp"

namespace zan::hartab {

namespace {

// With its comma or closing brace a field takes 16 bytes, so field j of a list starts at 1 + 16 j,
// and a list of 9 coefficients is 145 bytes long.
constexpr std::size_t kField = 15;

// One part as read.
struct Part {
  // Survives the sort by sample, so a refusal can still look up the name the caller gave.
  std::size_t index = 0;  // in the caller's order
  PartMarker marker;
  std::string_view first_line;  // whole, or what a part cut short holds of it
  // Only a part with this set can be the reference that the other first lines are compared with.
  bool first_complete = false;
  // Complete lists only, braces included; entry k belongs to sample marker.first + k.
  std::vector<std::string_view> lists;
  bool complete = false;  // its final "}}" is there
};

// A coefficient field as the list writer writes it: blanks, then a
// fixed-point number with 8 decimals, "NaN", "Infinity" or "-Infinity"; or
// 15 asterisks.
bool coefficient_field(std::string_view f) {
  // An empty view would pass here too, but the callers hand over exactly kField characters.
  if (f.find_first_not_of('*') == std::string_view::npos) return true;
  const auto at = f.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  std::string_view t = f.substr(at);
  if (t == "NaN" || t == "Infinity" || t == "-Infinity") return true;
  if (t.starts_with('-')) t.remove_prefix(1);
  const auto point = t.find('.');
  if (point == std::string_view::npos || t.size() - point - 1 != 8) return false;
  auto digits = [](std::string_view d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // all_of holds for an empty range, so no digit need stand before the point: ".50000000" passes
  // like "0.50000000".
  return digits(t.substr(0, point)) && digits(t.substr(point + 1));
}

// Why `s` (16 n + 1 bytes) is not a list of n coefficients; "" when it is.
std::string list_fault(std::string_view s, std::int64_t n) {
  const std::string what = "no list of " + std::to_string(n) + " coefficients in 15-character fields";
  if (s.front() != '{' || s.back() != '}') return what;
  for (std::int64_t j = 0; j < n; ++j) {
    // For j = 2 the field covers bytes 33 to 47 and the comma before it is byte 32.
    const std::size_t at = 1 + static_cast<std::size_t>(j) * (kField + 1);
    if (j > 0 && s[at - 1] != ',') return what;
    if (!coefficient_field(s.substr(at, kField))) {
      return "coefficient " + std::to_string(j + 1) + " of its list is no number in a 15-character field";
    }
  }
  return "";
}

// What a list cut short holds: whole fields, then part of one, with no
// brace, comma or line end where a field stands.
bool list_prefix(std::string_view s, std::int64_t n) {
  if (s.empty()) return true;
  if (s.front() != '{') return false;
  for (std::int64_t j = 0; j < n; ++j) {
    const std::size_t at = 1 + static_cast<std::size_t>(j) * (kField + 1);
    if (j > 0) {
      if (at - 1 >= s.size()) return true;
      if (s[at - 1] != ',') return false;
    }
    if (at >= s.size()) return true;
    const std::string_view f = s.substr(at, kField);
    // A whole field can be judged as a number. A cut one cannot, since "-1.2" may be the start of
    // a good field, so it is refused only for characters that no field contains.
    if (f.size() == kField) {
      if (!coefficient_field(f)) return false;
    } else if (f.find_first_of("{},\n") != std::string_view::npos) {
      return false;
    }
  }
  // read_part passes fewer than 16 n + 1 bytes, so the closing brace, the last of them, is never
  // there to check.
  return true;
}

// Reads one part; "" when it is what a part's run writes (complete or cut
// short), else the fault.
std::string read_part(std::string_view text, Part& p) {
  if (text.empty()) return "is empty (its run wrote nothing)";
  const auto eol = text.find('\n');
  // A first line without its line end counts as no marker, even if its text is whole.
  const auto marker = eol == std::string_view::npos ? std::nullopt : read_part_marker(text.substr(0, eol));
  if (!marker) {
    return "its first line is no part marker (\"/* hartab part: samples S-L of N; ... */\", written by "
           "hartab --ccv --start S --count C)";
  }
  p.marker = *marker;
  const std::string_view rest = text.substr(eol + 1);
  // The order fixes all the sizes below: hmax 1 gives side 3, n = 9, lists of 145 bytes and, with
  // a head of 6, a first line of 153.
  const std::int64_t side = 2 * std::int64_t{p.marker.hmax} + 1;
  const std::int64_t n = side * side;
  const std::size_t list_size = static_cast<std::size_t>(n) * (kField + 1) + 1;
  const std::string head = "{" + fmt_i(p.marker.hmax, 3) + ", ";
  const std::size_t first_size = head.size() + list_size + 2;

  if (rest.size() < first_size) {
    // Cut short inside the first line: checked against the others' below.
    p.first_line = rest;
    return "";
  }
  p.first_line = rest.substr(0, first_size);
  p.first_complete = true;
  if (!p.first_line.starts_with(head) || !p.first_line.ends_with(",\n")) {
    return "line 2 is not \"{" + fmt_i(p.marker.hmax, 3) + ", \", the full fit and \",\" (order " +
           std::to_string(p.marker.hmax) + ", as its marker says)";
  }
  if (auto f = list_fault(p.first_line.substr(head.size(), list_size), n); !f.empty()) return "line 2: " + f;

  std::size_t at = first_size;
  auto line = [&p]() { return "line " + std::to_string(3 + p.lists.size()); };
  // Ending right after the first line is a cut, not a fault: complete stays false and the part
  // counts for no list.
  if (at == rest.size()) return "";
  if (rest[at] != '{') return "line 3 does not open the lists with \"{\"";
  ++at;
  auto end_of_lists = [&]() -> std::string {
    p.complete = true;
    // `at` stands on the "}}" here; one line end may follow it, or nothing.
    const std::string_view after = rest.substr(at + 2);
    if (after.empty() || after == "\n") return "";
    const std::size_t last_line = p.lists.empty() ? 3 : 2 + p.lists.size();
    return "text after the end of its lists (the \"}}\" on line " + std::to_string(last_line) + ")";
  };
  if (rest.substr(at).starts_with("}}")) return end_of_lists();
  // Cut between the two closing braces: accepted, but the part does not count as complete.
  if (rest.substr(at) == "}") return "";
  while (true) {
    const std::string_view left = rest.substr(at);
    // What is left here adds no list to the part, yet it must still look like the start of one.
    if (left.size() < list_size) {
      if (!list_prefix(left, n)) {
        return line() + " is no list of " + std::to_string(n) + " coefficients in 15-character fields";
      }
      return "";  // cut short inside a list
    }
    const std::string_view list = left.substr(0, list_size);
    if (auto f = list_fault(list, n); !f.empty()) return line() + (f.starts_with("no ") ? " is " : ": ") + f;
    p.lists.push_back(list);
    at += list_size;
    const std::string_view after = rest.substr(at);
    if (after.starts_with(", \n")) {
      at += 3;
      if (at == rest.size()) return "";
      continue;
    }
    if (after.starts_with("}}")) return end_of_lists();
    // The reversed starts_with asks whether what is left is itself a beginning of the separator:
    // nothing, "," or ", ".
    if (std::string_view(", \n").starts_with(after) || after == "}") return "";
    // The list just read stands on the line before line()'s.
    return "line " + std::to_string(2 + p.lists.size()) +
           " does not go on with \", \" and a line end, or end the lists with \"}}\"";
  }
}

// A dash appears only when a and b differ; join_parts relies on that to choose between "sample"
// and "samples".
std::string range_text(std::int64_t a, std::int64_t b) {
  return a == b ? std::to_string(a) : std::to_string(a) + "-" + std::to_string(b);
}

}  // namespace

JoinResult join_parts(const std::vector<JoinPart>& given, std::int64_t start) {
  JoinResult r;
  auto name = [&given](const Part& p) { return escape_text(given[p.index].name); };
  auto refuse = [&r](std::string text) {
    r.refusal = std::move(text);
    return r;
  };
  if (given.empty()) return refuse("no part given");
  if (start < 1) return refuse("the start must be 1 or more, not " + std::to_string(start));

  std::vector<Part> parts(given.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    parts[i].index = i;
    // Runs before the sort, so the first faulty part in the caller's order is the one named.
    if (auto f = read_part(given[i].text, parts[i]); !f.empty()) return refuse(name(parts[i]) + ": " + f);
  }
  std::stable_sort(parts.begin(), parts.end(),
                   [](const Part& a, const Part& b) { return a.marker.first < b.marker.first; });

  // One run: the same samples, order, weight and full fit in every part.
  const Part& ref = parts.front();
  const PartMarker& m0 = ref.marker;
  for (const Part& p : parts) {
    const PartMarker& m = p.marker;
    auto differs = [&](const std::string& what, const std::string& got, const std::string& want) {
      return refuse(name(p) + ": its " + what + " (" + got + ") differs from that of " + name(ref) + " (" +
                    want + ")");
    };
    if (m.samples != m0.samples) {
      return differs("number of samples", std::to_string(m.samples), std::to_string(m0.samples));
    }
    if (m.hmax != m0.hmax) return differs("order hmax", std::to_string(m.hmax), std::to_string(m0.hmax));
    // Compares bits, not values: 0 and -0 are equal as floats but count as different weights here.
    if (std::bit_cast<std::uint32_t>(m.wt) != std::bit_cast<std::uint32_t>(m0.wt)) {
      return differs("weight wt", hex_float(m.wt), hex_float(m0.wt));
    }
    if (m.digest != m0.digest) {
      return refuse(name(p) + ": its input (the samples' digest) differs from that of " + name(ref));
    }
  }
  const auto whole = std::find_if(parts.begin(), parts.end(), [](const Part& p) { return p.first_complete; });
  if (whole == parts.end()) {
    return refuse(name(ref) +
                  ": cut short inside its first line (the full fit), and no other part holds it whole");
  }
  for (const Part& p : parts) {
    // A cut first line need only be a beginning of the whole one, which an empty one is too.
    if (p.first_complete ? p.first_line != whole->first_line : !whole->first_line.starts_with(p.first_line)) {
      return refuse(name(p) + ": its first line (the order and the full fit) differs from that of " +
                    name(*whole));
    }
  }

  // Each part's lists against its range, then the ranges against each other.
  const std::int64_t N = m0.samples;
  for (const Part& p : parts) {
    const PartMarker& m = p.marker;
    // With N = 10, the range 8-12 wants 3 lists and the range 11-15 wants none.
    const std::int64_t want = m.first > N ? 0 : std::min(m.last, N) - m.first + 1;
    const auto got = static_cast<std::int64_t>(p.lists.size());
    // Too many lists are a fault in any part, too few only in one that reached its "}}". After
    // this loop no part holds a sample beyond N.
    if (got > want || (p.complete && got < want)) {
      return refuse(name(p) + ": it holds " + std::to_string(got) + (got == 1 ? " list" : " lists") +
                    ", but its samples " + range_text(m.first, m.last) + " of " + std::to_string(N) +
                    " have " + std::to_string(want));
    }
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Equal first samples stand side by side after the sort, so the inner loop can stop at the
    // first different one. This catches repeated ranges beyond N, which hold no lists and would
    // pass the overlap check below. Parts cut short are let through, so one that stopped before
    // its first list can be joined with a rerun of its whole range.
    for (std::size_t k = i + 1; k < parts.size() && parts[k].marker.first == parts[i].marker.first; ++k) {
      if (parts[i].complete && parts[k].complete && parts[k].marker.last == parts[i].marker.last) {
        return refuse(name(parts[k]) + ": it repeats the samples " +
                      range_text(parts[i].marker.first, parts[i].marker.last) + " of " + name(parts[i]));
      }
    }
  }
  std::int64_t covered = 0;  // the last sample held so far, by `holder`
  const Part* holder = nullptr;
  for (const Part& p : parts) {
    if (p.lists.empty()) continue;
    const std::int64_t a = p.marker.first;
    const std::int64_t b = a + static_cast<std::int64_t>(p.lists.size()) - 1;
    // With start 5, a part holding samples 3-6 is refused for 3-4 only.
    if (a < start) {
      return refuse(name(p) + ": it holds samples " + range_text(a, std::min(b, start - 1)) +
                    ", before the start " + std::to_string(start));
    }
    // Starts never fall and earlier overlaps were refused, so `covered` is the highest sample held
    // and one comparison is enough: with 6 covered, a part holding 4-8 is refused for 4-6.
    // `covered` begins at 0 and `a` is at least 1, so `holder` is set whenever it is read.
    if (a <= covered) {
      return refuse(name(p) + ": its samples " + range_text(a, std::min(b, covered)) + " are also held by " +
                    name(*holder));
    }
    covered = b;
    holder = &p;
  }
  std::string missing;
  // `next` is the first sample not yet accounted for. With N = 10 and start 1, parts holding 1-3
  // and 6-8 leave "4-5, 9-10" missing.
  std::int64_t gaps = 0, next = start;
  auto gap = [&](std::int64_t a, std::int64_t b) {
    if (a > b) return;
    missing += (gaps++ > 0 ? ", " : "") + range_text(a, b);
  };
  for (const Part& p : parts) {
    if (p.lists.empty()) continue;
    gap(next, p.marker.first - 1);
    next = p.marker.first + static_cast<std::int64_t>(p.lists.size());
  }
  // The tail after the last list, or the whole range when no part holds a list. A start beyond N
  // leaves no gap, and the joined run then has no lists.
  gap(next, N);
  if (gaps > 0) {
    const bool one = gaps == 1 && missing.find('-') == std::string::npos;
    return refuse((one ? "sample " : "samples ") + missing + " of " + std::to_string(N) +
                  (one ? " is" : " are") + " missing (no part holds " + (one ? "its list)" : "their lists)"));
  }

  Joined j;
  j.first_line = whole->first_line;
  // The parts are sorted and have neither overlap nor gap by now, so appending them in turn gives
  // the samples in order.
  for (const Part& p : parts) j.lists.insert(j.lists.end(), p.lists.begin(), p.lists.end());
  r.joined = std::move(j);
  return r;
}

std::string joined_text(const Joined& j) {
  std::string s;
  // Goes through put_joined, so the string has the same bytes as output written piece by piece.
  put_joined(j, [&s](std::string_view piece) { s += piece; });
  return s;
}

}  // namespace zan::hartab
