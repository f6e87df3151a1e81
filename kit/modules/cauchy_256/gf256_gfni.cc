#include "modules/cauchy_256/gf256_gfni.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "modules/cauchy_256/gf256.h"
#include "rtc_base/checks.h"

// Compiled for every x86-64 processor; only these functions use GFNI and
// AVX-512, and they run only where gf256_gfni_supported() says so.
#define ZV_TARGET_GFNI __attribute__((target("avx512f,avx512bw,gfni")))

// GCC 12's unmasked unpack intrinsics pass an unset vector as their unused
// merge operand, which it then reports once they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace webrtc {
namespace {

constexpr int kSubBlocks = 8;
// Bytes of each sub-block in one column: one 64-byte register per sub-block.
constexpr size_t kColumnBytes = 64;
// A transposed column: the eight registers of one block.
constexpr size_t kColumnScratch = kSubBlocks * kColumnBytes;
// Outputs summed in registers at once; each output has one accumulator.
constexpr int kMaxGroupRows = 8;

// With A = a column of eight sub-block bytes (byte b from sub-block b) as
// the matrix operand, the affine instruction on these constant bytes gives
// the 8x8 bit transpose: byte j, bit i = bit 7 - j of byte 7 - i. Applied
// twice it is the identity, so the same step goes both ways.
constexpr uint64_t kTransposeBytes = 0x0102040810204080;

uint8_t ReverseBits(uint8_t v) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    r |= ((v >> i) & 1) << (7 - i);
  return r;
}

// After the transpose, bit i of a byte belongs to sub-block 7 - i, so row r
// of the multiplication (which input sub-blocks make output sub-block r)
// goes, bit-reversed, into byte r of the affine matrix, which makes bit
// 7 - r of the result.
struct AffineMatrices {
  AffineMatrices() {
    const Gf256Tables& tables = Gf256GetTables();
    for (int e = 0; e < 256; ++e) {
      uint64_t matrix = 0;
      for (int r = 0; r < kSubBlocks; ++r)
        matrix |= uint64_t{ReverseBits(tables.shifted[e][r])} << (8 * r);
      of[e] = matrix;
    }
  }
  uint64_t of[256];
};

const AffineMatrices& GetAffineMatrices() {
  static const AffineMatrices* const matrices = new AffineMatrices();
  return *matrices;
}

ZV_TARGET_GFNI inline __m512i BitTranspose(__m512i v) {
  return _mm512_gf2p8affine_epi64_epi8(
      _mm512_set1_epi64(static_cast<long long>(kTransposeBytes)), v, 0);
}

// One column of a block: `width` (1..64) bytes from `offset` of each
// sub-block. Lanes holding no byte of the width are left out.
struct Column {
  size_t offset;
  size_t width;
  __mmask64 mask;
  int lanes;
  // 64-byte registers of transposed data per block.
  int registers;
};

Column MakeColumn(size_t offset, size_t sub_bytes) {
  Column c;
  c.offset = offset;
  c.width = std::min(kColumnBytes, sub_bytes - offset);
  c.mask =
      c.width == kColumnBytes ? ~uint64_t{0} : (uint64_t{1} << c.width) - 1;
  c.lanes = static_cast<int>((c.width + 15) / 16);
  c.registers = 2 * c.lanes;
  return c;
}

