#ifndef MODULES_CAUCHY_256_GF256_PRODUCT_KERNEL_H_
#define MODULES_CAUCHY_256_GF256_PRODUCT_KERNEL_H_

// The bit-sliced product sums in register-blocked column strips, for one
// vector width: private to the block operations of this module, included
// by the file of each instruction set with its vector type.
//
// For one strip of W bytes at the same offset in all eight sub-blocks, the
// 4-bit window tables of a chunk of data blocks are built in the first-level
// cache (the 16 XOR combinations of sub-blocks 0..3 and those of 4..7), and
// then each output's eight sub-block strips stay in registers while every
// data block of the chunk adds its two table entries to each of them: one
// load-and-XOR per entry, and one load and one store per output strip for
// the whole chunk.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "modules/cauchy_256/gf256.h"
#include "modules/cauchy_256/gf256_block.h"

namespace webrtc {
namespace gf256_kernel {

constexpr int kSubBlocks = 8;
constexpr int kEntries = 32;
// The tables of the data blocks built together: 16 KiB, well inside the
// first-level cache with the strips around them.
constexpr size_t kTableBytes = 16384;

// Two vectors side by side as one of twice the width: the kernel then
// works on two strips at once, and each offset it loads serves two entries.
template <typename V>
struct VectorPair {
  struct Vec {
    typename V::Vec x, y;
  };
  static constexpr size_t kWidth = 2 * V::kWidth;
  static inline Vec Zero() { return {V::Zero(), V::Zero()}; }
  static inline Vec Load(const uint8_t* p) {
    return {V::Load(p), V::Load(p + V::kWidth)};
  }
  static inline void Store(uint8_t* p, Vec v) {
    V::Store(p, v.x);
    V::Store(p + V::kWidth, v.y);
  }
  static inline Vec Xor(Vec a, Vec b) {
    return {V::Xor(a.x, b.x), V::Xor(a.y, b.y)};
  }
};

// V: Zero(), Load(p), Store(p, v), Xor(a, b) and kWidth.
template <typename V>
struct ProductKernel {
  using Vec = typename V::Vec;
  static constexpr size_t W = V::kWidth;
  static constexpr int kChunk = static_cast<int>(kTableBytes / (kEntries * W));

  // Entry n of the low (high) table of data block d is the XOR of the
  // sub-blocks 0..3 (4..7) whose bits are set in n.
  static inline void BuildTables(const uint8_t* data,
                                 size_t sub_bytes,
                                 size_t offset,
                                 uint8_t* table) {
    for (int half = 0; half < 2; ++half) {
      const uint8_t* src = data + offset + 4 * half * sub_bytes;
      uint8_t* out = table + 16 * half * W;
      const Vec a = V::Load(src);
      const Vec b = V::Load(src + sub_bytes);
      const Vec c = V::Load(src + 2 * sub_bytes);
      const Vec d = V::Load(src + 3 * sub_bytes);
      const Vec ab = V::Xor(a, b);
      const Vec ac = V::Xor(a, c);
      const Vec bc = V::Xor(b, c);
      const Vec abc = V::Xor(ab, c);
      V::Store(out + 0 * W, V::Zero());
      V::Store(out + 1 * W, a);
      V::Store(out + 2 * W, b);
      V::Store(out + 3 * W, ab);
      V::Store(out + 4 * W, c);
      V::Store(out + 5 * W, ac);
      V::Store(out + 6 * W, bc);
      V::Store(out + 7 * W, abc);
      V::Store(out + 8 * W, d);
      V::Store(out + 9 * W, V::Xor(a, d));
      V::Store(out + 10 * W, V::Xor(b, d));
      V::Store(out + 11 * W, V::Xor(ab, d));
      V::Store(out + 12 * W, V::Xor(c, d));
      V::Store(out + 13 * W, V::Xor(ac, d));
      V::Store(out + 14 * W, V::Xor(bc, d));
      V::Store(out + 15 * W, V::Xor(abc, d));
    }
  }

  // acc ^ the two entries whose offsets are the low two 16-bit fields of
  // `pair`.
  static inline Vec Add2(Vec acc, const uint8_t* tables, uint64_t pair) {
    acc = V::Xor(acc, V::Load(tables + (pair & 0xffff)));
    return V::Xor(acc, V::Load(tables + ((pair >> 16) & 0xffff)));
  }

