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
// the whole chunk. A parity output (every element 1) is summed while the
// tables are built, from the sub-blocks loaded for them.
//
// What decides the speed is memory traffic, measured: each entry's address
// is one byte of a per-call index list (scaled by 8 in the load's address),
// read eight at a time, the tables of a chunk stay within 16 KiB, and the
// two entries of a table that never change (the empty combinations) are
// written once per call.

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
constexpr size_t kChunkTableBytes = 16384;
constexpr int kMaxOutputs = 15;
constexpr int kMaxData = 46;

// The output whose elements are all 1 (the parity row), or -1.
inline int ParityOutput(const uint8_t* elements, int count, int output_count) {
  for (int t = 0; t < output_count; ++t) {
    const uint8_t* row = elements + t * count;
    if (std::all_of(row, row + count, [](uint8_t e) { return e == 1; }))
      return t;
  }
  return -1;
}

// 64 zero bytes then 64 bytes of ones: a load from 64 - skip gives the lanes
// of a strip from byte `skip` on.
struct NewBytes {
  alignas(64) uint8_t bytes[128];
};
inline constexpr NewBytes kNewBytes = [] {
  NewBytes table{};
  for (int i = 64; i < 128; ++i)
    table.bytes[i] = 0xff;
  return table;
}();

// A strip's lanes from byte `skip` on as ones, the others zero: a last strip
// that overlaps those before it adds only what they did not to outputs it
// sums into (0: every lane).
template <typename V>
inline typename V::Vec NewLanes(size_t skip) {
  return V::Load(kNewBytes.bytes + 64 - skip);
}

// Where a strip kernel's Run ends: the bytes of the strips before `last`
// that the last strip covers again, which sums into outputs must not add
// twice (0 when it is not the last strip or the outputs are fresh).
inline size_t OverlapOf(size_t offset,
                        size_t end,
                        size_t last,
                        bool accumulate) {
  return accumulate && offset == last && end > last ? end - last : 0;
}

// sum, or with `add`, what `out` holds plus the lanes of sum in `keep`.
template <typename V>
inline typename V::Vec AddKept(typename V::Vec sum,
                               const uint8_t* out,
                               bool add,
                               typename V::Vec keep) {
  return add ? V::Xor(V::Load(out), V::And(sum, keep)) : sum;
}

// Four sub-block strips of one output at `o`, sub-blocks s apart, stored
// or, with `add`, added in the lanes of `keep`.
template <typename V, typename Vec>
inline void StoreSums(uint8_t* o,
                      size_t s,
                      bool add,
                      Vec keep,
                      Vec a0,
                      Vec a1,
                      Vec a2,
                      Vec a3) {
  V::Store(o, AddKept<V>(a0, o, add, keep));
  V::Store(o + s, AddKept<V>(a1, o + s, add, keep));
  V::Store(o + 2 * s, AddKept<V>(a2, o + 2 * s, add, keep));
  V::Store(o + 3 * s, AddKept<V>(a3, o + 3 * s, add, keep));
}

// All eight.
template <typename V, typename Vec>
inline void StoreSums(uint8_t* o,
                      size_t s,
                      bool add,
                      Vec keep,
                      Vec a0,
                      Vec a1,
                      Vec a2,
                      Vec a3,
                      Vec a4,
                      Vec a5,
                      Vec a6,
                      Vec a7) {
  StoreSums<V>(o, s, add, keep, a0, a1, a2, a3);
  StoreSums<V>(o + 4 * s, s, add, keep, a4, a5, a6, a7);
}

// V: Vec, Zero(), Load(p), LoadAligned(p), Store(p, v), StoreAligned(p, v),
// Xor(a, b), And(a, b) and kWidth.
template <typename V>
struct ProductKernel {
  using Vec = typename V::Vec;
  static constexpr size_t W = V::kWidth;
  static constexpr size_t kTableBytes = kEntries * W;
  static constexpr int kChunk =
      static_cast<int>(kChunkTableBytes / kTableBytes);
  // An entry's index byte times 8 is its offset in its table.
  static constexpr size_t kIndexUnit = W / 8;
  static_assert(W % 8 == 0 && (kEntries - 1) * kIndexUnit <= 255,
                "entry offsets must fit an index byte");

  // index[e][2 * r + h]: the entry that output sub-block r of e * D takes
  // from half h of the tables of D, as an index byte. Built once.
  static const uint8_t (*Indices())[16] {
    static const auto* const indices = [] {
      auto* table = new uint8_t[256][16];
      const Gf256Tables& field = Gf256GetTables();
      for (int e = 0; e < 256; ++e) {
        for (int r = 0; r < kSubBlocks; ++r) {
          const uint8_t mask = field.shifted[e][r];
          table[e][2 * r] = static_cast<uint8_t>((mask & 15) * kIndexUnit);
          table[e][2 * r + 1] =
              static_cast<uint8_t>((16 + (mask >> 4)) * kIndexUnit);
        }
      }
      return table;
    }();
    return indices;
  }

