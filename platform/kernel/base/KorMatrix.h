// KorMatrix<T>: a small dense matrix (row-major) with checked element
// access, and the 3 x 3 rotation helpers Kor3d_get_rotation_matrix and
// Kor3d_apply. An index outside the matrix reports a soft assertion
// (kormatrix_i, 47 read / 55 write) and answers a neutral element.
#pragma once

#include <cstddef>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorAssert.h"
#include "KorBaseExport.h"

namespace kor_detail {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
inline constexpr int kAtMatrixReadOutside = 47;
inline constexpr int kAtMatrixWriteOutside = 55;
}  // namespace kor_detail

template <class T>
class KorMatrix {
 public:
  KorMatrix() = default;
  KorMatrix(std::size_t rows, std::size_t cols) : rows_(rows), cols_(cols), values_(rows * cols, T{}) {}

  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  // Sets the shape; every element becomes value-initialised.
  void set_size(std::size_t rows, std::size_t cols) {
    rows_ = rows;
    cols_ = cols;
    values_.clear();
    values_.set_size(rows * cols);
  }

  const T& operator()(std::size_t row, std::size_t col) const {
    if (row >= rows_ || col >= cols_) {
      qrt_soft_assertion("kormatrix_i", kor_detail::kAtMatrixReadOutside);
      return kor_detail::neutral_element<T>();
    }
    return values_.data()[row * cols_ + col];
  }
  T& operator()(std::size_t row, std::size_t col) {
    if (row >= rows_ || col >= cols_) {
      qrt_soft_assertion("kormatrix_i", kor_detail::kAtMatrixWriteOutside);
      return kor_detail::scratch_element<T>();
    }
    return values_.data()[row * cols_ + col];
  }
  const T* data() const { return values_.data(); }
  T* data() { return values_.data(); }

 private:
  std::size_t rows_ = 0;
  std::size_t cols_ = 0;
  KorArray<T> values_;
};

// Sets `rotation` (made 3 x 3) to the rotation that turns the direction of
// `from` onto the direction of `to` about their common normal; with
// `inverse` the rotation turning `to` onto `from`. Equal directions give the
// identity, opposite ones a half turn about an axis orthogonal to both.
// False (and the identity) when either vector is null.
KOR_BASE_API bool Kor3d_get_rotation_matrix(const Kor3dVector& from, const Kor3dVector& to, KorMatrix<double>& rotation,
                                            bool inverse);
// Replaces `v` by matrix * v; false (v unchanged) unless the matrix is 3 x 3.
KOR_BASE_API bool Kor3d_apply(const KorMatrix<double>& matrix, Kor3dVector& v);
