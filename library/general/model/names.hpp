// Names around the registry: the composed names by which messages refer to
// residues and atoms, wildcard matching, lookup of signed atom-name lists,
// an index sort of names and case conversion.  Nothing here allocates
// except the returned texts of `upper` and `lower`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "library/base/escape.hpp"
#include "library/base/fixed_text.hpp"
#include "library/general/model/registry.hpp"

namespace zan::model {

using SymTag = FixedText<8>;

// A composed name "(tag)chain|residue:atom" in the caller's field; parts
// named ",,,," (and a blank tag or chain) are left out.  With an atom part
// the text is right-aligned in the field, else left-aligned.  A field too
// short for the text is an internal error, reported before anything is
// written.
void namebuild(const SymTag& tag, const Name4& chain, const Name4& residue, const AtomName& atom,
               std::span<char> out);
// The residue's composed name; all blanks for rss -1.  Here and below, a
// record number that names no record ends the run (checkrecord).
void namerss(std::int32_t rss, std::span<char> out);
// The atom's composed name with the given symmetry tag.
void nameatm(const SymTag& tag, std::int32_t atm, std::span<char> out);

template <std::size_t W>
void namebuild(const SymTag& tag, const Name4& chain, const Name4& residue, const AtomName& atom,
               FixedText<W>& out) {
  namebuild(tag, chain, residue, atom, std::span<char>(out.data(), W));
}
template <std::size_t W>
void namerss(std::int32_t rss, FixedText<W>& out) {
  namerss(rss, std::span<char>(out.data(), W));
}
template <std::size_t W>
void nameatm(const SymTag& tag, std::int32_t atm, FixedText<W>& out) {
  nameatm(tag, atm, std::span<char>(out.data(), W));
}

// The two forms the library's messages use: "A|12" in 9 characters (the
// first 9 of the composed name in 16), and characters 9 to 22 of the
// atom's composed name in 24.  A residue may also be given by its parent's
// name (a chain or a chain type) and its own, whether or not it exists;
// rss -1 gives blanks.
FixedText<9> rsslabel(const Name4& parent, const Name4& residue);
FixedText<9> rsslabel(std::int32_t rss);
FixedText<14> atmlabel(std::int32_t atm);

// A name as a message or report shows it: its whole field, with the
// control bytes a caller may have put in it escaped (zan::escape_text).
template <std::size_t W>
std::string shown(const FixedText<W>& name) {
  return escape_text(name.view());
}

// "?" one character, "*" any run, taking the first place the next pattern
// character occurs and never trying a later one; trailing blanks ignored.
bool namematch(std::string_view name, std::string_view pattern);

// Whether the atom's chain, residue and atom names equal the patterns,
// where a pattern "*" matches any name.
bool match(std::int32_t atm, const Name4& chain, const Name4& residue, const AtomName& atom);

// The name without a leading "-" or "+" in out (at least 6 characters);
// false exactly when the sign was "+".
bool trname(std::string_view name, std::span<char> out);

// For each name the first defined atom of that name, searched from head1,
// or from head2 for names signed "+"; -1 where none.  True when all found.
bool locate(const AtomName* names, std::int32_t n, std::int32_t* found, std::int32_t head1,
            std::int32_t head2);

// Whether a sorts strictly before b, blank-filled, by unsigned byte codes.
bool name_before(std::string_view a, std::string_view b);

// order(1..n) lists the names in ascending order.  An exchange sort whose
// treatment of equal names other code depends on: "B A B A" gives 2 4 3 1.
template <class Text>
void sortnames(std::int32_t n, const Text* names, std::int32_t* order) {
  auto text = [&](std::int32_t i) -> std::string_view {
    if constexpr (requires { names[0].view(); })
      return names[order[i - 1] - 1].view();
    else
      return std::string_view(names[order[i - 1] - 1]);
  };
  for (std::int32_t i = 1; i <= n; ++i) order[i - 1] = i;
  for (std::int32_t c = 1; c < n; ++c)
    for (std::int32_t e = c + 1; e <= n; ++e)
      if (name_before(text(e), text(c))) std::swap(order[e - 1], order[c - 1]);
}

// Case conversion of ASCII letters, other bytes unchanged; the result has
// `length` characters, blank-filled past the text.
std::string upper(std::string_view text, std::size_t length);
std::string lower(std::string_view text, std::size_t length);
inline std::string upper(std::string_view text) { return upper(text, text.size()); }
inline std::string lower(std::string_view text) { return lower(text, text.size()); }

}  // namespace zan::model