// Byte-transposes the eight sub-block registers within each 16-byte lane
// (so that register x holds, per lane, the columns 2x and 2x + 1 of the
// lane as eight bytes each, byte b from sub-block b), bit-transposes each
// such column, and stores the lanes that carry data one after another.
ZV_TARGET_GFNI void ForwardColumn(const uint8_t* block,
                                  size_t sub_bytes,
                                  const Column& c,
                                  uint8_t* out) {
  __m512i r[kSubBlocks];
  for (int b = 0; b < kSubBlocks; ++b)
    r[b] = _mm512_maskz_loadu_epi8(c.mask, block + b * sub_bytes + c.offset);
  __m512i a[kSubBlocks];
  for (int p = 0; p < 4; ++p) {
    a[2 * p] = _mm512_unpacklo_epi8(r[2 * p], r[2 * p + 1]);
    a[2 * p + 1] = _mm512_unpackhi_epi8(r[2 * p], r[2 * p + 1]);
  }
  // b[4h + g]: rows 4h..4h+3 of columns 4g..4g+3.
  __m512i q[kSubBlocks];
  for (int h = 0; h < 2; ++h) {
    for (int s = 0; s < 2; ++s) {
      const __m512i lo = a[4 * h + s], hi = a[4 * h + 2 + s];
      q[4 * h + 2 * s] = _mm512_unpacklo_epi16(lo, hi);
      q[4 * h + 2 * s + 1] = _mm512_unpackhi_epi16(lo, hi);
    }
  }
  const size_t stored = 16 * c.lanes;
  const __mmask64 store_mask =
      c.lanes == 4 ? ~uint64_t{0} : (uint64_t{1} << stored) - 1;
  for (int g = 0; g < 4; ++g) {
    const __m512i even = BitTranspose(_mm512_unpacklo_epi32(q[g], q[4 + g]));
    const __m512i odd = BitTranspose(_mm512_unpackhi_epi32(q[g], q[4 + g]));
    _mm512_mask_storeu_epi8(out + 2 * g * stored, store_mask, even);
    _mm512_mask_storeu_epi8(out + (2 * g + 1) * stored, store_mask, odd);
  }
}

// The inverse of ForwardColumn, into (or, accumulating, onto) the width of
// the column of each output sub-block.
ZV_TARGET_GFNI void InverseColumn(const uint8_t* in,
                                  const Column& c,
                                  uint8_t* block,
                                  size_t sub_bytes,
                                  bool accumulate) {
  const size_t stored = 16 * c.lanes;
  const __mmask64 load_mask =
      c.lanes == 4 ? ~uint64_t{0} : (uint64_t{1} << stored) - 1;
  // Per lane, from column 2x then column 2x + 1 to the 16-bit pairs
  // (column 2x, column 2x + 1) of each sub-block in turn.
  const __m512i pair_bytes =
      _mm512_set4_epi32(0x0f070e06, 0x0d050c04, 0x0b030a02, 0x09010800);
  __m512i p[kSubBlocks];
  for (int x = 0; x < kSubBlocks; ++x) {
    p[x] = _mm512_shuffle_epi8(
        BitTranspose(_mm512_maskz_loadu_epi8(load_mask, in + x * stored)),
        pair_bytes);
  }
  // An 8x8 transpose of 16-bit units: register b ends up with the pairs of
  // sub-block b for x = 0..7, which are its 16 bytes of the lane in order.
  __m512i s[kSubBlocks];
  for (int h = 0; h < 4; ++h) {
    s[2 * h] = _mm512_unpacklo_epi16(p[2 * h], p[2 * h + 1]);
    s[2 * h + 1] = _mm512_unpackhi_epi16(p[2 * h], p[2 * h + 1]);
  }
  __m512i t[kSubBlocks];
  for (int h = 0; h < 2; ++h) {
    for (int e = 0; e < 2; ++e) {
      const __m512i lo = s[4 * h + e], hi = s[4 * h + 2 + e];
      t[4 * h + 2 * e] = _mm512_unpacklo_epi32(lo, hi);
      t[4 * h + 2 * e + 1] = _mm512_unpackhi_epi32(lo, hi);
    }
  }
  // Held apart from `c`, which the stores below could otherwise alias.
  uint8_t* const first = block + c.offset;
  const __mmask64 mask = c.mask;
  const bool full = c.width == kColumnBytes;
  for (int g = 0; g < 4; ++g) {
    const __m512i rows[2] = {_mm512_unpacklo_epi64(t[g], t[4 + g]),
                             _mm512_unpackhi_epi64(t[g], t[4 + g])};
    for (int e = 0; e < 2; ++e) {
      uint8_t* dst = first + (2 * g + e) * sub_bytes;
      __m512i v = rows[e];
      if (full) {
        if (accumulate)
          v = _mm512_xor_si512(v, _mm512_loadu_si512(dst));
        _mm512_storeu_si512(dst, v);
      } else {
        if (accumulate)
          v = _mm512_xor_si512(v, _mm512_maskz_loadu_epi8(mask, dst));
        _mm512_mask_storeu_epi8(dst, mask, v);
      }
    }
  }
}

