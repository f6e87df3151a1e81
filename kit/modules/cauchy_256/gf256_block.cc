/*
 * Does the bulk XOR work on blocks of bytes through tables of function pointers, one table per
 * instruction set. The public gf256_block functions ask BestBlockOps for a table, which is the
 * forced one if set and otherwise the best the processor supports, and pass their arguments on.
 * The SSE2 routines take the wide steps and leave the remaining bytes to the same tail routines
 * that make up the portable path. Products are formed either by direct bit-matrix sums or by
 * window sums, which XOR precomputed table entries chosen by mask bytes.
 */
#include "modules/cauchy_256/gf256_block.h"

#include <emmintrin.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "modules/cauchy_256/gf256.h"
#include "modules/cauchy_256/gf256_fixed_rows_kernel.h"
#include "modules/cauchy_256/gf256_product_kernel.h"

namespace webrtc {
namespace {

// Portable path: 8-byte words, loaded through memcpy so that any alignment is
// fine.
inline uint64_t Load64(const uint8_t* p) {
  // The words are only XORed and stored back, so the byte order of the machine does not affect the
  // result.
  uint64_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

inline void Store64(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, sizeof(v));
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

inline void Store32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, sizeof(v));
}

// The tail shared by every path: 8, 4 and single bytes.
void XorSetTail(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n) {
  // Both sources are read before each store, so d may be the same pointer as a or b. With n = 15
  // this loop takes 8 bytes, the next step 4 and the last loop 3.
  for (; n >= 8; n -= 8, d += 8, a += 8, b += 8)
    Store64(d, Load64(a) ^ Load64(b));
  // Fewer than 8 bytes are left here, so one 4-byte step is enough and at most 3 single bytes
  // follow.
  if (n >= 4) {
    Store32(d, Load32(a) ^ Load32(b));
    d += 4, a += 4, b += 4, n -= 4;
  }
  for (; n > 0; --n)
    *d++ = *a++ ^ *b++;
}

void XorTail(uint8_t* d, const uint8_t* s, size_t n) {
  // Passing d as its own first source turns the set operation into d ^= s.
  XorSetTail(d, d, s, n);
}

// Folds two sources into d in one pass, so each word of d is loaded and stored once instead of
// twice.
void Xor2Tail(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n) {
  for (; n >= 8; n -= 8, d += 8, a += 8, b += 8)
    Store64(d, Load64(d) ^ Load64(a) ^ Load64(b));
  if (n >= 4) {
    Store32(d, Load32(d) ^ Load32(a) ^ Load32(b));
    d += 4, a += 4, b += 4, n -= 4;
  }
  for (; n > 0; --n)
    *d++ ^= *a++ ^ *b++;
}

}  // namespace

// Works on bytes offset..end - 1, and the same position is used in d and in every source, so
// callers pass the starts of the blocks and not advanced pointers. Without accumulate the old
// content of d is ignored, and a count of 0 then clears the range.
void Gf256XorSumTail(uint8_t* d,
                     const uint8_t* const* srcs,
                     int count,
                     size_t offset,
                     size_t end,
                     bool accumulate) {
  // Comparing offset + 8 with end, rather than offset with end - 8, avoids unsigned wrap-around
  // when end is below 8.
  for (; offset + 8 <= end; offset += 8) {
    // The sum stays in a local across all sources, so d is read at most once and written once per
    // word. Starting from 0 means the first source needs no special case.
    uint64_t acc = accumulate ? Load64(d + offset) : 0;
    for (int q = 0; q < count; ++q)
      acc ^= Load64(srcs[q] + offset);
    Store64(d + offset, acc);
  }
  if (offset + 4 <= end) {
    uint32_t acc = accumulate ? Load32(d + offset) : 0;
    for (int q = 0; q < count; ++q)
      acc ^= Load32(srcs[q] + offset);
    Store32(d + offset, acc);
    offset += 4;
  }
  for (; offset < end; ++offset) {
    uint8_t acc = accumulate ? d[offset] : 0;
    for (int q = 0; q < count; ++q)
      acc ^= srcs[q][offset];
    d[offset] = acc;
  }
}

