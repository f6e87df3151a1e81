/*
 * Works through XOR, table and product operations in 32-byte vectors and publishes them as the
 * function table kGf256Avx2BlockOps. The XOR and window routines step down from their widest strip
 * and hand the bytes that do not fill one to the SSE2 set or to a scalar tail, so lengths need not
 * be multiples of the vector size. Product sums take another route: Avx2Vector and Avx128Vector
 * supply the vector primitives to kernel templates, and Avx2ProductSum picks one of two kernels by
 * the number of data blocks. Nothing here keeps state between calls; results go straight into the
 * caller's buffers.
 */
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "modules/cauchy_256/cauchy_256_fixed_rows.h"
#include "modules/cauchy_256/gf256.h"
#include "modules/cauchy_256/gf256_block.h"

// The product kernel's functions are compiled for AVX2 here, so that its
// vector operations inline and its vectors stay in registers. Everything it
// includes was included above, outside the region.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "modules/cauchy_256/gf256_fixed_rows_kernel.h"
#include "modules/cauchy_256/gf256_product_kernel.h"
#include "modules/cauchy_256/gf256_shuffle_kernel.h"
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Compiled for every x86-64 processor; only these functions use AVX2, and the
// dispatcher calls them only where the processor has it.
#define ZV_TARGET_AVX2 __attribute__((target("avx2")))

