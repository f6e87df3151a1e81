/*
 * Supplies the coefficients of the coding matrix, from ready-made tables for small m and by field
 * division otherwise. The constructor settles where rows 1 to m - 1 lie and how far apart they
 * are; after that Element and CopyRow are plain lookups through that pointer and stride. Row 0 is
 * never stored, so both readers answer it on their own, and stored row r sits at index r - 1.
 */
#include "modules/cauchy_256/cauchy_256_matrix.h"

#include <algorithm>

#include "modules/cauchy_256/cauchy_256_fixed_rows.h"
#include "modules/cauchy_256/gf256.h"
#include "rtc_base/checks.h"

namespace webrtc {
namespace {

constexpr int kColumns = kCauchyMaxDataBlocks;

// Y_1..Y_14, shared by every computed matrix.
const uint8_t kY[kCauchyMaxRecoveryBlocks - 1] = {
    194, 3, 163, 5, 9, 80, 130, 131, 64, 128, 226, 221, 111, 54};

// X_1..X_45 for m = 7..15; X_0 is 1.
const uint8_t kX[kCauchyMaxRecoveryBlocks - 6][kColumns - 1] = {
    {88,  49,  27,  7,   166, 118, 21,  45,  96, 142, 41,  134, 229, 211, 196,
     47,  121, 128, 193, 15,  64,  89,  176, 33, 92,  215, 177, 14,  98,  137,
     181, 202, 112, 44,  99,  120, 144, 22,  42, 131, 156, 221, 248, 57,  11},
    {88,  7,   118, 27,  42,  166, 49, 144, 134, 15,  96, 45,  128, 202, 44,
     193, 253, 41,  47,  57,  92,  21, 181, 229, 98,  89, 126, 137, 176, 196,
     211, 53,  168, 159, 191, 14,  33, 142, 48,  120, 2,  195, 214, 225, 68},
    {88,  118, 49,  96,  166, 27,  7,   134, 215, 127, 202, 2,   14,  253, 42,
     176, 45,  144, 211, 68,  193, 25,  15,  236, 196, 21,  47,  57,  89,  126,
     168, 181, 159, 188, 84,  128, 209, 41,  137, 151, 229, 248, 252, 36,  98},
    {96,  253, 88,  127, 118, 134, 7,   166, 202, 189, 68,  2,   196, 211, 236,
     215, 14,  49,  193, 195, 42,  225, 57,  144, 188, 176, 89,  170, 45,  98,
     15,  209, 159, 181, 191, 25,  43,  120, 244, 21,  44,  151, 27,  185, 229},
    {253, 88, 7,   96, 118, 2,   68,  127, 211, 196, 134, 144, 14,  189, 21,
     188, 15, 126, 45, 214, 236, 225, 166, 193, 195, 42,  192, 44,  170, 57,
     202, 27, 191, 43, 47,  89,  215, 251, 49,  181, 248, 176, 185, 229, 209},
    {88,  253, 96,  118, 68,  188, 127, 7,  196, 144, 2,   166, 189, 15,  211,
     85,  14,  214, 192, 44,  193, 236, 59, 195, 21,  25,  49,  92,  45,  61,
     183, 147, 134, 215, 191, 225, 248, 19, 43,  89,  254, 27,  47,  126, 209},
    {96,  118, 88, 253, 188, 7,   85,  2,  68,  196, 166, 127, 144, 43,  45,
     57,  59,  15, 195, 211, 14,  44,  47, 192, 191, 214, 240, 189, 254, 225,
     235, 248, 27, 53,  193, 228, 236, 61, 92,  134, 126, 202, 84,  19,  49},
    {88,  96,  188, 253, 118, 57,  196, 7,  68,  144, 15,  191, 85,  166, 248,
     195, 2,   74,  134, 84,  192, 25,  21, 43,  214, 45,  89,  189, 251, 47,
     176, 236, 241, 53,  86,  225, 44,  59, 127, 177, 126, 211, 228, 240, 170},
    {88,  96,  253, 188, 57,  248, 196, 85,  118, 45,  68, 191, 166, 7,   14,
     15,  214, 144, 2,   74,  89,  75,  126, 192, 25,  84, 241, 43,  86,  134,
     170, 228, 47,  127, 125, 177, 53,  56,  195, 236, 21, 99,  189, 251, 49}};

// Gives the table for m = 2..6, whose rows are 46 wide whatever k is. For m = 1 the result is
// null, and row 0, the only row then, never reads it.
const uint8_t* FixedRows(int m) {
  switch (m) {
    case 2:
      return &kCauchyMatrix2[0][0];
    case 3:
      return &kCauchyMatrix3[0][0];
    case 4:
      return &kCauchyMatrix4[0][0];
    case 5:
      return &kCauchyMatrix5[0][0];
    case 6:
      return &kCauchyMatrix6[0][0];
  }
  return nullptr;
}

}  // namespace

CauchyMatrix::CauchyMatrix(int k, int m) {
  RTC_DCHECK(k >= 1 && k <= kCauchyMaxDataBlocks);
  RTC_DCHECK(m >= 1 && m <= kCauchyMaxRecoveryBlocks);
  if (m <= 6) {
    // The fixed matrices are used where they lie; m = 1 has no row beyond 0.
    rows_ = FixedRows(m);
    stride_ = kColumns;
    return;
  }
  // element(i, j) = X_j / (X_j + Y_i) with X_0 = 1, through the log and
  // exp tables, which stay in the first-level cache where the divide table
  // would not: the lists keep X_j and X_j + Y_i away from 0.
  const Gf256Tables& field = Gf256GetTables();
  // The first list belongs to m = 7, so m = 15 uses index 8, the last of the nine.
  const uint8_t* x_list = kX[m - 7];
  int log_x[kColumns];
  for (int j = 0; j < k; ++j)
    log_x[j] = field.log[j == 0 ? 1 : x_list[j - 1]];
  for (int i = 1; i < m; ++i) {
    const uint8_t y = kY[i - 1];
    uint8_t* const row = &computed_[(i - 1) * k];
    for (int j = 0; j < k; ++j) {
      const uint8_t x = j == 0 ? 1 : x_list[j - 1];
      // Logs of nonzero values run from 1 to 255, as log[1] is stored as 255, so the index stays
      // within 1..509, in the nonzero part of exp. An X equal to its Y would look up the log of 0,
      // which is 512, and make the index negative. With m = 7, i = 1 and j = 0 the element is 1 /
      // (1 ^ 194) = 1 / 195, at index 510 - log[195].
      row[j] = field.exp[log_x[j] + 255 - field.log[x ^ y]];
    }
  }
  // rows_ now points into this object, so a copy would still refer to the rows of its source; the
  // deleted copy operations rule that out.
  rows_ = computed_;
  stride_ = k;
}

void CauchyMatrix::CopyRow(int row,
                           const int* columns,
                           int count,
                           uint8_t* out) const {
  // Row 0 has to leave first, since (row - 1) * stride_ would point before the table.
  if (row == 0) {
    std::fill(out, out + count, 1);
    return;
  }
  // Read once: the byte stores below could otherwise alias the members.
  const uint8_t* const values = rows_ + (row - 1) * stride_;
  for (int i = 0; i < count; ++i)
    out[i] = values[columns[i]];
}

}  // namespace webrtc