// Makes the 16 XOR combinations of four inputs that lie in_stride apart: entry n is the XOR of the
// inputs b whose bit is set in n. The offset moves only the reading position, so column offset + p
// of the inputs lands in column p of each entry. Entries are out_stride apart, and columns before
// start are left alone for a wider routine that has already filled them.
void Gf256NibbleTableTail(const uint8_t* first,
                          size_t in_stride,
                          size_t offset,
                          size_t start,
                          size_t width,
                          uint8_t* out,
                          size_t out_stride) {
  size_t p = start;
  for (; p + 8 <= width; p += 8) {
    uint64_t entries[16];
    entries[0] = 0;
    for (int b = 0; b < 4; ++b) {
      const uint64_t s = Load64(first + b * in_stride + offset + p);
      // Input b doubles the number of finished entries: the new upper half is the lower half with
      // s added, which costs 15 XORs in total. Entry 5, for example, is made at b = 2 as
      // entries[1] ^ s, where entries[1] is input 0, so it holds input 0 ^ input 2.
      for (int n = 0; n < (1 << b); ++n)
        entries[(1 << b) + n] = entries[n] ^ s;
    }
    // Written only after all four inputs of this column group have been read into the local array.
    for (int n = 0; n < 16; ++n)
      Store64(out + n * out_stride + p, entries[n]);
  }
  // At most 7 columns are left, built in the same way one byte at a time.
  for (; p < width; ++p) {
    uint8_t entries[16];
    entries[0] = 0;
    for (int b = 0; b < 4; ++b) {
      const uint8_t s = first[b * in_stride + offset + p];
      for (int n = 0; n < (1 << b); ++n)
        entries[(1 << b) + n] = entries[n] ^ s;
    }
    for (int n = 0; n < 16; ++n)
      out[n * out_stride + p] = entries[n];
  }
}

// Adds up, for each of the count inputs, two table entries picked by its mask byte, one through
// Gf256WindowLow and one through Gf256WindowHigh. All columns of an input use the same two
// entries, so the work per input is two XORs however many bits the mask has. Columns before start
// are not touched, which lets the SSE2 version continue here from where it stopped.
void Gf256WindowSumTail(uint8_t* d,
                        const uint8_t* tables,
                        size_t entry_stride,
                        const uint8_t* masks,
                        int count,
                        size_t start,
                        size_t width,
                        bool accumulate) {
  size_t p = start;
  for (; p + 8 <= width; p += 8) {
    uint64_t acc = accumulate ? Load64(d + p) : 0;
    for (int q = 0; q < count; ++q) {
      acc ^= Load64(Gf256WindowLow(tables, entry_stride, q, masks[q]) + p) ^
             Load64(Gf256WindowHigh(tables, entry_stride, q, masks[q]) + p);
    }
    Store64(d + p, acc);
  }
  for (; p < width; ++p) {
    uint8_t acc = accumulate ? d[p] : 0;
    for (int q = 0; q < count; ++q) {
      acc ^= Gf256WindowLow(tables, entry_stride, q, masks[q])[p] ^
             Gf256WindowHigh(tables, entry_stride, q, masks[q])[p];
    }
    d[p] = acc;
  }
}