// One 64-byte register of the sums of kRows outputs (and, with kParity, of
// the plain XOR of the data) over one transposed column of every data
// block, two data blocks per step so that each accumulator takes one
// three-way XOR.
template <int kRows, bool kParity>
ZV_TARGET_GFNI void MultiplyRegister(const uint8_t* source,
                                     int data_count,
                                     const uint64_t* matrices,
                                     uint8_t* sums,
                                     uint8_t* parity) {
  __m512i acc[kRows];
  for (int t = 0; t < kRows; ++t)
    acc[t] = _mm512_setzero_si512();
  __m512i xor_all = _mm512_setzero_si512();
  int d = 0;
  for (; d + 2 <= data_count; d += 2) {
    const __m512i x0 = _mm512_load_si512(source + d * kColumnScratch);
    const __m512i x1 = _mm512_load_si512(source + (d + 1) * kColumnScratch);
    if (kParity)
      xor_all = _mm512_ternarylogic_epi64(xor_all, x0, x1, 0x96);
    for (int t = 0; t < kRows; ++t) {
      const uint64_t* row = matrices + t * data_count + d;
      acc[t] = _mm512_ternarylogic_epi64(
          acc[t],
          _mm512_gf2p8affine_epi64_epi8(
              x0, _mm512_set1_epi64(static_cast<long long>(row[0])), 0),
          _mm512_gf2p8affine_epi64_epi8(
              x1, _mm512_set1_epi64(static_cast<long long>(row[1])), 0),
          0x96);
    }
  }
  if (d < data_count) {
    const __m512i x = _mm512_load_si512(source + d * kColumnScratch);
    if (kParity)
      xor_all = _mm512_xor_si512(xor_all, x);
    for (int t = 0; t < kRows; ++t) {
      const uint64_t matrix = matrices[t * data_count + d];
      acc[t] = _mm512_xor_si512(
          acc[t], _mm512_gf2p8affine_epi64_epi8(
                      x, _mm512_set1_epi64(static_cast<long long>(matrix)), 0));
    }
  }
  for (int t = 0; t < kRows; ++t)
    _mm512_store_si512(sums + t * kColumnScratch, acc[t]);
  if (kParity)
    _mm512_store_si512(parity, xor_all);
}

using MultiplyRegisterFn =
    void (*)(const uint8_t*, int, const uint64_t*, uint8_t*, uint8_t*);

template <bool kParity>
constexpr MultiplyRegisterFn kMultiplyRegister[kMaxGroupRows + 1] = {
    &MultiplyRegister<0, kParity>, &MultiplyRegister<1, kParity>,
    &MultiplyRegister<2, kParity>, &MultiplyRegister<3, kParity>,
    &MultiplyRegister<4, kParity>, &MultiplyRegister<5, kParity>,
    &MultiplyRegister<6, kParity>, &MultiplyRegister<7, kParity>,
    &MultiplyRegister<8, kParity>};

// Outputs of the job in the order they are summed: the products first, in
// groups of nearly equal size, then the output that is the plain XOR of the
// data, if any.
class ProductPlan {
 public:
  ProductPlan(const uint8_t* elements,
              uint8_t* const* outputs,
              int output_count,
              int data_count) {
    uint8_t* parity = nullptr;
    for (int t = 0; t < output_count; ++t) {
      const uint8_t* row = elements + t * data_count;
      const bool all_ones =
          std::all_of(row, row + data_count, [](uint8_t e) { return e == 1; });
      if (all_ones && !parity) {
        parity = outputs[t];
        continue;
      }
      rows_[products_] = row;
      outputs_[products_++] = outputs[t];
    }
    groups_ = std::max(1, (products_ + kMaxGroupRows - 1) / kMaxGroupRows);
    output_count_ = products_;
    if (parity)
      outputs_[output_count_++] = parity;
  }

