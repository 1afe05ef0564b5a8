/*
 * Turns residue and atom records into readable texts and compares names in several ways. Composed
 * names come from namebuild: namerss and nameatm follow a record up to its chain, check each step
 * and hand over the names, while the label functions compose into a wider field and cut a fixed
 * window from it. For each wanted name, locate strips the sign with trname and then walks an atom
 * list. The registry's tables are read here and left unchanged.
 */
#include "library/general/model/names.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "library/base/escape.hpp"
#include "library/general/diag/internalerror.hpp"

namespace zan::model {

namespace {

// A work field wider than any composed name (at most 26 characters), so the
// text is complete before it is known to fit the caller's field.
constexpr std::size_t work_width = 40;

// A blank-filled scratch line addressed by positions from 1. Names are written as whole padded
// fields, so the next part starts at the first blank and overwrites the padding of the one before.
struct Composer {
  std::array<char, work_width> buf;
  std::size_t used = 0;  // the last position (from 1) written

  Composer() { buf.fill(' '); }

  std::size_t first_blank() const {
    for (std::size_t i = 0; i < work_width; ++i)
      if (buf[i] == ' ') return i + 1;
    return work_width + 1;
  }
  void write(std::size_t pos, std::string_view s) {
    for (std::size_t k = 0; k < s.size(); ++k) buf[pos - 1 + k] = s[k];
    // Padding counts too: residue "12" written at position 3 makes this 6, not 4.
    used = std::max(used, pos - 1 + s.size());
  }
};

}  // namespace

void namebuild(const SymTag& tag, const Name4& chain, const Name4& residue, const AtomName& atom,
               std::span<char> out) {
  Composer c;
  if (!tag.blank()) {
    c.write(1, "(");
    c.write(2, tag.view());
    c.write(c.first_blank(), ")");
  }
  // Zero means that no chain was written; the residue then follows the tag, or starts the text.
  std::size_t respos = 0;
  if (!(chain == no_name) && !chain.blank()) {
    c.write(c.first_blank(), chain.view());
    std::size_t bar = c.first_blank();
    c.write(bar, "|");
    respos = bar + 1;
  }
  if (!(residue == no_name)) c.write(respos != 0 ? respos : c.first_blank(), residue.view());
  std::size_t p = 0;
  const bool with_atom = !(atom == no_atom);
  if (with_atom) {
    p = c.first_blank();
    c.write(p, ":");
    c.write(p + 1, atom.view());
  }

  const std::size_t len = out.size();
  // Checked while the text is still in the work field, so the copy below stays inside the caller's
  // field.
  if (c.used > len) diag::internalerror("Output field too short in NAMEBUILD!");
  // p + 6 is the last position of the six-character atom field, so the shift ends that field at
  // the end of out and keeps the colon in a fixed column. For "A|12:CA" in 24 characters p is 5,
  // the shift is 13 and the colon lands on character 18.
  std::size_t shift = (with_atom && len > p + 6) ? len - 6 - p : 0;
  std::fill(out.begin(), out.end(), ' ');
  for (std::size_t i = 0; i < c.used; ++i) out[shift + i] = c.buf[i];
}

namespace {

// The chain of residue rss, checked before any name is read.
std::int32_t chain_of(std::int32_t rss) {
  checkrecord(rss, specific.nrss);
  const std::int32_t chs = specific.rsschs[rss];
  if (chs < 1) diag::internalerror("Chain not found in NameRss!");
  return chs;
}

}  // namespace

void namerss(std::int32_t rss, std::span<char> out) {
  if (rss == -1) {
    std::fill(out.begin(), out.end(), ' ');
    return;
  }
  const std::int32_t chs = chain_of(rss);
  namebuild(SymTag(), cspecific.chsname[chs], cspecific.rssname[rss], no_atom, out);
}

void nameatm(const SymTag& tag, std::int32_t atm, std::span<char> out) {
  checkrecord(atm, atoms.natm);
  const std::int32_t rss = atoms.atmrss[atm];
  if (rss < 1) diag::internalerror("Residue not found in NameAtm!");
  const std::int32_t chs = specific.rsschs[rss];
  if (chs < 1) diag::internalerror("Chain not found in NameAtm!");
  namebuild(tag, cspecific.chsname[chs], cspecific.rssname[rss], catoms.atmname[atm], out);
}

// Chain, bar and residue take at most 4 + 1 + 4 = 9 characters and are left-aligned, so the cut to
// 9 loses only blanks.
FixedText<9> rsslabel(const Name4& chain, const Name4& residue) {
  FixedText<16> wide;
  namebuild(SymTag(), chain, residue, no_atom, wide);
  return FixedText<9>(wide.view().substr(0, 9));
}

FixedText<9> rsslabel(std::int32_t rss) {
  if (rss == -1) return FixedText<9>();
  const std::int32_t chs = chain_of(rss);
  return rsslabel(cspecific.chsname[chs], cspecific.rssname[rss]);
}

// In a field of 24 the colon is character 18, so characters 9 to 22 hold the longest
// "chain|residue", the colon and the first four characters of the atom name.
FixedText<14> atmlabel(std::int32_t atm) {
  FixedText<24> wide;
  nameatm(SymTag(), atm, wide);
  return FixedText<14>(wide.view().substr(8, 14));
}

bool namematch(std::string_view name, std::string_view pattern) {
  // An all-blank text keeps one blank.
  auto keep = [](std::string_view s) {
    // Keeping one blank lets "*" and "?" match a blank name; with an empty text the loop below
    // would end before it looked at the pattern.
    std::string_view t = trim_right(s);
    return t.empty() ? std::string_view(" ") : t;
  };
  const std::string_view n = keep(name), p = keep(pattern);
  std::size_t i = 0, j = 0;
  for (;;) {
    if (i == n.size()) return j == p.size();
    if (j == p.size()) return false;
    // The scan stops at the first place the next pattern character occurs. "CACB" fails against
    // "*CB": it stops at the first C, and then A is compared with B.
    if (p[j] == '*') {
      ++j;
      if (j == p.size()) return true;
      while (i < n.size() && n[i] != p[j]) ++i;
      if (i == n.size()) return false;
      continue;
    }
    if (p[j] == '?' || p[j] == n[i]) {
      ++i;
      ++j;
      continue;
    }
    return false;
  }
}

// "*" counts only as a whole name here; for patterns inside a name use namematch. Each later name
// is compared only while the earlier ones agree.
bool match(std::int32_t atm, const Name4& chain, const Name4& residue, const AtomName& atom) {
  checkrecord(atm, atoms.natm);
  const std::int32_t rss = atoms.atmrss[atm];
  if (rss < 1) diag::internalerror("Residue undefined in MATCH!");
  const std::int32_t chs = specific.rsschs[rss];
  if (chs < 1) diag::internalerror("Chain undefined in MATCH!");
  const Name4 any4("*");
  const AtomName any6("*");
  bool result = chain == any4 || cspecific.chsname[chs] == chain;
  if (result && !(residue == any4)) result = cspecific.rssname[rss] == residue;
  if (result && !(atom == any6)) result = catoms.atmname[atm] == atom;
  return result;
}

bool trname(std::string_view name, std::span<char> out) {
  if (out.size() <= 5)
    diag::internalerror(
        "Function TRNAME called where its second argument is too short.  Its first argument is (" +
        escape_text(name) + ").");
  std::fill(out.begin(), out.end(), ' ');
  const bool signed_name = !name.empty() && (name[0] == '-' || name[0] == '+');
  if (signed_name) {
    // Five characters follow the sign, so the sixth of out stays blank: "+N" gives "N" and false,
    // "-CA" gives "CA" and true.
    for (std::size_t k = 0; k < 5; ++k) out[k] = k + 1 < name.size() ? name[k + 1] : ' ';
  } else {
    std::copy_n(name.begin(), std::min(name.size(), out.size()), out.begin());
  }
  return name.empty() || name[0] != '+';
}

// Goes on after a miss, so found is filled for all n names even when the result is false. Atoms
// that were created but not yet defined are passed over, and a head of -1 is an empty list.
bool locate(const AtomName* names, std::int32_t n, std::int32_t* found, std::int32_t head1,
            std::int32_t head2) {
  bool all = true;
  for (std::int32_t j = 0; j < n; ++j) {
    AtomName plain;
    const bool here = trname(names[j].view(), std::span<char>(plain.data(), AtomName::width));
    std::int32_t hit = -1;
    for (std::int32_t a = here ? head1 : head2; a != -1; a = atoms.atmnext[a]) {
      if (catoms.atmname[a] == plain && (atoms.atmflags[a] & ATM_DEFINED) != 0) {
        hit = a;
        break;
      }
    }
    found[j] = hit;
    if (hit == -1) all = false;
  }
  return all;
}

bool name_before(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Without the unsigned cast, bytes from 128 up could compare as negative and sort before the
    // letters.
    const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (ca != cb) return ca < cb;
  }
  return false;
}

namespace {

// Shifts the characters from lo to hi by delta; text beyond `length` is cut.
std::string convert(std::string_view text, std::size_t length, char lo, char hi, int delta) {
  std::string r(length, ' ');
  const std::size_t n = std::min(length, text.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char ch = text[i];
    r[i] = (ch >= lo && ch <= hi) ? static_cast<char>(ch + delta) : ch;
  }
  return r;
}

}  // namespace

std::string upper(std::string_view text, std::size_t length) {
  return convert(text, length, 'a', 'z', 'A' - 'a');
}

std::string lower(std::string_view text, std::size_t length) {
  return convert(text, length, 'A', 'Z', 'a' - 'A');
}

}  // namespace zan::model