namespace {

void PortableNibbleTable(const uint8_t* first,
                         size_t in_stride,
                         size_t offset,
                         size_t width,
                         uint8_t* out,
                         size_t out_stride) {
  // Starting at column 0 makes the tail routine do the whole width.
  Gf256NibbleTableTail(first, in_stride, offset, 0, width, out, out_stride);
}

void PortableWindowSumOne(uint8_t* dst,
                          const uint8_t* tables,
                          size_t entry_stride,
                          const uint8_t* masks,
                          int count,
                          size_t width,
                          bool accumulate) {
  Gf256WindowSumTail(dst, tables, entry_stride, masks, count, 0, width,
                     accumulate);
}

void PortableWindowSum(uint8_t* dst,
                       size_t dst_stride,
                       int outputs,
                       const uint8_t* tables,
                       size_t entry_stride,
                       const uint8_t* masks,
                       int count,
                       size_t width,
                       bool accumulate) {
  // The tables are shared by all outputs, while masks holds one row of count bytes per output.
  // With count = 4, output 2 uses masks 8..11 and writes at dst + 2 * dst_stride.
  for (int o = 0; o < outputs; ++o) {
    PortableWindowSumOne(dst + o * dst_stride, tables, entry_stride,
                         masks + o * count, count, width, accumulate);
  }
}

void PortableXorSum(void* dst,
                    const uint8_t* const* srcs,
                    int count,
                    size_t offset,
                    size_t bytes,
                    bool accumulate) {
  // The table entry takes a length but the tail takes an end position, hence offset + bytes.
  Gf256XorSumTail(static_cast<uint8_t*>(dst), srcs, count, offset,
                  offset + bytes, accumulate);
}

void PortableXor(void* dst, const void* src, size_t bytes) {
  XorTail(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), bytes);
}

void PortableXor2(void* dst, const void* a, const void* b, size_t bytes) {
  Xor2Tail(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(a),
           static_cast<const uint8_t*>(b), bytes);
}

void PortableXorSet(void* dst, const void* a, const void* b, size_t bytes) {
  XorSetTail(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(a),
             static_cast<const uint8_t*>(b), bytes);
}

