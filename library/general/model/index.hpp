// A name index beside a long list table (the residues of the chains, the
// entries of the chain types, the residue types), so that a lookup costs the
// same whatever the size of the model.  It answers exactly what a scan of
// the list answers: for a key (the parent record and the 4-character name as
// compared) it holds every record of that key, in list order.  The lists
// only ever grow at their tails, so list order is record order.
//
// Storage is fixed at the table's capacity; nothing is allocated per
// record.  Records are numbered from 1; 0 is "none" inside, -1 outside.
// A slot is 8 bytes, so that the whole index of a full table stays in a
// near cache: the lookups of a large model are bound by memory, not work.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "library/base/fixed_text.hpp"

namespace zan::model {

template <std::int32_t Capacity>
class NameIndex {
  // Records and parents (chains, chain types) are held in 16 bits.
  static_assert(Capacity < 65536);

 public:
  // A load below two thirds at capacity keeps the probe runs short, and
  // eight slots share a cache line.
  static constexpr std::size_t slot_count = std::bit_ceil(static_cast<std::size_t>(Capacity) * 3 / 2);

  // Forgets every record.
  void clear() {
    if (indexed_ != 0 || dirty_) slots_.fill(Slot{});
    indexed_ = 0;
    dirty_ = false;
  }

  // Number of records added since the last clear: the owner compares it
  // with the table's count to notice a reset done behind its back.
  std::int32_t indexed() const { return indexed_; }

  // The first record of the key in list order, or -1.
  std::int32_t first(std::int32_t parent, const FixedText<4>& name) const {
    const Slot& s = slots_[find(parent, code(name))];
    return s.head == 0 ? -1 : s.head;
  }

  // The next record of the same key after r, or -1.
  std::int32_t next(std::int32_t r) const {
    std::int32_t n = next_[static_cast<std::size_t>(r - 1)];
    return n == 0 ? -1 : n;
  }

  // A newly created record, numbered after every record indexed so far.
  // Lookup-or-create makes a record only for a key that has none, so the
  // walk to the tail runs only when an index is rebuilt after renamings.
  void add(std::int32_t parent, const FixedText<4>& name, std::int32_t r) {
    Slot& s = claim(parent, code(name));
    link(r) = 0;
    if (s.head == 0) {
      s.head = static_cast<std::uint16_t>(r);
    } else {
      std::int32_t p = s.head;
      while (link(p) != 0) p = link(p);
      link(p) = r;
    }
    ++indexed_;
  }

  // An existing record that has been given this name.
  void insert(std::int32_t parent, const FixedText<4>& name, std::int32_t r) {
    dirty_ = true;
    Slot& s = claim(parent, code(name));
    if (s.head == 0) {
      s.head = static_cast<std::uint16_t>(r);
      link(r) = 0;
    } else if (r < s.head) {
      link(r) = s.head;
      s.head = static_cast<std::uint16_t>(r);
    } else {
      std::int32_t p = s.head;
      while (link(p) != 0 && link(p) < r) p = link(p);
      link(r) = link(p);
      link(p) = r;
    }
  }

  // A record that is losing this name.
  void remove(std::int32_t parent, const FixedText<4>& name, std::int32_t r) {
    dirty_ = true;
    const std::uint32_t c = code(name);
    std::size_t i = find(parent, c);
    Slot& s = slots_[i];
    if (s.head == 0) return;
    if (s.head == r) {
      s.head = static_cast<std::uint16_t>(link(r));
      if (s.head == 0) erase(i);
      return;
    }
    std::int32_t p = s.head;
    while (link(p) != 0 && link(p) != r) p = link(p);
    if (link(p) != r) return;
    link(p) = link(r);
  }

 private:
  struct Slot {
    std::uint32_t name = 0;
    std::uint16_t parent = 0;
    std::uint16_t head = 0;  // 0: the slot is empty
  };
  static constexpr std::size_t mask = slot_count - 1;

  static std::uint32_t code(const FixedText<4>& name) {
    std::uint32_t c;
    std::memcpy(&c, name.data(), 4);
    return c;
  }

  static std::size_t home(std::int32_t parent, std::uint32_t name) {
    std::uint64_t k = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(parent)) << 32) | name;
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return static_cast<std::size_t>(k) & mask;
  }

  // The slot of the key, or the empty slot where it would go.
  std::size_t find(std::int32_t parent32, std::uint32_t name) const {
    const auto parent = static_cast<std::uint16_t>(parent32);
    std::size_t i = home(parent, name);
    while (slots_[i].head != 0 && (slots_[i].parent != parent || slots_[i].name != name)) i = (i + 1) & mask;
    return i;
  }

  Slot& claim(std::int32_t parent, std::uint32_t name) {
    Slot& s = slots_[find(parent, name)];
    if (s.head == 0) {
      s.parent = static_cast<std::uint16_t>(parent);
      s.name = name;
    }
    return s;
  }

  // Empties slot i and moves later members of its probe run back, so that
  // no lookup ever stops at a hole.
  void erase(std::size_t i) {
    std::size_t j = i;
    for (;;) {
      j = (j + 1) & mask;
      if (slots_[j].head == 0) break;
      std::size_t k = home(slots_[j].parent, slots_[j].name);
      bool movable = (j > i) ? (k <= i || k > j) : (k <= i && k > j);
      if (movable) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = Slot{};
  }

  std::int32_t& link(std::int32_t r) { return next_[static_cast<std::size_t>(r - 1)]; }

  std::array<Slot, slot_count> slots_{};
  std::array<std::int32_t, static_cast<std::size_t>(Capacity)> next_{};
  std::int32_t indexed_ = 0;
  bool dirty_ = false;  // renamed records may have left slots in use
};

}  // namespace zan::model
