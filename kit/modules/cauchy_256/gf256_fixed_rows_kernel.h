#ifndef MODULES_CAUCHY_256_GF256_FIXED_ROWS_KERNEL_H_
#define MODULES_CAUCHY_256_GF256_FIXED_ROWS_KERNEL_H_

// The encode of the fixed coding matrices (m = 5 and 6 recovery rows) with
// the window kernel's tables: private to the block operations of this
// module, included by the file of each instruction set with its vector type.
//
// The elements of these matrices are known when compiling, so every table
// entry that an output sub-block takes is a constant offset in its data
// block's tables: each output strip is straight-line code of load-and-XORs
// with those offsets, one run of them per data block, with no index list to
// read and decode and no load of an empty entry. Per output that is about a
// third faster than the window kernel's sums; the tables and the parity row
// are built as there.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "modules/cauchy_256/cauchy_256_fixed_rows.h"
#include "modules/cauchy_256/gf256.h"
#include "modules/cauchy_256/gf256_product_kernel.h"

#define ZV_ALWAYS_INLINE inline __attribute__((always_inline))

namespace webrtc {
namespace gf256_fixed {

// Data blocks whose tables stay in the first-level cache together.
constexpr size_t kTablesBytes = 24576;

template <typename V>
struct FixedRowsKernel {
  using Vec = typename V::Vec;
  using Window = gf256_kernel::ProductKernel<V>;
  static constexpr size_t W = V::kWidth;
  static constexpr size_t kTableBytes = Window::kTableBytes;
  static constexpr int kMaxData =
      std::min<int>(kCauchyMaxDataBlocks,
                    static_cast<int>(kTablesBytes / kTableBytes));

  template <size_t offset>
  static ZV_ALWAYS_INLINE Vec Add(Vec acc, const uint8_t* tables) {
    acc = V::Xor(acc, V::LoadAligned(tables + offset));
    // Keeps each entry a load-and-XOR into the accumulator.
    asm("" : "+x"(acc));
    return acc;
  }

  // acc ^ the two entries of a data block's tables that an output
  // sub-block with this row of the bit matrix takes; an empty one is not
  // loaded.
  template <uint8_t row>
  static ZV_ALWAYS_INLINE Vec AddRow(Vec acc, const uint8_t* tables) {
    if constexpr ((row & 15) != 0)
      acc = Add<(row & 15) * W>(acc, tables);
    if constexpr ((row >> 4) != 0)
      acc = Add<(16 + (row >> 4)) * W>(acc, tables);
    return acc;
  }

  struct Sums {
    Vec a0, a1, a2, a3, a4, a5, a6, a7;
  };

  template <uint8_t e>
  static ZV_ALWAYS_INLINE void AddBlock(const uint8_t* tables, Sums& s) {
    s.a0 = AddRow<gf256_shifted(e, 0)>(s.a0, tables);
    s.a1 = AddRow<gf256_shifted(e, 1)>(s.a1, tables);
    s.a2 = AddRow<gf256_shifted(e, 2)>(s.a2, tables);
    s.a3 = AddRow<gf256_shifted(e, 3)>(s.a3, tables);
    s.a4 = AddRow<gf256_shifted(e, 4)>(s.a4, tables);
    s.a5 = AddRow<gf256_shifted(e, 5)>(s.a5, tables);
    s.a6 = AddRow<gf256_shifted(e, 6)>(s.a6, tables);
    s.a7 = AddRow<gf256_shifted(e, 7)>(s.a7, tables);
  }

  // Data blocks d.. of row t of the matrix with m rows, up to `count`.
  template <int m, int t, int d>
  static ZV_ALWAYS_INLINE void AddBlocks(const uint8_t* tables,
                                         int count,
                                         Sums& s) {
    if constexpr (d < kMaxData) {
      if (d == count)
        return;
      AddBlock<CauchyFixedElement(m, t, d)>(tables, s);
      AddBlocks<m, t, d + 1>(tables + kTableBytes, count, s);
    }
  }