  // Entries 1..15 of half h of the tables of data blocks [0, n) of the
  // chunk (entry n of the low (high) half is the XOR of the sub-blocks
  // 0..3 (4..7) whose bits are set in n). With `parity`, also sums the
  // half's four sub-block strips of every block into it (the lanes in
  // `keep` where it adds to what the parity holds).
  static inline void BuildHalf(const uint8_t* const* data,
                               int n,
                               size_t sub_bytes,
                               size_t offset,
                               int h,
                               uint8_t* tables,
                               uint8_t* parity,
                               bool accumulate_parity,
                               Vec keep) {
    const size_t s = sub_bytes;
    const size_t first = offset + 4 * h * s;
    Vec p0 = V::Zero(), p1 = V::Zero(), p2 = V::Zero(), p3 = V::Zero();
    for (int d = 0; d < n; ++d) {
      const uint8_t* src = data[d] + first;
      uint8_t* out = tables + d * kTableBytes + 16 * h * W;
      const Vec a = V::Load(src);
      const Vec b = V::Load(src + s);
      const Vec c = V::Load(src + 2 * s);
      const Vec e = V::Load(src + 3 * s);
      if (parity) {
        p0 = V::Xor(p0, a), p1 = V::Xor(p1, b);
        p2 = V::Xor(p2, c), p3 = V::Xor(p3, e);
      }
      const Vec ab = V::Xor(a, b);
      const Vec ac = V::Xor(a, c);
      const Vec bc = V::Xor(b, c);
      const Vec abc = V::Xor(ab, c);
      V::StoreAligned(out + 1 * W, a);
      V::StoreAligned(out + 2 * W, b);
      V::StoreAligned(out + 3 * W, ab);
      V::StoreAligned(out + 4 * W, c);
      V::StoreAligned(out + 5 * W, ac);
      V::StoreAligned(out + 6 * W, bc);
      V::StoreAligned(out + 7 * W, abc);
      V::StoreAligned(out + 8 * W, e);
      V::StoreAligned(out + 9 * W, V::Xor(a, e));
      V::StoreAligned(out + 10 * W, V::Xor(b, e));
      V::StoreAligned(out + 11 * W, V::Xor(ab, e));
      V::StoreAligned(out + 12 * W, V::Xor(c, e));
      V::StoreAligned(out + 13 * W, V::Xor(ac, e));
      V::StoreAligned(out + 14 * W, V::Xor(bc, e));
      V::StoreAligned(out + 15 * W, V::Xor(abc, e));
    }
    if (parity) {
      StoreSums<V>(parity + first, s, accumulate_parity, keep, p0, p1, p2, p3);
    }
  }

  static inline Vec Entry(const uint8_t* tables, uint64_t index) {
    return V::LoadAligned(tables + (index & 0xff) * 8);
  }

  // acc ^ the two entries whose index bytes are the low two of `word`, as
  // two load-and-XORs into the accumulator: left to itself the compiler
  // XORs the entries first, one instruction more for each pair.
  // The word then moves on to the next two bytes, so that each pair costs
  // one shift: the barrier keeps the compiler from shifting a copy of the
  // first word for every byte instead, two instructions more each.
  static inline Vec Add2(Vec acc, const uint8_t* tables, uint64_t* word) {
    uint64_t w = *word;
    acc = V::Xor(acc, Entry(tables, w));
    asm("" : "+x"(acc));
    acc = V::Xor(acc, Entry(tables, w >> 8));
    w >>= 16;
    asm("" : "+r"(w));
    *word = w;
    return acc;
  }

