// The name routines on texts from the bytes (pieces separated by newlines):
// wildcard matching against a reference matcher written here from the
// stated rule, case conversion byte by byte, the index sort (a permutation
// in order), composed names in fields of every width (refused only as an
// internal error, and never in a field as wide as the longest name), and
// the atom lookups over a small model made of the pieces.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "library/general/model/names.hpp"
#include "library/general/model/startup.hpp"

namespace {

using zan::fuzz::check;
using namespace zan::model;
using zan::FixedText;
using zan::trim_right;

// "*" runs to the first place the next pattern character occurs, as that
// character itself; "?" takes any one; trailing blanks ignored, an all-blank
// text being one blank.
bool reference_match(std::string n, std::string p) {
  for (std::string* s : {&n, &p}) {
    s->erase(s->find_last_not_of(' ') + 1);
    if (s->empty()) *s = " ";
  }
  std::size_t i = 0, j = 0;
  while (i < n.size()) {
    if (j == p.size()) return false;
    if (p[j] == '*') {
      if (j + 1 == p.size()) return true;
      const std::size_t k = n.find(p[j + 1], i);
      if (k == std::string::npos) return false;
      i = k;
      ++j;
    } else if (p[j] == '?' || p[j] == n[i]) {
      ++i;
      ++j;
    } else {
      return false;
    }
  }
  return j == p.size();
}

std::string_view trimmed(std::string_view s) {
  s = trim_right(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// A composed name in a field of width w, or "" when refused (an internal
// error, status 1).
std::string composed(const SymTag& tag, const Name4& chain, const Name4& residue, const AtomName& atom,
                     std::size_t w) {
  std::string field(w, '#');
  try {
    namebuild(tag, chain, residue, atom, std::span<char>(field.data(), w));
  } catch (const zan::fuzz::ProcessEnded& e) {
    check(e.status == 1, "status of a namebuild refusal");
    return "";
  }
  const std::string parts = tag.str() + chain.str() + residue.str() + atom.str();
  check(field.find('#') == std::string::npos || parts.find('#') != std::string::npos,
        "namebuild left part of its field unwritten");
  return field;
}

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  std::vector<std::string> p = zan::fuzz::split(zan::fuzz::as_text(data, size), '\n');
  if (p.size() > 24) p.resize(24);
  auto piece = [&](std::size_t k) -> const std::string& { return p[k % p.size()]; };

  for (std::size_t k = 0; k + 1 < p.size(); ++k) {
    check(namematch(p[k], p[k + 1]) == reference_match(p[k], p[k + 1]),
          "namematch differs from the reference");
    check(namematch(p[k], "*"), "\"*\" does not match everything");
  }
  for (const std::string& s : p) {
    const std::string u = upper(s), l = lower(s), w = upper(s, s.size() + 3);
    check(u.size() == s.size() && l.size() == s.size() && w.size() == s.size() + 3, "case conversion length");
    check(w.substr(s.size()) == "   " && w.substr(0, s.size()) == u, "case conversion blank fill");
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      check(u[i] == (c >= 'a' && c <= 'z' ? c - 32 : c), "upper");
      check(l[i] == (c >= 'A' && c <= 'Z' ? c + 32 : c), "lower");
    }
  }

  std::vector<std::int32_t> order(p.size());
  sortnames(static_cast<std::int32_t>(p.size()), p.data(), order.data());
  std::vector<std::int32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < sorted.size(); ++i)
    check(sorted[i] == static_cast<std::int32_t>(i + 1), "sortnames permutation");
  for (std::size_t i = 1; i < order.size(); ++i)
    check(!name_before(p[order[i] - 1], p[order[i - 1] - 1]), "sortnames out of order");

  // Composed names: a field of 26 always takes them; a narrower field holds
  // the same text (left-aligned without an atom part) or is refused.
  const SymTag tag(piece(0));
  const Name4 chain(piece(1)), residue(piece(2));
  const AtomName atom(piece(3));
  const std::string wide = composed(tag, chain, residue, atom, 26);
  check(!wide.empty(), "namebuild refused a 26-character field");
  const bool with_atom = !(atom == ",,,,");
  for (std::size_t w = 1; w < 26; ++w) {
    const std::string f = composed(tag, chain, residue, atom, w);
    if (!f.empty() && !with_atom) check(f == wide.substr(0, w), "a narrower field holds other text");
    if (!f.empty() && with_atom)
      check(trimmed(f) == trimmed(wide), "a narrower right-aligned field holds other text");
  }

  // A small model of the pieces, then match, nameatm and locate over it.
  initgeneral("fuzz");
  std::vector<std::int32_t> made;
  for (std::size_t k = 0; k + 2 < p.size() && made.size() < 8; k += 3) {
    if (Name4(p[k + 1]) == ",,,,") continue;  // no residue name
    const Name4 c(p[k]), r(p[k + 1]);
    const AtomName a(p[k + 2]);
    const float xyz[3] = {1.0f, 2.0f, 3.0f};
    if (k % 2 == 0) makatm(c, r, a, "C", 'C', xyz, 10.0f, 1.0f);
    made.push_back(getatm(c, r, a));
  }
  for (std::int32_t atm : made) {
    const std::int32_t rss = atoms.atmrss[atm], chs = specific.rsschs[rss];
    check(match(atm, cspecific.chsname[chs], cspecific.rssname[rss], catoms.atmname[atm]),
          "match of its own names");
    check(match(atm, "*", "*", "*"), "match of \"*\"");
    FixedText<26> name;
    nameatm(tag, atm, name);
    check(
        name.str() == composed(tag, cspecific.chsname[chs], cspecific.rssname[rss], catoms.atmname[atm], 26),
        "nameatm differs from namebuild");
  }
  std::vector<AtomName> names;
  for (std::size_t k = 0; k < p.size() && names.size() < 8; ++k) names.emplace_back(p[k]);
  std::vector<std::int32_t> found(names.size());
  const std::int32_t head = made.empty() ? -1 : specific.rssatm1[atoms.atmrss[made[0]]];
  const bool all = locate(names.data(), static_cast<std::int32_t>(names.size()), found.data(), head, head);
  bool every = true;
  for (std::size_t j = 0; j < names.size(); ++j) {
    AtomName plain;
    trname(names[j].view(), std::span<char>(plain.data(), AtomName::width));
    std::int32_t want = -1;
    for (std::int32_t a = head; a != -1 && want == -1; a = atoms.atmnext[a])
      if (catoms.atmname[a] == plain && (atoms.atmflags[a] & ATM_DEFINED) != 0) want = a;
    check(found[j] == want, "locate differs from a scan of the list");
    every = every && want != -1;
  }
  check(all == every, "locate's verdict");
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(names, one_input)