  // One strip of output t from the tables of data blocks [0, count).
  template <int m, int t>
  static void SumRow(const uint8_t* tables,
                     int count,
                     uint8_t* out,
                     size_t sub_bytes,
                     bool accumulate,
                     Vec keep) {
    Sums s{V::Zero(), V::Zero(), V::Zero(), V::Zero(),
           V::Zero(), V::Zero(), V::Zero(), V::Zero()};
    AddBlocks<m, t, 0>(tables, count, s);
    gf256_kernel::StoreSums<V>(out, sub_bytes, accumulate, keep, s.a0, s.a1,
                               s.a2, s.a3, s.a4, s.a5, s.a6, s.a7);
  }

  template <int m>
  static void SumRows(const uint8_t* tables,
                      int count,
                      uint8_t* const* outputs,
                      size_t offset,
                      size_t sub_bytes,
                      bool accumulate,
                      Vec keep) {
    SumRow<m, 1>(tables, count, outputs[1] + offset, sub_bytes, accumulate,
                 keep);
    SumRow<m, 2>(tables, count, outputs[2] + offset, sub_bytes, accumulate,
                 keep);
    SumRow<m, 3>(tables, count, outputs[3] + offset, sub_bytes, accumulate,
                 keep);
    SumRow<m, 4>(tables, count, outputs[4] + offset, sub_bytes, accumulate,
                 keep);
    if constexpr (m == 6) {
      SumRow<m, 5>(tables, count, outputs[5] + offset, sub_bytes, accumulate,
                   keep);
    }
  }

  // outputs[t] = row t of the fixed matrix with m = 5 or 6 rows times data
  // blocks [0, count), count <= kMaxData, row 0 being the parity: the
  // strips [0, end) of every sub-block, then the one at `last` (unless it is
  // kNoStrip), which may overlap those before.
  static constexpr size_t kNoStrip = ~size_t{0};
  static void Run(int m,
                  const uint8_t* const* data,
                  int count,
                  uint8_t* const* outputs,
                  size_t sub_bytes,
                  size_t end,
                  size_t last) {
    // The empty entries (0 and 16 of each block) are never read: rows that
    // take them load nothing.
    alignas(64) uint8_t tables[kMaxData * kTableBytes];
    // Fresh outputs: a last strip computes its overlap again to the same
    // bytes.
    const Vec keep = V::Zero();
    auto strip = [&](size_t offset) {
      for (int h = 0; h < 2; ++h) {
        Window::BuildHalf(data, count, sub_bytes, offset, h, tables, outputs[0],
                          /*accumulate_parity=*/false, keep);
      }
      if (m == 5)
        SumRows<5>(tables, count, outputs, offset, sub_bytes, false, keep);
      else
        SumRows<6>(tables, count, outputs, offset, sub_bytes, false, keep);
    };
    for (size_t offset = 0; offset < end; offset += W)
      strip(offset);
    if (last != kNoStrip)
      strip(last);
  }

  // True with outputs[0..m) the encode of data blocks [0, count) when this
  // kernel takes the shape: m = 5 or 6, count <= kMaxData and sub-blocks of
  // at least one strip (all of every sub-block is then written).
  static bool Encode(int m,
                     const uint8_t* const* data,
                     int count,
                     uint8_t* const* outputs,
                     size_t sub_bytes) {
    if ((m != 5 && m != 6) || count < 1 || count > kMaxData || sub_bytes < W)
      return false;
    const size_t end = sub_bytes / W * W;
    Run(m, data, count, outputs, sub_bytes, end,
        end < sub_bytes ? sub_bytes - W : kNoStrip);
    return true;
  }
};

}  // namespace gf256_fixed
}  // namespace webrtc

#undef ZV_ALWAYS_INLINE

#endif  // MODULES_CAUCHY_256_GF256_FIXED_ROWS_KERNEL_H_
