#ifndef MODULES_CAUCHY_256_GF256_SHUFFLE_KERNEL_H_
#define MODULES_CAUCHY_256_GF256_SHUFFLE_KERNEL_H_

// The bit-sliced product sums as byte-table lookups, for one vector width
// with a byte shuffle: private to the block operations of this module,
// included by the file of each instruction set with its vector type.
//
// Byte i of the eight sub-blocks of a block holds, at each bit j, the eight
// bits of one field element (bit b from sub-block b), and the bit-sliced
// product by e maps each such element through one fixed 8x8 bit matrix. So
// a strip of W bytes of every sub-block is first bit-transposed, by delta
// swaps, into 8W elements split into their low and high nibbles, one nibble
// a byte. Then each output's product sum is two 16-entry shuffle lookups
// and two XORs per vector of elements and data block: the outputs of a
// group stay in registers across the data blocks, two element vectors at a
// time so that each pair of tables is loaded once for both; the tables are
// laid out per call in the order the sums read them. Each output is
// transposed back once per strip. A parity output (every element 1) is the
// plain XOR of the sub-blocks, summed while the data is transposed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "modules/cauchy_256/gf256.h"
#include "modules/cauchy_256/gf256_product_kernel.h"

namespace webrtc {
namespace gf256_shuffle {

using gf256_kernel::kMaxData;
using gf256_kernel::kMaxOutputs;
using gf256_kernel::kSubBlocks;
// Outputs whose sums stay in registers at once: two vectors each, with the
// four index vectors and two tables of a step, within 16 registers.
constexpr int kGroup = 4;
// Data blocks transposed at once: their index vectors stay in the first
// level cache with the tables while every output group reads them.
constexpr int kChunk = 16;
// The low-nibble table then the high-nibble table of one element.
constexpr size_t kTableBytes = 32;

// tables[e]: entry n of the low table is the output element that the
// low-nibble bits n (bit q: input sub-block q) give under element e, entry
// n of the high table the one that bits n of sub-blocks 4..7 give; bit r of
// an output element belongs to output sub-block r.
inline const uint8_t (*ElementTables())[kTableBytes] {
  static const auto* const tables = [] {
    auto* t = new uint8_t[256][kTableBytes];
    const Gf256Tables& field = Gf256GetTables();
    for (int e = 0; e < 256; ++e) {
      // column[b]: the output sub-blocks that input sub-block b goes into.
      uint8_t column[kSubBlocks] = {};
      for (int r = 0; r < kSubBlocks; ++r) {
        for (int b = 0; b < kSubBlocks; ++b) {
          if (field.shifted[e][r] & (1 << b))
            column[b] |= static_cast<uint8_t>(1 << r);
        }
      }
      for (int n = 0; n < 16; ++n) {
        uint8_t low = 0, high = 0;
        for (int q = 0; q < 4; ++q) {
          if (n & (1 << q)) {
            low ^= column[q];
            high ^= column[4 + q];
          }
        }
        t[e][n] = low;
        t[e][16 + n] = high;
      }
    }
    return t;
  }();
  return tables;
}

// V: Vec, Zero(), Load(p), LoadAligned(p), Store(p, v), StoreAligned(p, v),
// Xor(a, b), And(a, b), Set1(byte), ShiftLeft<s>(v) and ShiftRight<s>(v)
// on 16-bit lanes, Shuffle(table, index) within 16-byte lanes,
// LoadTable(p) (16 bytes into every lane) and kWidth.
template <typename V>
struct ShuffleKernel {
  using Vec = typename V::Vec;
  static constexpr size_t W = V::kWidth;
  // Index vectors of one data block in one strip: for x = 0..3, bits x and
  // x + 4 of each byte, as low then high nibbles of the element.
  static constexpr int kIndexVectors = 16;
  static constexpr size_t kIndexBytes = kIndexVectors * W;

  // Exchanges the bits of b under `mask` with those of a under mask << s;
  // the mask drops what the 16-bit shift brings over from the next byte.
  template <int s>
  static inline void Swap(Vec& a, Vec& b, Vec mask) {
    const Vec t = V::And(V::Xor(V::template ShiftRight<s>(a), b), mask);
    b = V::Xor(b, t);
    a = V::Xor(a, V::template ShiftLeft<s>(t));
  }

  // The low nibbles of v at `out`, its high nibbles two vectors on.
  static inline void StoreNibbles(uint8_t* out, Vec v, Vec m0f) {
    V::StoreAligned(out, V::And(v, m0f));
    V::StoreAligned(out + 2 * W, V::And(V::template ShiftRight<4>(v), m0f));
  }

