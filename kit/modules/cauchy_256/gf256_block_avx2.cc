#include <immintrin.h>

#include <cstdint>

#include "modules/cauchy_256/gf256_block.h"

// Compiled for every x86-64 processor; only these functions use AVX2, and the
// dispatcher calls them only where the processor has it.
#define ZV_TARGET_AVX2 __attribute__((target("avx2")))

namespace webrtc {
namespace {

ZV_TARGET_AVX2 inline __m256i Load(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

ZV_TARGET_AVX2 inline void Store(uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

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
  kGf256Sse2BlockOps.xor_block(d, s, n);
}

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
  Gf256XorSumTail(d, srcs, count, p, end, accumulate);
}

ZV_TARGET_AVX2 void Avx2NibbleCombinations(const uint8_t* first,
                                           size_t sub_bytes,
                                           uint8_t* out) {
  size_t p = 0;
  for (; p + 32 <= sub_bytes; p += 32) {
    const __m256i s0 = Load(first + p);
    const __m256i s1 = Load(first + sub_bytes + p);
    const __m256i s2 = Load(first + 2 * sub_bytes + p);
    const __m256i s3 = Load(first + 3 * sub_bytes + p);
    const __m256i c3 = _mm256_xor_si256(s0, s1);
    const __m256i c5 = _mm256_xor_si256(s0, s2);
    const __m256i c6 = _mm256_xor_si256(s1, s2);
    const __m256i c7 = _mm256_xor_si256(c3, s2);
    Store(out + p, c3);
    Store(out + sub_bytes + p, c5);
    Store(out + 2 * sub_bytes + p, c6);
    Store(out + 3 * sub_bytes + p, c7);
    Store(out + 4 * sub_bytes + p, _mm256_xor_si256(s0, s3));
    Store(out + 5 * sub_bytes + p, _mm256_xor_si256(s1, s3));
    Store(out + 6 * sub_bytes + p, _mm256_xor_si256(c3, s3));
    Store(out + 7 * sub_bytes + p, _mm256_xor_si256(s2, s3));
    Store(out + 8 * sub_bytes + p, _mm256_xor_si256(c5, s3));
    Store(out + 9 * sub_bytes + p, _mm256_xor_si256(c6, s3));
    Store(out + 10 * sub_bytes + p, _mm256_xor_si256(c7, s3));
  }
  Gf256NibbleCombinationsTail(first, sub_bytes, p, out);
}

}  // namespace

const Gf256BlockOps kGf256Avx2BlockOps = {"avx2",      &Avx2Xor,
                                          &Avx2Xor2,   &Avx2XorSet,
                                          &Avx2XorSum, &Avx2NibbleCombinations};

}  // namespace webrtc