  // One output strip: the entries that `indices` (16 a data block) select
  // from the tables of data blocks [0, n) of the chunk, stored or, with
  // `accumulate`, added to what the output holds in the lanes of `keep`.
  static inline void SumOutput(const uint8_t* tables,
                               const uint8_t* indices,
                               int n,
                               uint8_t* out,
                               size_t sub_bytes,
                               size_t offset,
                               bool accumulate,
                               Vec keep) {
    // Eight named accumulators: an array indexed in a loop would live in
    // memory.
    Vec a0 = V::Zero(), a1 = V::Zero(), a2 = V::Zero(), a3 = V::Zero();
    Vec a4 = V::Zero(), a5 = V::Zero(), a6 = V::Zero(), a7 = V::Zero();
    // Sixteen index bytes in two loads, a data block ahead: the loads of
    // the entries wait for their addresses, and those waiting fill the
    // scheduler that later loads could have run from.
    uint64_t next_low, next_high;
    std::memcpy(&next_low, indices, 8);
    std::memcpy(&next_high, indices + 8, 8);
    for (int d = 0; d < n; ++d, tables += kTableBytes) {
      uint64_t low = next_low, high = next_high;
      indices += 16;
      std::memcpy(&next_low, indices, 8);
      std::memcpy(&next_high, indices + 8, 8);
      asm("" : "+r"(next_low), "+r"(next_high));
      a0 = Add2(a0, tables, &low);
      a1 = Add2(a1, tables, &low);
      a2 = Add2(a2, tables, &low);
      a3 = Add2(a3, tables, &low);
      a4 = Add2(a4, tables, &high);
      a5 = Add2(a5, tables, &high);
      a6 = Add2(a6, tables, &high);
      a7 = Add2(a7, tables, &high);
    }
    StoreSums<V>(out + offset, sub_bytes, accumulate, keep, a0, a1, a2, a3, a4,
                 a5, a6, a7);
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
    // The parity output, if there is one, is summed by the table builds.
    const int parity = ParityOutput(elements, count, output_count);
    // The index bytes of every output and data block, in the order the
    // sums read them, and those of one more block that the last sum reads
    // ahead.
    alignas(64) uint8_t indices[(kMaxOutputs * kMaxData + 1) * 16];
    const uint8_t(*by_element)[16] = Indices();
    for (int i = 0; i < output_count * count; ++i)
      std::memcpy(indices + 16 * i, by_element[elements[i]], 16);
    std::memset(indices + 16 * output_count * count, 0, 16);
    alignas(64) uint8_t tables[kChunk * kTableBytes];
    for (int d = 0; d < std::min(kChunk, count); ++d) {
      std::memset(tables + d * kTableBytes, 0, W);
      std::memset(tables + d * kTableBytes + 16 * W, 0, W);
    }
    uint8_t* const parity_output = parity >= 0 ? outputs[parity] : nullptr;
    // Chunks of equal size: a short last one would cost its outputs a
    // load and a store of their strips for little work.
    const int chunks = (count + kChunk - 1) / kChunk;
    const int chunk = (count + chunks - 1) / chunks;
    auto strip = [&](size_t offset) {
      const Vec keep = NewLanes<V>(OverlapOf(offset, end, last, accumulate));
      for (int first = 0; first < count; first += chunk) {
        const int n = std::min(chunk, count - first);
        const bool sum_into = accumulate || first > 0;
        for (int h = 0; h < 2; ++h) {
          BuildHalf(data + first, n, sub_bytes, offset, h, tables,
                    parity_output, sum_into, keep);
        }
        for (int t = 0; t < output_count; ++t) {
          if (t == parity)
            continue;
          SumOutput(tables, indices + 16 * (t * count + first), n, outputs[t],
                    sub_bytes, offset, sum_into, keep);
        }
      }
    };
    for (size_t offset = begin; offset < end; offset += W)
      strip(offset);
    if (last != kNoStrip)
      strip(last);
  }
};

// Bytes [begin, sub_bytes) of every sub-block with Kernel (a strip kernel
// of this module: W, kNoStrip and Run), in strips of Kernel::W; returns
// where the strips ended (a narrower path takes the bytes from there).
// Sub-blocks at least one strip wide end instead in one more strip
// overlapping those before: fresh outputs get the overlap computed again
// to the same bytes, sums into outputs add only the bytes after it.
template <typename Kernel>
size_t RunKernelStrips(const uint8_t* const* data,
                       int count,
                       const uint8_t* elements,
                       uint8_t* const* outputs,
                       int output_count,
                       size_t sub_bytes,
                       size_t begin,
                       bool accumulate) {
  constexpr size_t kWidth = Kernel::W;
  if (count > kMaxData || output_count > kMaxOutputs || sub_bytes < begin)
    return begin;
  const size_t end = begin + (sub_bytes - begin) / kWidth * kWidth;
  size_t last = Kernel::kNoStrip;
  if (end < sub_bytes && sub_bytes >= kWidth)
    last = sub_bytes - kWidth;
  if (end > begin || last != Kernel::kNoStrip) {
    Kernel::Run(data, count, elements, outputs, output_count, sub_bytes, begin,
                end, last, accumulate);
  }
  return last != Kernel::kNoStrip ? sub_bytes : end;
}

// The window kernel on vectors V from byte `begin` on.
template <typename V>
size_t RunStrips(const uint8_t* const* data,
                 int count,
                 const uint8_t* elements,
                 uint8_t* const* outputs,
                 int output_count,
                 size_t sub_bytes,
                 size_t begin,
                 bool accumulate) {
  return RunKernelStrips<ProductKernel<V>>(data, count, elements, outputs,
                                           output_count, sub_bytes, begin,
                                           accumulate);
}

}  // namespace gf256_kernel
}  // namespace webrtc

#endif  // MODULES_CAUCHY_256_GF256_PRODUCT_KERNEL_H_
