// Column-major matrices with indices from 1, as every numerical routine
// takes them: element (i, j) of a matrix with leading dimension ld is at
// position (j-1)*ld + (i-1) of its storage.  The 4-byte and 8-byte twins of
// a routine are one template over this view, so their order of operations
// cannot drift apart.
#pragma once

#include <cstddef>

namespace zan {

template <class T>
class MatView {
 public:
  MatView(T* data, std::ptrdiff_t ld) : p_(data), ld_(ld) {}
  T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) const { return p_[(j - 1) * ld_ + (i - 1)]; }
  T* data() const { return p_; }
  std::ptrdiff_t ld() const { return ld_; }

 private:
  T* p_;
  std::ptrdiff_t ld_;
};

// A 1-based view of a vector.
template <class T>
class VecView {
 public:
  explicit VecView(T* data) : p_(data) {}
  T& operator()(std::ptrdiff_t i) const { return p_[i - 1]; }
  T* data() const { return p_; }

 private:
  T* p_;
};

}  // namespace zan