  // Sub-blocks 4h..4h+3 of the strip of data blocks [0, n) of the chunk
  // into their index vectors: after two rounds of swaps, nibble u of byte i
  // of register x holds bit 4u + x of byte i of the four sub-blocks (bit q
  // from sub-block 4h + q). With `parity`, also sums the four sub-block
  // strips of every block into it (the lanes in `keep` where it adds to
  // what the parity holds).
  static inline void ForwardHalf(const uint8_t* const* data,
                                 int n,
                                 size_t sub_bytes,
                                 size_t offset,
                                 int h,
                                 uint8_t* index,
                                 uint8_t* parity,
                                 bool accumulate_parity,
                                 Vec keep) {
    const size_t s = sub_bytes;
    const size_t first = offset + 4 * h * s;
    const Vec m55 = V::Set1(0x55), m33 = V::Set1(0x33), m0f = V::Set1(0x0f);
    Vec p0 = V::Zero(), p1 = V::Zero(), p2 = V::Zero(), p3 = V::Zero();
    for (int d = 0; d < n; ++d) {
      const uint8_t* src = data[d] + first;
      Vec r0 = V::Load(src), r1 = V::Load(src + s);
      Vec r2 = V::Load(src + 2 * s), r3 = V::Load(src + 3 * s);
      if (parity) {
        p0 = V::Xor(p0, r0), p1 = V::Xor(p1, r1);
        p2 = V::Xor(p2, r2), p3 = V::Xor(p3, r3);
      }
      Swap<1>(r0, r1, m55);
      Swap<1>(r2, r3, m55);
      Swap<2>(r0, r2, m33);
      Swap<2>(r1, r3, m33);
      uint8_t* out = index + d * kIndexBytes + h * W;
      StoreNibbles(out, r0, m0f);
      StoreNibbles(out + 4 * W, r1, m0f);
      StoreNibbles(out + 8 * W, r2, m0f);
      StoreNibbles(out + 12 * W, r3, m0f);
    }
    if (parity) {
      gf256_kernel::StoreSums<V>(parity + first, s, accumulate_parity, keep, p0,
                                 p1, p2, p3);
    }
  }

  // acc ^ the element vector that the two index vectors select from the
  // low and high tables.
  static inline Vec Lookup(Vec acc, Vec low, Vec high, Vec lo, Vec hi) {
    return V::Xor(V::Xor(acc, V::Shuffle(low, lo)), V::Shuffle(high, hi));
  }

  // Elements x and x + 4 of every byte of the strip for the G outputs of a
  // group, over data blocks [0, n) of the chunk: sums[o][j] is the vector of
  // output o for element j, loaded first unless `fresh`.
  template <int G>
  static inline void SumPair(const uint8_t* index,
                             int n,
                             const uint8_t* tables,
                             uint8_t* sums,
                             int x,
                             bool fresh) {
    Vec a[G], b[G];
#pragma GCC unroll 4
    for (int o = 0; o < G; ++o) {
      uint8_t* row = sums + o * kSubBlocks * W;
      a[o] = fresh ? V::Zero() : V::LoadAligned(row + x * W);
      b[o] = fresh ? V::Zero() : V::LoadAligned(row + (x + 4) * W);
    }
    index += 4 * x * W;
    for (int d = 0; d < n;
         ++d, index += kIndexBytes, tables += G * kTableBytes) {
      const Vec lo0 = V::LoadAligned(index);
      const Vec hi0 = V::LoadAligned(index + W);
      const Vec lo1 = V::LoadAligned(index + 2 * W);
      const Vec hi1 = V::LoadAligned(index + 3 * W);
#pragma GCC unroll 4
      for (int o = 0; o < G; ++o) {
        const Vec low = V::LoadTable(tables + o * kTableBytes);
        const Vec high = V::LoadTable(tables + o * kTableBytes + 16);
        a[o] = Lookup(a[o], low, high, lo0, hi0);
        b[o] = Lookup(b[o], low, high, lo1, hi1);
      }
    }
#pragma GCC unroll 4
    for (int o = 0; o < G; ++o) {
      uint8_t* row = sums + o * kSubBlocks * W;
      V::StoreAligned(row + x * W, a[o]);
      V::StoreAligned(row + (x + 4) * W, b[o]);
    }
  }

  static inline void SumGroup(int g,
                              const uint8_t* index,
                              int n,
                              const uint8_t* tables,
                              uint8_t* sums,
                              bool fresh) {
    for (int x = 0; x < 4; ++x) {
      switch (g) {
        case 1:
          SumPair<1>(index, n, tables, sums, x, fresh);
          break;
        case 2:
          SumPair<2>(index, n, tables, sums, x, fresh);
          break;
        case 3:
          SumPair<3>(index, n, tables, sums, x, fresh);
          break;
        case 4:
          SumPair<4>(index, n, tables, sums, x, fresh);
          break;
        default:
          SumPair<5>(index, n, tables, sums, x, fresh);
          break;
      }
    }
  }

