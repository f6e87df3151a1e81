#ifndef MODULES_CAUCHY_256_GF256_H_
#define MODULES_CAUCHY_256_GF256_H_

#include <cstdint>

namespace webrtc {

// GF(2^8) with the reduction polynomial x^8 + x^7 + x^2 + x + 1 and
// generator 2. Addition is XOR. The log of 0 is 512 and the exp table is zero
// from 511 on, so a product or quotient looked up through them is 0 whenever
// an operand is 0, with no branch.
constexpr unsigned kGf256Polynomial = 0x187;
constexpr uint16_t kGf256LogOfZero = 512;
constexpr int kGf256ExpTableSize = 1025;

// x * 2.
constexpr uint8_t gf256_double(uint8_t x) {
  const unsigned y = unsigned{x} << 1;
  return static_cast<uint8_t>(y & 0x100 ? y ^ kGf256Polynomial : y);
}

// e * 2^r: row r of the bit matrix of multiplication by e, which says which
// input sub-blocks make output sub-block r.
constexpr uint8_t gf256_shifted(uint8_t e, int r) {
  for (int i = 0; i < r; ++i)
    e = gf256_double(e);
  return e;
}

struct Gf256Tables {
  uint16_t log[256];
  uint8_t exp[kGf256ExpTableSize];
  uint8_t inv[256];
  // One allocation of two 256 x 256 tables: mul[y * 256 + x] = x * y and
  // div[y * 256 + x] = x / y (the divisor selects the row).
  uint8_t* mul;
  uint8_t* div;
  // shifted[e][r] = gf256_shifted(e, r).
  uint8_t shifted[256][8];
};

// The process-wide tables, built on first use by exactly one thread and never
// freed.
const Gf256Tables& Gf256GetTables();

inline uint8_t gf256_mul(uint8_t x, uint8_t y) {
  return Gf256GetTables().mul[(y << 8) + x];
}

// x / y; 0 when either is 0.
inline uint8_t gf256_div(uint8_t x, uint8_t y) {
  return Gf256GetTables().div[(y << 8) + x];
}

inline uint8_t gf256_inv(uint8_t x) {
  return Gf256GetTables().inv[x];
}

}  // namespace webrtc

#endif  // MODULES_CAUCHY_256_GF256_H_
