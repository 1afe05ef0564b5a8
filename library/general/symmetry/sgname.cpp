/*
 * Builds the symbol of the current space group from the operators and centring vectors in crystal.
 * classifyops runs first, because the point-group class it writes selects the branch; the centring
 * vectors then give the lattice letter, and the class decides which rotations are looked up. Namer
 * does those lookups and reads a screw from the translations an operator has under the centrings.
 * A missing operator, or a class or centring that is not recognised, goes to diag::internalerror.
 */
#include "library/general/symmetry/sgname.hpp"

#include <cmath>
#include <optional>

#include "library/base/format.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/group.hpp"
#include "library/general/symmetry/symtext.hpp"

namespace zan::sym {

namespace {

constexpr float tolerance = 0.001f;

bool is(float t, float v) { return std::fabs(t - v) < tolerance; }

// A translation component reduced into [0, 1), a value within the tolerance
// of 1 counting as 0.
float reduce(float v) {
  // floor turns -0.25 into 0.75 but also -0.0001 into 0.9999; the snap to 0 keeps such a rounding
  // error from hiding a pure rotation when axial takes the minimum.
  v -= std::floor(v);
  if (is(v, 1.0f)) v = 0.0f;
  return v;
}

bool same_mod_1(float x, float y) {
  const float d = x - y;
  return is(d, 0.0f) || is(d, 1.0f) || is(d, -1.0f);
}

// One screw fraction and the text it selects.
struct Screw {
  float v;
  std::string_view text;
};

// Holds a pointer into crystal.ops and a count taken at construction, so it has to be built after
// classifyops.
class Namer {
 public:
  Namer() : ops_(crystal.ops.data()), n_(crystal.nops) {}

  // findop ignores translations, so the first listed operator with this rotation is returned.
  const SymOp& need(const SymOp& ref, std::string_view message = required_message) const {
    const std::int32_t p = findop(n_, ops_, ref);
    if (p == -1) diag::internalerror(message);
    return opat(ops_, p);
  }
  bool has(const SymOp& ref) const { return findop(n_, ops_, ref) != -1; }

  // The translate of op by cen(k)/12, reduced into [0, 1) component by
  // component.
  float translate(const SymOp& op, std::int32_t k, int axis) const {
    return reduce(op.t(axis) +
                  crystal.cen[static_cast<std::size_t>(k)][static_cast<std::size_t>(axis - 1)] / 12.0f);
  }

  // The axial translation of op: the smallest among its centring translates.
  float axial(const SymOp& op, int axis) const {
    // k = 0 is the operator itself, since getsgname insists on a zero first centring. In a C cell
    // a two-fold along a with translation 0.5 gives 0.5, then 0, and so counts as a pure 2.
    float best = translate(op, 0, axis);
    for (std::int32_t k = 1; k < crystal.ncen; ++k) best = std::fmin(best, translate(op, k, axis));
    return best;
  }

  // The text of the fraction t is, or the report naming the class.
  template <std::size_t N>
  std::string_view pick(float t, const Screw (&table)[N]) const {
    for (const Screw& s : table)
      if (is(t, s.v)) return s.text;
    diag::internalerror(unknown_translation_message(ccrystal.ptgroup));
  }

  // The translate of a two-fold whose axial component is 0 (a pure
  // rotation), for the I-centred classes where every axis also has a screw.
  Centring rotation_translate(const SymOp& op, int axis) const {
    for (std::int32_t k = 0; k < crystal.ncen; ++k) {
      if (is(translate(op, k, axis), 0.0f)) {
        return {translate(op, k, 1), translate(op, k, 2), translate(op, k, 3)};
      }
    }
    diag::internalerror(unknown_translation_message(ccrystal.ptgroup));
  }

  // Whether the rotation axes along a, b and c meet in one point: along c
  // (-x+a, -y+b, z), along a (x, -y+c, -z+d), along b (-x+e, y, -z+f).
  bool twofolds_meet() const {
    // The two-fold (-x+a, -y+b, z) lies at x = a/2, y = b/2, so the axes meet when the offsets
    // they share agree. Translates (0, 0.5, 0) along c and (0.5, 0, 0) along b differ in x, 0
    // against 0.5, and the answer is false.
    const Centring ta = rotation_translate(need(c2haop), 1);
    const Centring tb = rotation_translate(need(c2hbop), 2);
    const Centring tc = rotation_translate(need(c2hcop), 3);
    return same_mod_1(tc[0], tb[0]) && same_mod_1(tc[1], ta[1]) && same_mod_1(ta[2], tb[2]);
  }