  // The eight element vectors of one output back to its eight sub-block
  // strips (an 8x8 bit transpose: bit r of element j goes to bit j of
  // sub-block r), stored or, with `accumulate`, added in the lanes of
  // `keep`.
  static inline void Inverse(const uint8_t* sums,
                             uint8_t* out,
                             size_t sub_bytes,
                             size_t offset,
                             bool accumulate,
                             Vec keep) {
    const Vec m55 = V::Set1(0x55), m33 = V::Set1(0x33), m0f = V::Set1(0x0f);
    Vec a0 = V::LoadAligned(sums), a1 = V::LoadAligned(sums + W);
    Vec a2 = V::LoadAligned(sums + 2 * W), a3 = V::LoadAligned(sums + 3 * W);
    Vec a4 = V::LoadAligned(sums + 4 * W), a5 = V::LoadAligned(sums + 5 * W);
    Vec a6 = V::LoadAligned(sums + 6 * W), a7 = V::LoadAligned(sums + 7 * W);
    Swap<1>(a0, a1, m55), Swap<1>(a2, a3, m55);
    Swap<1>(a4, a5, m55), Swap<1>(a6, a7, m55);
    Swap<2>(a0, a2, m33), Swap<2>(a1, a3, m33);
    Swap<2>(a4, a6, m33), Swap<2>(a5, a7, m33);
    Swap<4>(a0, a4, m0f), Swap<4>(a1, a5, m0f);
    Swap<4>(a2, a6, m0f), Swap<4>(a3, a7, m0f);
    gf256_kernel::StoreSums<V>(out + offset, sub_bytes, accumulate, keep, a0,
                               a1, a2, a3, a4, a5, a6, a7);
  }

  // The strips [begin, end) of every sub-block, end - begin a multiple of
  // W, then (unless it is kNoStrip) the strip at `last`, which may overlap
  // the bytes before `end`.
  static constexpr size_t kNoStrip = ~size_t{0};
  static void Run(const uint8_t* const* data,
                  int count,
                  const uint8_t* elements,
                  uint8_t* const* outputs,
                  int output_count,
                  size_t sub_bytes,
                  size_t begin,
                  size_t end,
                  size_t last,
                  bool accumulate) {
    // The parity output, if there is one, is summed by the transposes.
    const int parity =
        gf256_kernel::ParityOutput(elements, count, output_count);
    // The other outputs in groups of up to kGroup, as even as they come
    // (a group of one reads the index vectors for two lookups only), and
    // their tables: group by group, data block by data block, output by
    // output.
    int products[kMaxOutputs];
    int product_count = 0;
    for (int t = 0; t < output_count; ++t) {
      if (t != parity)
        products[product_count++] = t;
    }
    const int groups = (product_count + kGroup - 1) / kGroup;
    int group_size[kMaxOutputs];
    for (int g = 0; g < groups; ++g)
      group_size[g] = product_count / groups + (g < product_count % groups);
    alignas(64) uint8_t tables[kMaxOutputs * kMaxData * kTableBytes];
    const uint8_t(*by_element)[kTableBytes] = ElementTables();
    uint8_t* table = tables;
    for (int g = 0, first = 0; g < groups; first += group_size[g++]) {
      for (int d = 0; d < count; ++d) {
        for (int o = first; o < first + group_size[g]; ++o) {
          std::memcpy(table, by_element[elements[products[o] * count + d]],
                      kTableBytes);
          table += kTableBytes;
        }
      }
    }
    alignas(64) uint8_t index[kChunk * kIndexBytes];
    alignas(64) uint8_t sums[kMaxOutputs * kSubBlocks * W];
    uint8_t* const parity_output = parity >= 0 ? outputs[parity] : nullptr;
    auto strip = [&](size_t offset) {
      const Vec keep = gf256_kernel::NewLanes<V>(
          gf256_kernel::OverlapOf(offset, end, last, accumulate));
      for (int first = 0; first < count; first += kChunk) {
        const int n = std::min(kChunk, count - first);
        for (int h = 0; h < 2; ++h) {
          ForwardHalf(data + first, n, sub_bytes, offset, h, index,
                      parity_output, accumulate || first > 0, keep);
        }
        const uint8_t* group_tables = tables;
        for (int g = 0, o = 0; g < groups; o += group_size[g++]) {
          SumGroup(group_size[g], index, n,
                   group_tables + first * group_size[g] * kTableBytes,
                   sums + o * kSubBlocks * W, first == 0);
          group_tables += count * group_size[g] * kTableBytes;
        }
      }
      for (int o = 0; o < product_count; ++o) {
        Inverse(sums + o * kSubBlocks * W, outputs[products[o]], sub_bytes,
                offset, accumulate, keep);
      }
    };
    for (size_t offset = begin; offset < end; offset += W)
      strip(offset);
    if (last != kNoStrip)
      strip(last);
  }
};

}  // namespace gf256_shuffle
}  // namespace webrtc

#endif  // MODULES_CAUCHY_256_GF256_SHUFFLE_KERNEL_H_