  const uint8_t* Row(int i) const { return rows_[i]; }
  int products() const { return products_; }
  int groups() const { return groups_; }
  // First product row of group g.
  int GroupStart(int g) const { return products_ * g / groups_; }
  bool has_parity() const { return output_count_ > products_; }
  // Products, then the parity output.
  int output_count() const { return output_count_; }
  uint8_t* Output(int i) const { return outputs_[i]; }

 private:
  const uint8_t* rows_[kGf256GfniMaxOutputs];
  uint8_t* outputs_[kGf256GfniMaxOutputs];
  int products_ = 0;
  int output_count_ = 0;
  int groups_ = 1;
};

std::atomic<bool> g_gfni_enabled{true};

}  // namespace

bool gf256_gfni_supported() {
  static const bool supported = __builtin_cpu_supports("avx512f") &&
                                __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("gfni");
  return supported && g_gfni_enabled.load(std::memory_order_relaxed);
}

void gf256_gfni_enable_for_testing(bool enabled) {
  g_gfni_enabled.store(enabled, std::memory_order_relaxed);
}

void gf256_gfni_product_sum(const uint8_t* const* data,
                            int data_count,
                            const uint8_t* elements,
                            uint8_t* const* outputs,
                            int output_count,
                            size_t bytes,
                            bool accumulate) {
  const size_t sub_bytes = bytes / kSubBlocks;
  RTC_DCHECK_LE(output_count, kGf256GfniMaxOutputs);
  if (sub_bytes == 0 || data_count <= 0 || output_count <= 0 ||
      output_count > kGf256GfniMaxOutputs) {
    return;
  }
  const ProductPlan plan(elements, outputs, output_count, data_count);
  // One allocation: the transposed column of every data block, the sums of
  // one column (a few tens of kilobytes, read from the first-level cache),
  // then the affine matrix of every product.
  const size_t scratch_bytes = (data_count + output_count) * kColumnScratch;
  const size_t matrix_count = plan.products() * data_count;
  std::unique_ptr<uint8_t[]> storage(
      new uint8_t[scratch_bytes + matrix_count * sizeof(uint64_t) + 63]);
  uint8_t* const scratch = reinterpret_cast<uint8_t*>(
      (reinterpret_cast<uintptr_t>(storage.get()) + 63) & ~uintptr_t{63});
  uint8_t* const sums = scratch + data_count * kColumnScratch;
  uint8_t* const parity_sum = sums + plan.products() * kColumnScratch;
  uint64_t* const matrices =
      reinterpret_cast<uint64_t*>(scratch + scratch_bytes);
  const AffineMatrices& affine = GetAffineMatrices();
  for (int i = 0; i < plan.products(); ++i) {
    for (int d = 0; d < data_count; ++d)
      matrices[i * data_count + d] = affine.of[plan.Row(i)[d]];
  }
  for (size_t offset = 0; offset < sub_bytes; offset += kColumnBytes) {
    const Column column = MakeColumn(offset, sub_bytes);
    for (int d = 0; d < data_count; ++d)
      ForwardColumn(data[d], sub_bytes, column, scratch + d * kColumnScratch);
    for (int g = 0; g < plan.groups(); ++g) {
      const int first = plan.GroupStart(g);
      const int rows = plan.GroupStart(g + 1) - first;
      const MultiplyRegisterFn multiply = g == 0 && plan.has_parity()
                                              ? kMultiplyRegister<true>[rows]
                                              : kMultiplyRegister<false>[rows];
      for (int p = 0; p < column.registers; ++p) {
        multiply(scratch + p * kColumnBytes, data_count,
                 matrices + first * data_count,
                 sums + first * kColumnScratch + p * kColumnBytes,
                 parity_sum + p * kColumnBytes);
      }
    }
    for (int t = 0; t < plan.output_count(); ++t) {
      InverseColumn(sums + t * kColumnScratch, column, plan.Output(t),
                    sub_bytes, accumulate);
    }
  }
}

}  // namespace webrtc