  // One output strip: the entries that elements[d] selects from the tables
  // of data block d, for every d < count.
  static inline void SumOutput(const uint8_t* tables,
                               const uint16_t (*offsets)[16],
                               const uint8_t* elements,
                               int count,
                               uint8_t* out,
                               size_t sub_bytes,
                               size_t offset,
                               bool accumulate) {
    uint8_t* const o = out + offset;
    const size_t s = sub_bytes;
    // Eight named accumulators: an array indexed in a loop would live in
    // memory.
    Vec a0 = V::Zero(), a1 = V::Zero(), a2 = V::Zero(), a3 = V::Zero();
    Vec a4 = V::Zero(), a5 = V::Zero(), a6 = V::Zero(), a7 = V::Zero();
    if (accumulate) {
      a0 = V::Load(o), a1 = V::Load(o + s), a2 = V::Load(o + 2 * s);
      a3 = V::Load(o + 3 * s), a4 = V::Load(o + 4 * s);
      a5 = V::Load(o + 5 * s), a6 = V::Load(o + 6 * s);
      a7 = V::Load(o + 7 * s);
    }
    for (int d = 0; d < count; ++d, tables += kEntries * W) {
      // The sixteen offsets in four loads; the entries in sixteen.
      const uint16_t* f = offsets[elements[d]];
      uint64_t w0, w1, w2, w3;
      std::memcpy(&w0, f, 8);
      std::memcpy(&w1, f + 4, 8);
      std::memcpy(&w2, f + 8, 8);
      std::memcpy(&w3, f + 12, 8);
      a0 = Add2(a0, tables, w0);
      a1 = Add2(a1, tables, w0 >> 32);
      a2 = Add2(a2, tables, w1);
      a3 = Add2(a3, tables, w1 >> 32);
      a4 = Add2(a4, tables, w2);
      a5 = Add2(a5, tables, w2 >> 32);
      a6 = Add2(a6, tables, w3);
      a7 = Add2(a7, tables, w3 >> 32);
    }
    V::Store(o, a0), V::Store(o + s, a1), V::Store(o + 2 * s, a2);
    V::Store(o + 3 * s, a3), V::Store(o + 4 * s, a4);
    V::Store(o + 5 * s, a5), V::Store(o + 6 * s, a6);
    V::Store(o + 7 * s, a7);
  }

  // offsets[e][2 * r + h]: where, in the tables of a data block, the entry
  // that output sub-block r of e * D takes from half h starts. Built once.
  static const uint16_t (*Offsets())[16] {
    static const auto* const offsets = [] {
      auto* table = new uint16_t[256][16];
      const Gf256Tables& field = Gf256GetTables();
      for (int e = 0; e < 256; ++e) {
        for (int r = 0; r < kSubBlocks; ++r) {
          const uint8_t mask = field.shifted[e][r];
          table[e][2 * r] = static_cast<uint16_t>((mask & 15) * W);
          table[e][2 * r + 1] = static_cast<uint16_t>((16 + (mask >> 4)) * W);
        }
      }
      return table;
    }();
    return offsets;
  }

  // The strips [begin, end) of every sub-block, end - begin a multiple of
  // W.
  static void Run(const uint8_t* const* data,
                  int count,
                  const uint8_t* elements,
                  uint8_t* const* outputs,
                  int output_count,
                  size_t sub_bytes,
                  size_t begin,
                  size_t end,
                  bool accumulate) {
    const uint16_t(*offsets)[16] = Offsets();
    alignas(64) uint8_t tables[kChunk * kEntries * W];
    for (size_t offset = begin; offset < end; offset += W) {
      for (int first = 0; first < count; first += kChunk) {
        const int n = std::min(kChunk, count - first);
        for (int d = 0; d < n; ++d) {
          BuildTables(data[first + d], sub_bytes, offset,
                      tables + d * kEntries * W);
        }
        for (int t = 0; t < output_count; ++t) {
          SumOutput(tables, offsets, elements + t * count + first, n,
                    outputs[t], sub_bytes, offset, accumulate || first > 0);
        }
      }
    }
  }
};

// Bytes [begin, sub_bytes) of every sub-block on vectors V: double strips,
// and the rest in single strips; returns where the single strips ended
// (the narrower paths take the bytes from there). Fresh outputs that begin
// at byte 0 end instead in one more double strip overlapping the last one,
// whose overlap is computed again to the same bytes; sums into outputs
// cannot count a byte twice.
template <typename V>
size_t RunStrips(const uint8_t* const* data,
                 int count,
                 const uint8_t* elements,
                 uint8_t* const* outputs,
                 int output_count,
                 size_t sub_bytes,
                 size_t begin,
                 bool accumulate) {
  using Pairs = ProductKernel<VectorPair<V>>;
  constexpr size_t kPair = 2 * V::kWidth;
  const size_t pairs_end = begin + (sub_bytes - begin) / kPair * kPair;
  if (pairs_end > begin) {
    Pairs::Run(data, count, elements, outputs, output_count, sub_bytes, begin,
               pairs_end, accumulate);
  }
  if (pairs_end == sub_bytes)
    return sub_bytes;
  if (!accumulate && begin == 0 && pairs_end > 0) {
    Pairs::Run(data, count, elements, outputs, output_count, sub_bytes,
               sub_bytes - kPair, sub_bytes, accumulate);
    return sub_bytes;
  }
  const size_t end =
      pairs_end + (sub_bytes - pairs_end) / V::kWidth * V::kWidth;
  if (end > pairs_end) {
    ProductKernel<V>::Run(data, count, elements, outputs, output_count,
                          sub_bytes, pairs_end, end, accumulate);
  }
  return end;
}

}  // namespace gf256_kernel
}  // namespace webrtc

#endif  // MODULES_CAUCHY_256_GF256_PRODUCT_KERNEL_H_
