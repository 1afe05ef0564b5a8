// Joining the parts of a split cross-validation into what one run writes.
//
// A part is the output of hartab --ccv --start S --count C: its marker line
// (part_marker.hpp), then what the run writes: the first line ("{", the
// order in 3 characters, ", ", the full fit, ","), then "{", its lists
// separated by ", " and a line end, and "}}" (a part without lists: "{}}").
// The joined text is exactly what hartab --ccv (or --ccv --start S0)
// writes over the same samples: the first line, "{", the lists of samples
// S0 to N in order, "}}", without the markers.
//
// The parts are taken in the order of their S (parts of equal S in the
// order given) and are refused, naming the part and the reason, when:
//  - a part has no marker, or its text is not what hartab writes (a list
//    that is not n numbers in 15-character fields, words between braces,
//    text after the final "}}");
//  - a part differs from the first in N, hmax, wt or the input's digest,
//    or in its first line (the order and the full fit);
//  - a part holds more or fewer lists than its range S-L has samples
//    among 1..N (a part cut short may hold fewer, see below);
//  - two complete parts have the same range (a part given twice), or two
//    parts hold a list of the same sample;
//  - a part holds a list of a sample before S0;
//  - a sample from S0 to N is held by no part: the refusal names every
//    missing sample (an array task that never ran, the first included).
//
// A part cut short (its run was killed, its text ends before its final
// "}}") counts for the lists it holds complete, up to a list's closing
// brace, and its marker keeps the range it was asked for.  The rest of its
// range is run as one more part, --start S+k --count C-k after k complete
// lists, which carries its own marker S+k-L: the two markers are not
// merged, the join only asks that the lists the parts hold cover every
// sample once.  A part cut short even before the end of its first line
// counts for no list; what it holds of the first line must agree with the
// other parts'.  Rerunning the whole range instead of the rest makes two
// parts hold the same lists, which is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zan::hartab {

struct JoinPart {
  std::string name;       // as the caller named it; escaped in refusals
  std::string_view text;  // the part's whole text
};

// An accepted join: views into the parts' texts.
struct Joined {
  std::string_view first_line;          // with its line end
  std::vector<std::string_view> lists;  // samples S0..N in order, each "{...}"
};

struct JoinResult {
  std::optional<Joined> joined;  // set when the parts make up one run
  std::string refusal;           // else why not, one line without line end
};

// Checks the parts and joins them (nothing ends the process).  `start` is
// S0, the first sample the joined run leaves out (1 or more).
JoinResult join_parts(const std::vector<JoinPart>& parts, std::int64_t start = 1);

// Hands the joined text to `put` piece by piece, in order.
template <class Put>
void put_joined(const Joined& j, Put&& put) {
  put(j.first_line);
  put(std::string_view("{"));
  for (std::size_t i = 0; i < j.lists.size(); ++i) {
    put(j.lists[i]);
    if (i + 1 < j.lists.size()) put(std::string_view(", \n"));
  }
  put(std::string_view("}}\n"));
}

// The joined text as one string (tests and the fuzzing harness).
std::string joined_text(const Joined& j);

}  // namespace zan::hartab