namespace webrtc {
namespace {

// The unaligned form is required, because callers may pass pointers and offsets of any alignment.
// The target attribute is needed even on so small a helper: without it the AVX2 intrinsic would
// not compile in a translation unit built for plain x86-64.
ZV_TARGET_AVX2 inline __m256i Load(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

ZV_TARGET_AVX2 inline void Store(uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Steps down through 128-byte rounds, 32-byte vectors and the SSE2 routine. With n = 200, one
// round leaves 72 bytes, two vectors leave 8, and SSE2 gets those 8. Each loop tests n before
// subtracting, so the unsigned count cannot wrap.
ZV_TARGET_AVX2 void Avx2Xor(void* dst, const void* src, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  for (; n >= 128; n -= 128, d += 128, s += 128) {
    __m256i x0 = _mm256_xor_si256(Load(d), Load(s));
    __m256i x1 = _mm256_xor_si256(Load(d + 32), Load(s + 32));
    __m256i x2 = _mm256_xor_si256(Load(d + 64), Load(s + 64));
    __m256i x3 = _mm256_xor_si256(Load(d + 96), Load(s + 96));
    Store(d, x0);
    Store(d + 32, x1);
    Store(d + 64, x2);
    Store(d + 96, x3);
  }
  for (; n >= 32; n -= 32, d += 32, s += 32)
    Store(d, _mm256_xor_si256(Load(d), Load(s)));
  // The pointers have advanced with n, so they already stand at the first unprocessed byte. At
  // most 31 bytes remain, possibly none.
  kGf256Sse2BlockOps.xor_block(d, s, n);
}

// Folds both sources into dst in one pass, so each dst strip is loaded and stored once where two
// calls of Avx2Xor would do it twice.
ZV_TARGET_AVX2 void Avx2Xor2(void* dst,
                             const void* src_a,
                             const void* src_b,
                             size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* a = static_cast<const uint8_t*>(src_a);
  const uint8_t* b = static_cast<const uint8_t*>(src_b);
  for (; n >= 128; n -= 128, d += 128, a += 128, b += 128) {
    for (int i = 0; i < 128; i += 32) {
      Store(d + i,
            _mm256_xor_si256(Load(d + i),
                             _mm256_xor_si256(Load(a + i), Load(b + i))));
    }
  }
  for (; n >= 32; n -= 32, d += 32, a += 32, b += 32)
    Store(d, _mm256_xor_si256(Load(d), _mm256_xor_si256(Load(a), Load(b))));
  kGf256Sse2BlockOps.xor2_block(d, a, b, n);
}

// Unlike Avx2Xor2, this never loads dst, so the destination may hold uninitialized bytes
// beforehand.
ZV_TARGET_AVX2 void Avx2XorSet(void* dst,
                               const void* src_a,
                               const void* src_b,
                               size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* a = static_cast<const uint8_t*>(src_a);
  const uint8_t* b = static_cast<const uint8_t*>(src_b);
  for (; n >= 128; n -= 128, d += 128, a += 128, b += 128) {
    for (int i = 0; i < 128; i += 32)
      Store(d + i, _mm256_xor_si256(Load(a + i), Load(b + i)));
  }
  for (; n >= 32; n -= 32, d += 32, a += 32, b += 32)
    Store(d, _mm256_xor_si256(Load(a), Load(b)));
  kGf256Sse2BlockOps.xorset_block(d, a, b, n);
}

ZV_TARGET_AVX2 void Avx2XorSum(void* dst,
                               const uint8_t* const* srcs,
                               int count,
                               size_t offset,
                               size_t bytes,
                               bool accumulate) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const size_t end = offset + bytes;
  size_t p = offset;
  for (; p + 64 <= end; p += 64) {
    // Starting from zero makes the strip a plain overwrite. With count 0 the result is therefore
    // zeros, or dst unchanged when accumulate is set.
    __m256i a0 = _mm256_setzero_si256(), a1 = a0;
    if (accumulate)
      a0 = Load(d + p), a1 = Load(d + p + 32);
    for (int q = 0; q < count; ++q) {
      a0 = _mm256_xor_si256(a0, Load(srcs[q] + p));
      a1 = _mm256_xor_si256(a1, Load(srcs[q] + p + 32));
    }
    Store(d + p, a0);
    Store(d + p + 32, a1);
  }
  for (; p + 32 <= end; p += 32) {
    __m256i a = accumulate ? Load(d + p) : _mm256_setzero_si256();
    for (int q = 0; q < count; ++q)
      a = _mm256_xor_si256(a, Load(srcs[q] + p));
    Store(d + p, a);
  }
  // A single test is enough, since the loop above leaves fewer than 32 bytes and so at most one
  // 16-byte step.
  if (p + 16 <= end) {
    __m128i a = accumulate ? _mm_loadu_si128(reinterpret_cast<__m128i*>(d + p))
                           : _mm_setzero_si128();
    for (int q = 0; q < count; ++q) {
      a = _mm_xor_si128(
          a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcs[q] + p)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + p), a);
    p += 16;
  }
  // The tail takes the end position, not a length, and needs the caller's accumulate flag because
  // the bytes from p on have not been written yet.
  Gf256XorSumTail(d, srcs, count, p, end, accumulate);
}

// Builds the sixteen combinations for one 32-byte column at a time, holding them in a local array
// before storing them out_stride apart. The sub-blocks are read once per column, not once for
// every entry that uses them.
ZV_TARGET_AVX2 void Avx2NibbleTable(const uint8_t* first,
                                    size_t in_stride,
                                    size_t offset,
                                    size_t width,
                                    uint8_t* out,
                                    size_t out_stride) {
  size_t p = 0;
  for (; p + 32 <= width; p += 32) {
    __m256i entries[16];
    entries[0] = _mm256_setzero_si256();
    for (int b = 0; b < 4; ++b) {
      const __m256i s = Load(first + b * in_stride + offset + p);
      // Doubles the finished part of the table: entries below 1 << b exist already, and adding
      // sub-block b gives the next 1 << b. For b = 2, entries 4 to 7 come from 0 to 3, so entry 6
      // is entry 2 (sub-block 1) XOR sub-block 2. The order of b matters, because each round reads
      // what the earlier ones wrote.
      for (int n = 0; n < (1 << b); ++n)
        entries[(1 << b) + n] = _mm256_xor_si256(entries[n], s);
    }
    for (int n = 0; n < 16; ++n)
      Store(out + n * out_stride + p, entries[n]);
  }
  if (p < width) {
    // Moving first by p shifts all four sub-blocks together, as they are addressed relative to it.
    // That is why offset is passed on unchanged; adding p there as well would skip bytes.
    kGf256Sse2BlockOps.nibble_table(first + p, in_stride, offset, width - p,
                                    out + p, out_stride);
  }
}

// Sums one output by looking up two table entries per data block. For block 1 and mask 0xA3, the
// low nibble 3 selects entry 32 + 3 = 35 and the high nibble 10 selects entry 32 + 16 + 10 = 58.
// Only the current 64-byte column of each entry is read before moving on.
ZV_TARGET_AVX2 void Avx2WindowSumOne(uint8_t* d,
                                     const uint8_t* tables,
                                     size_t entry_stride,
                                     const uint8_t* masks,
                                     int count,
                                     size_t width,
                                     bool accumulate) {
  size_t p = 0;
  for (; p + 64 <= width; p += 64) {
    // Low-nibble entries gather in a0 and a1, high-nibble ones in b0 and b1, which gives two
    // independent XOR chains. Only the a pair takes the old dst; loading it into both would cancel
    // it when the chains are joined.
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, b0 = a0, b1 = a0;
    if (accumulate)
      a0 = Load(d + p), a1 = Load(d + p + 32);
    for (int q = 0; q < count; ++q) {
      const uint8_t* low =
          Gf256WindowLow(tables, entry_stride, q, masks[q]) + p;
      const uint8_t* high =
          Gf256WindowHigh(tables, entry_stride, q, masks[q]) + p;
      a0 = _mm256_xor_si256(a0, Load(low));
      a1 = _mm256_xor_si256(a1, Load(low + 32));
      b0 = _mm256_xor_si256(b0, Load(high));
      b1 = _mm256_xor_si256(b1, Load(high + 32));
    }
    Store(d + p, _mm256_xor_si256(a0, b0));
    Store(d + p + 32, _mm256_xor_si256(a1, b1));
  }
  for (; p + 32 <= width; p += 32) {
    __m256i a = accumulate ? Load(d + p) : _mm256_setzero_si256();
    __m256i b = _mm256_setzero_si256();
    for (int q = 0; q < count; ++q) {
      a = _mm256_xor_si256(
          a, Load(Gf256WindowLow(tables, entry_stride, q, masks[q]) + p));
      b = _mm256_xor_si256(
          b, Load(Gf256WindowHigh(tables, entry_stride, q, masks[q]) + p));
    }
    Store(d + p, _mm256_xor_si256(a, b));
  }
  if (p < width) {
    // Adding p to tables reaches byte p of whichever entry is selected, because entry addresses
    // are linear in the base. The stride of 0 is harmless with a single output, whose index is 0.
    kGf256Sse2BlockOps.window_sum(d + p, 0, 1, tables + p, entry_stride, masks,
                                  count, width - p, accumulate);
  }
}

ZV_TARGET_AVX2 void Avx2WindowSum(uint8_t* dst,
                                  size_t dst_stride,
                                  int outputs,
                                  const uint8_t* tables,
                                  size_t entry_stride,
                                  const uint8_t* masks,
                                  int count,
                                  size_t width,
                                  bool accumulate) {
  // Row o of masks holds count bytes, one per data block, while the tables are shared by all
  // outputs.
  for (int o = 0; o < outputs; ++o) {
    Avx2WindowSumOne(dst + o * dst_stride, tables, entry_stride,
                     masks + o * count, count, width, accumulate);
  }
}

}  // namespace

namespace {

// Adapter that lets the kernel templates work on 32-byte vectors without naming an intrinsic. Its
// operations are static and it holds no data, so it serves purely as a template argument.
struct Avx2Vector {
  using Vec = __m256i;
  static constexpr size_t kWidth = 32;
  ZV_TARGET_AVX2 static inline Vec Zero() { return _mm256_setzero_si256(); }
  ZV_TARGET_AVX2 static inline Vec Load(const uint8_t* p) {
    // The qualification is essential: a bare Load here would find this member first and call
    // itself forever. Store below needs it for the same reason.
    return ::webrtc::Load(p);
  }
  ZV_TARGET_AVX2 static inline void Store(uint8_t* p, Vec v) {
    ::webrtc::Store(p, v);
  }
  // Requires p to be 32-byte aligned; the aligned instruction faults otherwise. It suits aligned
  // scratch memory, not the callers' blocks.
  ZV_TARGET_AVX2 static inline Vec LoadAligned(const uint8_t* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
  }
  ZV_TARGET_AVX2 static inline void StoreAligned(uint8_t* p, Vec v) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
  }
  ZV_TARGET_AVX2 static inline Vec Xor(Vec a, Vec b) {
    return _mm256_xor_si256(a, b);
  }
  ZV_TARGET_AVX2 static inline Vec And(Vec a, Vec b) {
    return _mm256_and_si256(a, b);
  }
  ZV_TARGET_AVX2 static inline Vec Set1(uint8_t byte) {
    return _mm256_set1_epi8(static_cast<char>(byte));
  }
  // Shifts 16-bit lanes, as AVX2 has no byte shift, so bits cross between the two bytes of a lane.
  // Shifting 0x1234 right by 4 gives 0x0123, whose low byte is 0x23 and not 0x03. A user that
  // wants per-byte results has to mask with And.
  template <int s>
  ZV_TARGET_AVX2 static inline Vec ShiftLeft(Vec v) {
    return _mm256_slli_epi16(v, s);
  }
  template <int s>
  ZV_TARGET_AVX2 static inline Vec ShiftRight(Vec v) {
    return _mm256_srli_epi16(v, s);
  }
  // Looks up 32 bytes at once, but separately in each 128-bit half: an index byte uses its low 4
  // bits, and yields zero if its top bit is set.
  ZV_TARGET_AVX2 static inline Vec Shuffle(Vec table, Vec index) {
    return _mm256_shuffle_epi8(table, index);
  }
  // Copies one 16-byte table into both halves, since Shuffle cannot reach across them. With this,
  // equal index bytes give equal results wherever they stand in the vector.
  ZV_TARGET_AVX2 static inline Vec LoadTable(const uint8_t* p) {
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
};

// The shuffle kernel on 16-byte vectors, in AVX encoding, for what is left
// of a sub-block after the 32-byte strips.
struct Avx128Vector {
  using Vec = __m128i;
  static constexpr size_t kWidth = 16;
  ZV_TARGET_AVX2 static inline Vec Zero() { return _mm_setzero_si128(); }
  ZV_TARGET_AVX2 static inline Vec Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  ZV_TARGET_AVX2 static inline void Store(uint8_t* p, Vec v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  ZV_TARGET_AVX2 static inline Vec LoadAligned(const uint8_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  }
  ZV_TARGET_AVX2 static inline void StoreAligned(uint8_t* p, Vec v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
  }
  ZV_TARGET_AVX2 static inline Vec Xor(Vec a, Vec b) {
    return _mm_xor_si128(a, b);
  }
  ZV_TARGET_AVX2 static inline Vec And(Vec a, Vec b) {
    return _mm_and_si128(a, b);
  }
  ZV_TARGET_AVX2 static inline Vec Set1(uint8_t byte) {
    return _mm_set1_epi8(static_cast<char>(byte));
  }
  template <int s>
  ZV_TARGET_AVX2 static inline Vec ShiftLeft(Vec v) {
    return _mm_slli_epi16(v, s);
  }
  template <int s>
  ZV_TARGET_AVX2 static inline Vec ShiftRight(Vec v) {
    return _mm_srli_epi16(v, s);
  }
  ZV_TARGET_AVX2 static inline Vec Shuffle(Vec table, Vec index) {
    return _mm_shuffle_epi8(table, index);
  }
  // One 16-byte load is the whole table here, as the vector has a single lane and nothing to
  // duplicate.
  ZV_TARGET_AVX2 static inline Vec LoadTable(const uint8_t* p) {
    return Load(p);
  }
};

// From this many data blocks on, the shuffle kernel is the faster one:
// the window kernel builds its tables for at most 16 data blocks at a time
// and loads and stores every output's strips once per such chunk, while
// the shuffle kernel transposes each block once per strip for all outputs.
// Measured on AMD Zen 3, encoding 1408-byte blocks: the window kernel is
// some 5 % faster at 17 and 20 data blocks, even at 30, and the shuffle
// kernel some 5 % faster at 46.
constexpr int kShuffleMinData = 33;

// The window kernel in 32-byte strips, the last one overlapping those
// before; sub-blocks narrower than that in SSE2 strips and single bytes.
void Avx2WindowProductSum(const uint8_t* const* data,
                          int count,
                          const uint8_t* elements,
                          uint8_t* const* outputs,
                          int output_count,
                          size_t sub_bytes,
                          bool accumulate) {
  // The return value is the position in each sub-block up to which the strips have finished, and
  // the SSE2 call resumes from there with the same accumulate flag.
  const size_t end = gf256_kernel::RunStrips<Avx2Vector>(
      data, count, elements, outputs, output_count, sub_bytes, 0, accumulate);
  if (end < sub_bytes) {
    Gf256Sse2ProductStrips(data, count, elements, outputs, output_count,
                           sub_bytes, end, accumulate);
  }
}

// The shuffle kernel in 32-byte strips, the last one overlapping those
// before; sub-blocks narrower than that in 16-byte strips, then what is left
// of them one byte at a time.
void Avx2ShuffleProductSum(const uint8_t* const* data,
                           int count,
                           const uint8_t* elements,
                           uint8_t* const* outputs,
                           int output_count,
                           size_t sub_bytes,
                           bool accumulate) {
  using gf256_kernel::RunKernelStrips;
  size_t end = RunKernelStrips<gf256_shuffle::ShuffleKernel<Avx2Vector>>(
      data, count, elements, outputs, output_count, sub_bytes, 0, accumulate);
  // Begins where the 32-byte strips stopped and moves end forward. The order wide, narrow, bytes
  // keeps the slow steps to the smallest remainder.
  end = RunKernelStrips<gf256_shuffle::ShuffleKernel<Avx128Vector>>(
      data, count, elements, outputs, output_count, sub_bytes, end, accumulate);
  if (end < sub_bytes) {
    Gf256Sse2ProductStrips(data, count, elements, outputs, output_count,
                           sub_bytes, end, accumulate);
  }
}

void Avx2ProductSum(const uint8_t* const* data,
                    int count,
                    const uint8_t* elements,
                    uint8_t* const* outputs,
                    int output_count,
                    size_t sub_bytes,
                    bool accumulate) {
  // With windows of at most 16 data blocks, 32 blocks need two chunks and 33 need a third, so the
  // switch falls where the window kernel would begin another round over the outputs. Both branches
  // compute the same sums, so moving the threshold affects speed alone.
  if (count >= kShuffleMinData) {
    Avx2ShuffleProductSum(data, count, elements, outputs, output_count,
                          sub_bytes, accumulate);
  } else {
    Avx2WindowProductSum(data, count, elements, outputs, output_count,
                         sub_bytes, accumulate);
  }
}

}  // namespace

// Initializers follow the member order of Gf256BlockOps, and several members share similar
// signatures, so a swap could compile unnoticed. The extern declaration in the header gives this
// const object external linkage; otherwise it would be local to this translation unit.
const Gf256BlockOps kGf256Avx2BlockOps = {
    "avx2",
    &Avx2Xor,
    &Avx2Xor2,
    &Avx2XorSet,
    &Avx2XorSum,
    &Avx2NibbleTable,
    &Avx2WindowSum,
    &Avx2ProductSum,
    &gf256_fixed::FixedRowsKernel<Avx2Vector>::Encode};

}  // namespace webrtc
