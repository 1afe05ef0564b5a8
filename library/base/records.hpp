// A table member of one value per record, addressed by record number from 1:
// the one place where record numbers meet storage positions.  Callers check
// the range (the model's `checkrecord`, the symmetry codes' own checks).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zan {

template <class T, std::int32_t N>
struct Records {
  std::array<T, static_cast<std::size_t>(N)> v{};
  constexpr T& operator[](std::int32_t r) { return v[static_cast<std::size_t>(r - 1)]; }
  constexpr const T& operator[](std::int32_t r) const { return v[static_cast<std::size_t>(r - 1)]; }
};

}  // namespace zan
