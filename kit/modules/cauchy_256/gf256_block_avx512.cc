/*
 * Provides 64-byte versions of the multi-source XOR, the nibble table and the window sum, gathered
 * in kGf256Avx512BlockOps. Two-operand XORs are forwarded to the AVX2 set, as is the end of a
 * multi-source XOR. The table routines finish by themselves: a byte mask cuts the last vector to
 * the remaining width, so they need no scalar tail. Product sums are left out of the table, which
 * leaves them to the nibble tables and window sums built here.
 */
#include <immintrin.h>

#include <cstdint>

#include "modules/cauchy_256/gf256_block.h"

// Compiled for every x86-64 processor; only these functions use AVX-512, and
// the dispatcher calls them only where the processor and the system have it.
#define ZV_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace webrtc {
namespace {

ZV_TARGET_AVX512 inline __m512i Load(const uint8_t* p) {
  return _mm512_loadu_si512(p);
}

ZV_TARGET_AVX512 inline void Store(uint8_t* p, __m512i v) {
  _mm512_storeu_si512(p, v);
}

// The first n (< 64) bytes, the rest zero; nothing past them is touched.
ZV_TARGET_AVX512 inline __mmask64 FirstBytes(size_t n) {
  // For n = 5 this is 32 - 1 = 31, five low bits set, one per byte. A shift by 64 would be
  // undefined, so n must stay below 64, and full vectors use an all-ones mask built elsewhere.
  return _cvtu64_mask64((uint64_t{1} << n) - 1);
}

// Bytes outside the mask are not accessed and cannot fault, so p may lie closer than 64 bytes to
// the end of a buffer.
ZV_TARGET_AVX512 inline __m512i LoadPart(const uint8_t* p, __mmask64 mask) {
  return _mm512_maskz_loadu_epi8(mask, p);
}

// Memory outside the mask keeps its contents. Where table entries are packed without gaps, a full
// store would overwrite the start of the next entry.
ZV_TARGET_AVX512 inline void StorePart(uint8_t* p, __mmask64 mask, __m512i v) {
  _mm512_mask_storeu_epi8(p, mask, v);
}

// a ^ b ^ c in one instruction.
ZV_TARGET_AVX512 inline __m512i Xor3(__m512i a, __m512i b, __m512i c) {
  // The constant is the truth table of a three-way XOR: bits 1, 2, 4 and 7 are set, the indexes
  // with an odd number of one bits.
  return _mm512_ternarylogic_epi64(a, b, c, 0x96);
}

// The two-operand routines gain little from the wider unit.
void Avx512Xor(void* dst, const void* src, size_t n) {
  kGf256Avx2BlockOps.xor_block(dst, src, n);
}

void Avx512Xor2(void* dst, const void* a, const void* b, size_t n) {
  kGf256Avx2BlockOps.xor2_block(dst, a, b, n);
}

void Avx512XorSet(void* dst, const void* a, const void* b, size_t n) {
  kGf256Avx2BlockOps.xorset_block(dst, a, b, n);
}

// Same scheme as the AVX2 version with strips twice as wide. With offset 0 and bytes 300, two
// 128-byte rounds reach 256, no 64-byte step fits, and the last 44 bytes go to AVX2.
ZV_TARGET_AVX512 void Avx512XorSum(void* dst,
                                   const uint8_t* const* srcs,
                                   int count,
                                   size_t offset,
                                   size_t bytes,
                                   bool accumulate) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const size_t end = offset + bytes;
  size_t p = offset;
  for (; p + 128 <= end; p += 128) {
    __m512i a0 = _mm512_setzero_si512(), a1 = a0;
    if (accumulate)
      a0 = Load(d + p), a1 = Load(d + p + 64);
    for (int q = 0; q < count; ++q) {
      a0 = _mm512_xor_si512(a0, Load(srcs[q] + p));
      a1 = _mm512_xor_si512(a1, Load(srcs[q] + p + 64));
    }
    Store(d + p, a0);
    Store(d + p + 64, a1);
  }
  for (; p + 64 <= end; p += 64) {
    __m512i a = accumulate ? Load(d + p) : _mm512_setzero_si512();
    for (int q = 0; q < count; ++q)
      a = _mm512_xor_si512(a, Load(srcs[q] + p));
    Store(d + p, a);
  }
  if (p < end) {
    // p is passed as the new offset while dst and srcs stay at their bases, because offsets count
    // from the start of each block.
    kGf256Avx2BlockOps.xor_sum_block(dst, srcs, count, p, end - p, accumulate);
  }
}