// SSE2 path: 64-byte groups of four 16-byte units, then single units, then
// the tail. SSE2 is part of every x86-64 processor.
inline __m128i LoadU(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void StoreU(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

void Sse2Xor(void* dst, const void* src, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  // For n = 100 this loop runs once, the 16-byte loop twice, and the last 4 bytes go to the tail.
  // The pointers advance along with n, so the tail receives exactly the part that is left.
  for (; n >= 64; n -= 64, d += 64, s += 64) {
    __m128i x0 = _mm_xor_si128(LoadU(d), LoadU(s));
    __m128i x1 = _mm_xor_si128(LoadU(d + 16), LoadU(s + 16));
    __m128i x2 = _mm_xor_si128(LoadU(d + 32), LoadU(s + 32));
    __m128i x3 = _mm_xor_si128(LoadU(d + 48), LoadU(s + 48));
    StoreU(d, x0);
    StoreU(d + 16, x1);
    StoreU(d + 32, x2);
    StoreU(d + 48, x3);
  }
  for (; n >= 16; n -= 16, d += 16, s += 16)
    StoreU(d, _mm_xor_si128(LoadU(d), LoadU(s)));
  XorTail(d, s, n);
}

// Same result as two calls of Sse2Xor, with d loaded and stored once per unit.
void Sse2Xor2(void* dst, const void* src_a, const void* src_b, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* a = static_cast<const uint8_t*>(src_a);
  const uint8_t* b = static_cast<const uint8_t*>(src_b);
  for (; n >= 64; n -= 64, d += 64, a += 64, b += 64) {
    for (int i = 0; i < 64; i += 16) {
      StoreU(d + i, _mm_xor_si128(LoadU(d + i),
                                  _mm_xor_si128(LoadU(a + i), LoadU(b + i))));
    }
  }
  for (; n >= 16; n -= 16, d += 16, a += 16, b += 16)
    StoreU(d, _mm_xor_si128(LoadU(d), _mm_xor_si128(LoadU(a), LoadU(b))));
  Xor2Tail(d, a, b, n);
}

// Overwrites d without using its old content, unless d is itself one of the sources; each 16-byte
// unit is loaded from both sources before it is stored.
void Sse2XorSet(void* dst, const void* src_a, const void* src_b, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* a = static_cast<const uint8_t*>(src_a);
  const uint8_t* b = static_cast<const uint8_t*>(src_b);
  for (; n >= 64; n -= 64, d += 64, a += 64, b += 64) {
    for (int i = 0; i < 64; i += 16)
      StoreU(d + i, _mm_xor_si128(LoadU(a + i), LoadU(b + i)));
  }
  for (; n >= 16; n -= 16, d += 16, a += 16, b += 16)
    StoreU(d, _mm_xor_si128(LoadU(a), LoadU(b)));
  XorSetTail(d, a, b, n);
}

void Sse2XorSum(void* dst,
                const uint8_t* const* srcs,
                int count,
                size_t offset,
                size_t bytes,
                bool accumulate) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const size_t end = offset + bytes;
  size_t p = offset;
  // Here p is a position within the blocks and the pointers stay fixed, because every source has
  // to be read at the same place. Each 64-byte group runs through all sources before the next
  // group starts, which keeps the running sum in four registers.
  for (; p + 64 <= end; p += 64) {
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
    // The old bytes of d enter the sum once, before the sources; otherwise it starts from zero.
    if (accumulate) {
      a0 = LoadU(d + p), a1 = LoadU(d + p + 16);
      a2 = LoadU(d + p + 32), a3 = LoadU(d + p + 48);
    }
    for (int q = 0; q < count; ++q) {
      const uint8_t* s = srcs[q] + p;
      a0 = _mm_xor_si128(a0, LoadU(s));
      a1 = _mm_xor_si128(a1, LoadU(s + 16));
      a2 = _mm_xor_si128(a2, LoadU(s + 32));
      a3 = _mm_xor_si128(a3, LoadU(s + 48));
    }
    StoreU(d + p, a0);
    StoreU(d + p + 16, a1);
    StoreU(d + p + 32, a2);
    StoreU(d + p + 48, a3);
  }
  for (; p + 16 <= end; p += 16) {
    __m128i a = accumulate ? LoadU(d + p) : _mm_setzero_si128();
    for (int q = 0; q < count; ++q)
      a = _mm_xor_si128(a, LoadU(srcs[q] + p));
    StoreU(d + p, a);
  }
  // The tail takes over at the absolute position p; if p has reached end it does nothing.
  Gf256XorSumTail(d, srcs, count, p, end, accumulate);
}

// The same doubling scheme as in Gf256NibbleTableTail, on 16 columns at a time. For width = 40 the
// loop covers columns 0..31 and the tail columns 32..39.
void Sse2NibbleTable(const uint8_t* first,
                     size_t in_stride,
                     size_t offset,
                     size_t width,
                     uint8_t* out,
                     size_t out_stride) {
  size_t p = 0;
  for (; p + 16 <= width; p += 16) {
    __m128i entries[16];
    entries[0] = _mm_setzero_si128();
    for (int b = 0; b < 4; ++b) {
      const __m128i s = LoadU(first + b * in_stride + offset + p);
      for (int n = 0; n < (1 << b); ++n)
        entries[(1 << b) + n] = _mm_xor_si128(entries[n], s);
    }
    for (int n = 0; n < 16; ++n)
      StoreU(out + n * out_stride + p, entries[n]);
  }
  Gf256NibbleTableTail(first, in_stride, offset, p, width, out, out_stride);
}

// Computes one output of a window sum. The low entries gather in a0 and a1 and the high entries in
// b0 and b1, two separate chains that are joined only at the store.
void Sse2WindowSumOne(uint8_t* d,
                      const uint8_t* tables,
                      size_t entry_stride,
                      const uint8_t* masks,
                      int count,
                      size_t width,
                      bool accumulate) {
  size_t p = 0;
  for (; p + 32 <= width; p += 32) {
    __m128i a0 = _mm_setzero_si128(), a1 = a0, b0 = a0, b1 = a0;
    // Only the a registers take the old content of d. Loading it into the b registers as well
    // would cancel it, since d ^ d = 0.
    if (accumulate)
      a0 = LoadU(d + p), a1 = LoadU(d + p + 16);
    for (int q = 0; q < count; ++q) {
      const uint8_t* low =
          Gf256WindowLow(tables, entry_stride, q, masks[q]) + p;
      const uint8_t* high =
          Gf256WindowHigh(tables, entry_stride, q, masks[q]) + p;
      a0 = _mm_xor_si128(a0, LoadU(low));
      a1 = _mm_xor_si128(a1, LoadU(low + 16));
      b0 = _mm_xor_si128(b0, LoadU(high));
      b1 = _mm_xor_si128(b1, LoadU(high + 16));
    }
    StoreU(d + p, _mm_xor_si128(a0, b0));
    StoreU(d + p + 16, _mm_xor_si128(a1, b1));
  }
  // Fewer than 32 columns are left, so this loop runs at most once.
  for (; p + 16 <= width; p += 16) {
    __m128i a = accumulate ? LoadU(d + p) : _mm_setzero_si128();
    for (int q = 0; q < count; ++q) {
      a = _mm_xor_si128(
          a,
          _mm_xor_si128(
              LoadU(Gf256WindowLow(tables, entry_stride, q, masks[q]) + p),
              LoadU(Gf256WindowHigh(tables, entry_stride, q, masks[q]) + p)));
    }
    StoreU(d + p, a);
  }
  Gf256WindowSumTail(d, tables, entry_stride, masks, count, p, width,
                     accumulate);
}

void Sse2WindowSum(uint8_t* dst,
                   size_t dst_stride,
                   int outputs,
                   const uint8_t* tables,
                   size_t entry_stride,
                   const uint8_t* masks,
                   int count,
                   size_t width,
                   bool accumulate) {
  // Each output makes its own pass over the shared tables, with its own row of count mask bytes.
  for (int o = 0; o < outputs; ++o) {
    Sse2WindowSumOne(dst + o * dst_stride, tables, entry_stride,
                     masks + o * count, count, width, accumulate);
  }
}

// Describes the SSE2 register to the templates RunStrips and FixedRowsKernel, which are written
// against these names instead of the intrinsics. kWidth is the number of bytes in one Vec and must
// match what the loads and stores move.
struct Sse2Vector {
  using Vec = __m128i;
  static constexpr size_t kWidth = 16;
  static inline Vec Zero() { return _mm_setzero_si128(); }
  static inline Vec Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static inline void Store(uint8_t* p, Vec v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  // The aligned forms need an address that is a multiple of 16 and fault on others; Load and Store
  // take any address.
  static inline Vec LoadAligned(const uint8_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  }
  static inline void StoreAligned(uint8_t* p, Vec v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
  }
  static inline Vec Xor(Vec a, Vec b) { return _mm_xor_si128(a, b); }
  static inline Vec And(Vec a, Vec b) { return _mm_and_si128(a, b); }
};

}  // namespace

void Gf256Sse2ProductStrips(const uint8_t* const* data,
                            int count,
                            const uint8_t* elements,
                            uint8_t* const* outputs,
                            int output_count,
                            size_t sub_bytes,
                            size_t begin,
                            bool accumulate) {
  // RunStrips returns the position within a sub-block where it stopped, and the tail completes
  // every sub-block from there up to sub_bytes. Both get the same accumulate flag, so the two
  // parts of an output follow the same rule.
  const size_t end = gf256_kernel::RunStrips<Sse2Vector>(
      data, count, elements, outputs, output_count, sub_bytes, begin,
      accumulate);
  Gf256ProductSumTail(data, count, elements, outputs, output_count, sub_bytes,
                      end, accumulate);
}

namespace {

void Sse2ProductSum(const uint8_t* const* data,
                    int count,
                    const uint8_t* elements,
                    uint8_t* const* outputs,
                    int output_count,
                    size_t sub_bytes,
                    bool accumulate) {
  // A begin of 0 covers the sub-blocks from their first byte.
  Gf256Sse2ProductStrips(data, count, elements, outputs, output_count,
                         sub_bytes, 0, accumulate);
}

bool HasAvx512() {
  // Both feature bits must be present; with only one of them BestBlockOps goes on to the AVX2
  // test.
  return __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw");
}

// Override for the whole process; null means that the processor decides. Only the pointer is kept,
// so the table it names must stay alive as long as it can be in use.
std::atomic<const Gf256BlockOps*> g_forced_ops{nullptr};

// The processor is examined once, on the first call, while the override is read on every call and
// so takes effect from the next operation. The widest supported set wins, with SSE2 as the
// fallback; the portable table is used only when it is forced.
const Gf256BlockOps& BestBlockOps() {
  static const Gf256BlockOps* const best = HasAvx512() ? &kGf256Avx512BlockOps
                                           : __builtin_cpu_supports("avx2")
                                               ? &kGf256Avx2BlockOps
                                               : &kGf256Sse2BlockOps;
  const Gf256BlockOps* forced = g_forced_ops.load(std::memory_order_relaxed);
  return forced ? *forced : *best;
}

}  // namespace

// The initialisers are positional and must follow the member order of Gf256BlockOps. The two null
// entries make gf256_block_product_sum and gf256_block_fixed_rows_encode return false while this
// table is active.
const Gf256BlockOps kGf256PortableBlockOps = {"portable",
                                              &PortableXor,
                                              &PortableXor2,
                                              &PortableXorSet,
                                              &PortableXorSum,
                                              &PortableNibbleTable,
                                              &PortableWindowSum,
                                              /*product_sum=*/nullptr,
                                              /*fixed_rows_encode=*/nullptr};
const Gf256BlockOps kGf256Sse2BlockOps = {
    "sse2",
    &Sse2Xor,
    &Sse2Xor2,
    &Sse2XorSet,
    &Sse2XorSum,
    &Sse2NibbleTable,
    &Sse2WindowSum,
    &Sse2ProductSum,
    &gf256_fixed::FixedRowsKernel<Sse2Vector>::Encode};

const Gf256BlockOps& Gf256ActiveBlockOps() {
  return BestBlockOps();
}

// Passing null gives the choice back to the processor test. The setting applies to all threads.
void gf256_block_force_ops_for_testing(const Gf256BlockOps* ops) {
  g_forced_ops.store(ops, std::memory_order_relaxed);
}

// Multiplies by the element matrix directly from its bits, for bytes start..sub_bytes - 1 of each
// of the eight sub-blocks. The elements are stored as one row of count per output. Outputs must
// not share memory with the data, because sub-block 0 of an output is written before the inputs
// are read again for sub-block 1.
void Gf256ProductSumTail(const uint8_t* const* data,
                         int count,
                         const uint8_t* elements,
                         uint8_t* const* outputs,
                         int output_count,
                         size_t sub_bytes,
                         size_t start,
                         bool accumulate) {
  const Gf256Tables& field = Gf256GetTables();
  for (int t = 0; t < output_count; ++t) {
    for (int r = 0; r < 8; ++r) {
      uint8_t* out = outputs[t] + r * sub_bytes;
      for (size_t i = start; i < sub_bytes; ++i) {
        uint8_t sum = accumulate ? out[i] : 0;
        for (int d = 0; d < count; ++d) {
          // Bit b of the mask says that input sub-block b goes into output sub-block r. For
          // element 3 the mask is 3 at r = 0 (sub-blocks 0 and 1), 6 at r = 1 (1 and 2), and 7 at
          // r = 7 (0, 1 and 2), because 192 * 2 = 384 is reduced by 0x187. An element of 0 has
          // only zero masks and adds nothing.
          const uint8_t mask = field.shifted[elements[t * count + d]][r];
          for (int b = 0; b < 8; ++b) {
            if (mask & (1 << b))
              sum ^= data[d][b * sub_bytes + i];
          }
        }
        out[i] = sum;
      }
    }
  }
}

// Returns false, with the outputs untouched, when the active table has no direct product; the
// caller then has to form the product another way.
bool gf256_block_product_sum(const uint8_t* const* data,
                             int count,
                             const uint8_t* elements,
                             uint8_t* const* outputs,
                             int output_count,
                             size_t sub_bytes,
                             bool accumulate) {
  // The table is fetched once, so the null test and the call use the same one even if the override
  // changes in between.
  const Gf256BlockOps& ops = BestBlockOps();
  if (ops.product_sum == nullptr)
    return false;
  ops.product_sum(data, count, elements, outputs, output_count, sub_bytes,
                  accumulate);
  return true;
}

bool gf256_block_fixed_rows_encode(int m,
                                   const uint8_t* const* data,
                                   int count,
                                   uint8_t* const* outputs,
                                   size_t sub_bytes) {
  const Gf256BlockOps& ops = BestBlockOps();
  // The null test must come first, as it guards the call. False therefore means either that the
  // table has no such kernel or that the kernel itself returned false.
  return ops.fixed_rows_encode != nullptr &&
         ops.fixed_rows_encode(m, data, count, outputs, sub_bytes);
}

// Lists the tables this processor can run, whatever override is set. The first two need no test,
// while an AVX table on a processor without that feature would stop on an illegal instruction.
std::vector<const Gf256BlockOps*> Gf256AvailableBlockOps() {
  std::vector<const Gf256BlockOps*> ops = {&kGf256PortableBlockOps,
                                           &kGf256Sse2BlockOps};
  if (__builtin_cpu_supports("avx2"))
    ops.push_back(&kGf256Avx2BlockOps);
  if (HasAvx512())
    ops.push_back(&kGf256Avx512BlockOps);
  return ops;
}

void gf256_block_xor(void* dst, const void* src, size_t bytes) {
  BestBlockOps().xor_block(dst, src, bytes);
}

void gf256_block_xor2(void* dst, const void* a, const void* b, size_t bytes) {
  BestBlockOps().xor2_block(dst, a, b, bytes);
}

void gf256_block_xorset(void* dst, const void* a, const void* b, size_t bytes) {
  BestBlockOps().xorset_block(dst, a, b, bytes);
}

void gf256_block_xor_sum(void* dst,
                         const uint8_t* const* srcs,
                         int count,
                         size_t offset,
                         size_t bytes,
                         bool accumulate) {
  // The offset applies to dst and to every source, and bytes is a length counted from there.
  BestBlockOps().xor_sum_block(dst, srcs, count, offset, bytes, accumulate);
}

void gf256_block_nibble_table(const uint8_t* first,
                              size_t in_stride,
                              size_t offset,
                              size_t width,
                              uint8_t* out,
                              size_t out_stride) {
  BestBlockOps().nibble_table(first, in_stride, offset, width, out, out_stride);
}

void gf256_block_window_sum(uint8_t* dst,
                            size_t dst_stride,
                            int outputs,
                            const uint8_t* tables,
                            size_t entry_stride,
                            const uint8_t* masks,
                            int count,
                            size_t width,
                            bool accumulate) {
  BestBlockOps().window_sum(dst, dst_stride, outputs, tables, entry_stride,
                            masks, count, width, accumulate);
}

// Exchanges two ranges through a 64-byte buffer, so any length works without allocating. For 150
// bytes the steps are 64, 64 and 22, and 0 bytes does nothing. The ranges must not overlap, as
// memcpy requires.
void gf256_block_swap(void* a, void* b, size_t bytes) {
  uint8_t* x = static_cast<uint8_t*>(a);
  uint8_t* y = static_cast<uint8_t*>(b);
  uint8_t tmp[64];
  while (bytes > 0) {
    const size_t n = bytes < sizeof(tmp) ? bytes : sizeof(tmp);
    std::memcpy(tmp, x, n);
    std::memcpy(x, y, n);
    std::memcpy(y, tmp, n);
    x += n, y += n, bytes -= n;
  }
}

}  // namespace webrtc
