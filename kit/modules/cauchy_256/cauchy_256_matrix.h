#ifndef MODULES_CAUCHY_256_CAUCHY_256_MATRIX_H_
#define MODULES_CAUCHY_256_CAUCHY_256_MATRIX_H_

#include <cstdint>

namespace webrtc {

// The widest code the coefficient tables reach: 46 data columns and 15
// recovery rows.
constexpr int kCauchyMaxDataBlocks = 46;
constexpr int kCauchyMaxRecoveryBlocks = 15;

// The m x k coding matrix of the code with k data blocks and m recovery
// blocks. Row 0 is all ones (plain parity); rows 1..m-1 come from a fixed
// table for m = 2..6 and are computed from the X and Y lists otherwise.
// Every square submatrix is non-singular, so any k of the k + m blocks
// restore the data.
class CauchyMatrix {
 public:
  // Requires 1 <= k <= kCauchyMaxDataBlocks and
  // 1 <= m <= kCauchyMaxRecoveryBlocks.
  CauchyMatrix(int k, int m);
  CauchyMatrix(const CauchyMatrix&) = delete;
  CauchyMatrix& operator=(const CauchyMatrix&) = delete;

  // Element of recovery row 0..m-1 and data column 0..k-1.
  uint8_t Element(int row, int column) const {
    return row == 0 ? 1 : rows_[(row - 1) * stride_ + column];
  }

  // out[i] = Element(row, columns[i]) for i < count.
  void CopyRow(int row, const int* columns, int count, uint8_t* out) const;

 private:
  const uint8_t* rows_ = nullptr;
  int stride_ = 0;
  // Rows 1..m-1 of a computed matrix; (15 - 1) * 46 fits.
  uint8_t computed_[1024];
};

}  // namespace webrtc

#endif  // MODULES_CAUCHY_256_CAUCHY_256_MATRIX_H_