// Builds entries by doubling, as each new sub-block extends the combinations found so far. A width
// of 100 takes one full column and then one of 36 bytes under a mask.
ZV_TARGET_AVX512 void Avx512NibbleTable(const uint8_t* first,
                                        size_t in_stride,
                                        size_t offset,
                                        size_t width,
                                        uint8_t* out,
                                        size_t out_stride) {
  size_t p = 0;
  for (; p + 64 <= width; p += 64) {
    __m512i entries[16];
    entries[0] = _mm512_setzero_si512();
    for (int b = 0; b < 4; ++b) {
      const __m512i s = Load(first + b * in_stride + offset + p);
      for (int n = 0; n < (1 << b); ++n)
        entries[(1 << b) + n] = _mm512_xor_si512(entries[n], s);
    }
    for (int n = 0; n < 16; ++n)
      Store(out + n * out_stride + p, entries[n]);
  }
  if (p < width) {
    // Between 1 and 63 bytes remain here, within the range FirstBytes accepts. Loads and stores
    // share the mask, so neither inputs nor entries are touched past width.
    const __mmask64 mask = FirstBytes(width - p);
    __m512i entries[16];
    entries[0] = _mm512_setzero_si512();
    for (int b = 0; b < 4; ++b) {
      const __m512i s = LoadPart(first + b * in_stride + offset + p, mask);
      for (int n = 0; n < (1 << b); ++n)
        entries[(1 << b) + n] = _mm512_xor_si512(entries[n], s);
    }
    for (int n = 0; n < 16; ++n)
      StorePart(out + n * out_stride + p, mask, entries[n]);
  }
}

// One 64-byte (or shorter, under `mask`) piece of a window sum.
template <size_t kStride>
ZV_TARGET_AVX512 inline void WindowSumPiece(uint8_t* d,
                                            const uint8_t* tables,
                                            size_t entry_stride,
                                            const uint8_t* masks,
                                            int count,
                                            bool accumulate,
                                            __mmask64 mask) {
  // A kStride of 0 means the stride is known only at run time. Any other value replaces
  // entry_stride, so the two must agree.
  const size_t stride = kStride ? kStride : entry_stride;
  // Only a receives the old output; b starts at zero, or dst would cancel out in the final XOR.
  __m512i a = accumulate ? LoadPart(d, mask) : _mm512_setzero_si512();
  __m512i b = _mm512_setzero_si512();
  int q = 0;
  // Two accumulators, so that consecutive data blocks do not wait on each
  // other.
  for (; q + 2 <= count; q += 2) {
    a = Xor3(a, LoadPart(Gf256WindowLow(tables, stride, q, masks[q]), mask),
             LoadPart(Gf256WindowHigh(tables, stride, q, masks[q]), mask));
    b = Xor3(
        b, LoadPart(Gf256WindowLow(tables, stride, q + 1, masks[q + 1]), mask),
        LoadPart(Gf256WindowHigh(tables, stride, q + 1, masks[q + 1]), mask));
  }
  // Handles the last block of an odd count. With count 5, blocks 0 and 2 go to a and 1 and 3 to b
  // in the loop, and block 4 lands here.
  if (q < count) {
    a = Xor3(a, LoadPart(Gf256WindowLow(tables, stride, q, masks[q]), mask),
             LoadPart(Gf256WindowHigh(tables, stride, q, masks[q]), mask));
  }
  StorePart(d, mask, _mm512_xor_si512(a, b));
}

template <size_t kStride>
ZV_TARGET_AVX512 inline void WindowSum(uint8_t* d,
                                       const uint8_t* tables,
                                       size_t entry_stride,
                                       const uint8_t* masks,
                                       int count,
                                       size_t width,
                                       bool accumulate) {
  // Walks the width in 64-byte columns, moving output and tables together so that a piece reads
  // the matching bytes of its entries. A partial column differs only in its mask.
  size_t p = 0;
  for (; p + 64 <= width; p += 64) {
    WindowSumPiece<kStride>(d + p, tables + p, entry_stride, masks, count,
                            accumulate, ~__mmask64{0});
  }
  if (p < width) {
    WindowSumPiece<kStride>(d + p, tables + p, entry_stride, masks, count,
                            accumulate, FirstBytes(width - p));
  }
}

ZV_TARGET_AVX512 void Avx512WindowSum(uint8_t* dst,
                                      size_t dst_stride,
                                      int outputs,
                                      const uint8_t* tables,
                                      size_t entry_stride,
                                      const uint8_t* masks,
                                      int count,
                                      size_t width,
                                      bool accumulate) {
  // Each output has its own row of count masks and reads the same tables. The stride test only
  // selects a template instance; both give identical bytes.
  for (int o = 0; o < outputs; ++o) {
    uint8_t* d = dst + o * dst_stride;
    const uint8_t* m = masks + o * count;
    // The coder's stripes are 64 bytes wide; a constant stride saves a
    // multiplication per table entry.
    if (entry_stride == 64)
      WindowSum<64>(d, tables, entry_stride, m, count, width, accumulate);
    else
      WindowSum<0>(d, tables, entry_stride, m, count, width, accumulate);
  }
}

}  // namespace

// With the two null members, gf256_block_product_sum and gf256_block_fixed_rows_encode report
// false and write nothing while this set is active, so their callers need another way to get the
// sums.
const Gf256BlockOps kGf256Avx512BlockOps = {"avx512",
                                            &Avx512Xor,
                                            &Avx512Xor2,
                                            &Avx512XorSet,
                                            &Avx512XorSum,
                                            &Avx512NibbleTable,
                                            &Avx512WindowSum,
                                            /*product_sum=*/nullptr,
                                            /*fixed_rows_encode=*/nullptr};

}  // namespace webrtc