 private:
  const SymOp* ops_;
  std::int32_t n_;
};

constexpr Screw fourfold[] = {{0.0f, "4"}, {0.25f, "41"}, {0.5f, "42"}, {0.75f, "43"}};
constexpr Screw sixfold[] = {{0.0f, "6"},  {1.0f / 6.0f, "61"}, {1.0f / 3.0f, "62"},
                             {0.5f, "63"}, {2.0f / 3.0f, "64"}, {5.0f / 6.0f, "65"}};
constexpr Screw threefold[] = {{0.0f, "3"}, {1.0f / 3.0f, "31"}, {2.0f / 3.0f, "32"}};

std::string_view two_or_screw(float t) { return is(t, 0.5f) ? "21" : "2"; }

}  // namespace

std::string centring_count_message(std::int32_t ncen) {
  std::string s = "This number of centering operators, ";
  put_i(s, ncen, 7);
  s += "  , is not legal in GetSGName.";
  return s;
}

std::string unknown_class_message(const FixedText<4>& ptgroup) {
  return "Unrecognized space group class " + ptgroup.str() + " in Get SG Name.";
}

std::string unknown_translation_message(const FixedText<4>& ptgroup) {
  return "Unrecognized screw translation for class " + ptgroup.str() + " in GetSGName.";
}

void getsgname(FixedText<11>& name) {
  classifyops(crystal.nops, crystal.ops.data(), crystal.ncen, crystal.cen.data(), ccrystal.latclass,
              ccrystal.ptgroup);
  const Centring& c1 = crystal.cen[0];
  if (!(c1[0] == 0.0f && c1[1] == 0.0f && c1[2] == 0.0f)) diag::internalerror(first_centring_message);

  char letter = 'P';
  switch (crystal.ncen) {
    case 1:
      letter = 'P';
      break;
    case 2: {
      // Twelfths as whole numbers, truncated; a value no int holds (huge,
      // infinite, not a number) matches no centring.
      auto twelfths = [](float v) { return v > -1.0e9f && v < 1.0e9f ? static_cast<std::int32_t>(v) : -1; };
      const auto x = twelfths(crystal.cen[1][0]), y = twelfths(crystal.cen[1][1]), z = twelfths(crystal.cen[1][2]);
      if (x == 0 && y == 6 && z == 6)
        letter = 'A';
      else if (x == 6 && y == 0 && z == 6)
        letter = 'B';
      else if (x == 6 && y == 6 && z == 0)
        letter = 'C';
      else if (x == 6 && y == 6 && z == 6)
        letter = 'I';
      else
        diag::internalerror(second_centring_message);
      break;
    }
    // Three and four centrings are told by count alone, without a look at the vectors; the R
    // classes below overwrite the letter.
    case 3:
      letter = 'H';
      break;
    case 4:
      letter = 'F';
      break;
    default:
      diag::internalerror(centring_count_message(crystal.ncen));
  }

  const Namer g;
  // The class is padded to four characters, so the literals below need their trailing blanks to
  // match.
  const std::string_view c = ccrystal.ptgroup.view();
  std::string axes;
  if (c == "Ci  ") {
    axes = "1";
  } else if (c == "C2hA") {
    axes = is(g.axial(g.need(c2haop), 1), 0.5f) ? "21 1 1" : "2 1 1";
  } else if (c == "C2hB") {
    axes = is(g.axial(g.need(c2hbop), 2), 0.5f) ? "1 21 1" : "1 2 1";
  } else if (c == "C2hC") {
    axes = is(g.axial(g.need(c2hcop), 3), 0.5f) ? "1 1 21" : "1 1 2";
  } else if (c == "CmA ") {
    axes = "m 1 1";
  } else if (c == "CmB ") {
    axes = "1 m 1";
  } else if (c == "CmC ") {
    axes = "1 1 m";
  } else if (c == "D2h ") {
    if (letter == 'I') {
      axes = g.twofolds_meet() ? "2 2 2" : "21 21 21";
    } else {
      axes = two_or_screw(g.axial(g.need(c2haop), 1));
      axes += ' ';
      axes += two_or_screw(g.axial(g.need(c2hbop), 2));
      axes += ' ';
      axes += two_or_screw(g.axial(g.need(c2hcop), 3));
    }
  } else if (c == "C4h ") {
    axes = g.pick(g.axial(g.need(c4hop), 3), fourfold);
  } else if (c == "D4h ") {
    listops(1, &c4hop);
    axes = g.pick(g.axial(g.need(c4hop, required_fourfold_message), 3), fourfold);
    // The two-fold along a settles the second place: in a P cell, 0.25 along c and 0.5 along a
    // give "P 41 21 2".
    const float t1 = g.axial(g.need(c2haop, required_twofold_message), 1);
    if (is(t1, 0.0f))
      axes += " 2 2";
    else if (is(t1, 0.5f))
      axes += " 21 2";
  } else if (c == "C6h ") {
    axes = g.pick(g.axial(g.need(c6hop), 3), sixfold);
  } else if (c == "D3d ") {
    if (letter == 'H') {
      axes = "3 2";
    } else if (g.has(d3daop)) {
      axes = g.pick(g.axial(g.need(c3iop), 3), threefold);
      axes += " 1 2";
    } else {
      // Called for its check alone: without the two-fold of 3 1 2, the one marking 3 2 1 must be
      // present.
      g.need(d3dabop, required_short_message);
      axes = g.pick(g.axial(g.need(c3iop), 3), threefold);
      axes += " 2 1";
    }
  } else if (c == "C3i ") {
    axes = g.pick(g.axial(g.need(c3iop), 3), threefold);
  } else if (c == "D6h ") {
    axes = g.pick(g.axial(g.need(c6hop), 3), sixfold);
    axes += " 2 2";
  } else if (c == "R1  ") {
    letter = 'R';
    axes = "3";
  } else if (c == "R1/2") {
    letter = 'R';
    axes = "3 2";
  } else if (c == "Th  ") {
    if (letter == 'I') {
      axes = g.twofolds_meet() ? "2 3" : "21 3";
    } else {
      // The three-folds of a cubic group carry the c axis onto a and b, so one axis speaks for all
      // three.
      axes = is(g.axial(g.need(c2hcop), 3), 0.5f) ? "21 3" : "2 3";
    }
  } else if (c == "Oh  ") {
    axes = g.pick(g.axial(g.need(c4hop), 3), fourfold);
    axes += " 3 2";
  } else {
    diag::internalerror(unknown_class_message(ccrystal.ptgroup));
  }
  std::string s(1, letter);
  s += ' ';
  // Padding the axes to 9 characters makes 11 with the letter and blank; the longest, "21 21 21",
  // takes 8.
  s += FixedText<9>(axes).view();
  name = FixedText<11>(s);
}

}  // namespace zan::sym
