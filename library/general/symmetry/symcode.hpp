// Symmetry codes: named operators, in the Cartesian system "C", that map the
// model onto a symmetry-related copy of itself, with their inverses and the
// B value and occupancy shifts of the copy.  The records live in the global
// `transformation` / `ctransformation` tables and are chained into singly
// linked lists whose heads the callers own.  Every list ends at record 1,
// the blank-named identity, which all lists share and which is never freed.
//
// The list of copies near the model (`generatesyc`) reads the atoms, so it
// lives beside them in the model layer (library/general/model/symcopies.hpp).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/base/fixed_text.hpp"
#include "library/base/records.hpp"
#include "library/general/symmetry/symop.hpp"

namespace zan::sym {

inline constexpr std::int32_t SYCMAX = 500;

using SycName = FixedText<8>;

// One value per symmetry code record.
template <class T>
using SycRecords = Records<T, SYCMAX>;

namespace detail {
// The state `clrsyc` leaves, so that the table is valid from process start.
template <class T>
constexpr SycRecords<T> syc_filled(T first, T rest) {
  SycRecords<T> a;
  for (auto& x : a.v) x = rest;
  a.v[0] = first;
  return a;
}
constexpr SycRecords<std::int32_t> syc_free_chain() {
  SycRecords<std::int32_t> a;
  for (std::int32_t r = 2; r < SYCMAX; ++r) a[r] = r + 1;
  a[1] = -1;
  a[SYCMAX] = -1;
  return a;
}
}  // namespace detail

struct Transformation {
  std::int32_t sycfree = 2;    // head of the free records, -1: none
  std::int32_t sycspare = -1;  // -1 after the reset; held for the programs, never read here
  // The record's operator in "C" (Angstrom), translation not normalised.
  SycRecords<SymOp> sycop = detail::syc_filled(identity_op, SymOp{});
  // Its inverse: rotation R^-1, translation -R^-1 t.
  SycRecords<SymOp> sycinv = detail::syc_filled(identity_op, SymOp{});
  SycRecords<float> sycb{};    // B shift of the copy
  SycRecords<float> sycocc{};  // occupancy shift of the copy
  // Next record of the record's list (its own or the free list); -1 ends.
  SycRecords<std::int32_t> sycnext = detail::syc_free_chain();
  // Position in crystal.ops of the operator the record was made from; -1
  // when not made from one; 1 for record 1.
  SycRecords<std::int32_t> sycsgop = detail::syc_filled<std::int32_t>(1, -1);
  // 1 once an operator is stored (maksyc), 0 while only named (getsyc).
  SycRecords<std::int32_t> sycset = detail::syc_filled<std::int32_t>(1, 0);
};
extern Transformation transformation;

struct CTransformation {
  SycRecords<SycName> sycname{};  // blank for record 1
};
extern CTransformation ctransformation;

// Record 1 becomes the blank-named identity with zero shifts, records
// 2..SYCMAX the free list in increasing order.
void clrsyc();

// The record of that name in the list from head (8 characters, blank
// filled); when absent, a free record is named, pushed at the front of the
// list (head changes) and returned, its operator not yet set.  An empty
// list (head -1) is the identity alone: the record goes in front of
// record 1.  No free record: the SYCMAX capacity report.
std::int32_t getsyc(const SycName& name, std::int32_t& head);

// Whether a record of that name is in the list from head (-1: the empty
// list).  The name may have any length; it is compared blank-padded, so a
// name with a non-blank past the eighth character matches nothing.
bool sycexists(std::string_view name, std::int32_t head);

// Finds or creates the record (getsyc) and stores op, its inverse (the
// rotation inverted in 8 bytes; needs math::initmath) and the shifts.  A
// singular rotation ends the run before any table changes, and so does
// anything but the identity with zero shifts stored into record 1, which
// every list shares.
void maksyc(const SycName& name, std::int32_t& head, const SymOp& op, float bshift, float occshift);

// Returns every record of the list but the last (record 1) to the front of
// the free list, in walking order, and sets head to 1 so that a second call
// is harmless (-1 stays -1).  A list that does not end at record 1 is an
// internal error, reported after the other records are freed.
void freesyclist(std::int32_t& head);

// c = a applied first, then b: rotation B A, translation B a_t + b_t, in
// 4-byte floats, nothing normalised.  c may be a or b.
void multsyc(const SymOp& a, const SymOp& b, SymOp& c);

// The image of a point under an operator, summed as ((R11 x + R12 y) + R13 z)
// + t, the one form every user of the codes applies (grid, copies, points).
inline void applyop(const SymOp& op, const float* in, float* out) {
  const float x = in[0], y = in[1], z = in[2];
  for (int i = 1; i <= 3; ++i) out[i - 1] = ((op.r(i, 1) * x + op.r(i, 2) * y) + op.r(i, 3) * z) + op.t(i);
}

// The distance between two points, sqrt((dx dx + dy dy) + dz dz) with
// d = a - b in 4-byte floats: the one measure of the grid and the copies.
inline float distance(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

// Point i (xyz[3i..3i+2]) becomes sycop(syc[i]) applied to it, for i < n.
// A record outside 1..SYCMAX or one only named is an internal error; every
// record is checked before any point changes.
void applyops(float* xyz, const std::int32_t* syc, std::int32_t n);

// Vector i becomes the rotation of sycinv(syc[i]) applied to it; no
// translation.  Records are checked as in applyops.
void reverseops(float* v, const std::int32_t* syc, std::int32_t n);

// The name for a new code made from operator op (1..OPMAX) of the current
// space group, for the list from head (-1: empty): the operator's label,
// "/" at its first blank and "A" plus the number of codes of the list
// already made from op.  When that letter would lie past "~" (from the 62nd
// such code on: the count never wraps) or the name is already in the list,
// the first name label/XY not in the list, XY taken as AA, AB, .., A9,
// BA, .. (each letter through A-Z, a-z, 0-9).
void namesym(std::int32_t op, SycName& out, std::int32_t head);

// ---- Checks shared with the users of the lists ----

// Internal error unless r is a record (1..SYCMAX) whose operator is set.
void check_set_record(std::int32_t r);

// Internal error unless the list from head (-1: empty) walks through
// records with operators set and ends at record 1.
void check_code_list(std::int32_t head);

// The report texts, built in one place each.
inline constexpr std::string_view root_not_identity_message =
    "The root node of a list of SYCrecords is not the identity operator.  This occurance violates the "
    "convention for such lists.";
inline constexpr std::string_view record_out_of_range_message =
    "A symmetry code record number lies outside the transformation table.";
inline constexpr std::string_view record_not_set_message =
    "A symmetry code record has been named but holds no operator.";
inline constexpr std::string_view list_cycle_message =
    "A list of symmetry code records does not end: it runs through more records than the table holds.";
inline constexpr std::string_view identity_record_message =
    "Symmetry code record 1 is the identity shared by every list; no other operator may be stored in it.";
inline constexpr std::string_view bad_operator_position_message =
    "NAMESYM was called with an operator position outside the operator table.";

}  // namespace zan::sym
