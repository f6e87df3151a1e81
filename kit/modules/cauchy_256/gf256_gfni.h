#ifndef MODULES_CAUCHY_256_GF256_GFNI_H_
#define MODULES_CAUCHY_256_GF256_GFNI_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

// Bit-sliced product sums on processors with GFNI and AVX-512: each column
// of the eight sub-blocks is transposed so that every byte holds one bit of
// each sub-block, every field product is then one affine instruction on 64
// bytes, and the sums are transposed back. The bytes are those of the
// XOR-of-sub-blocks definition, on every processor.

// The most outputs one call sums.
constexpr int kGf256GfniMaxOutputs = 16;

// True when the processor and the system run gf256_gfni_product_sum, and
// tests have not turned the path off.
bool gf256_gfni_supported();

// Lets tests run the fallback path on a processor that has GFNI, so that
// both paths are checked against each other on one machine.
void gf256_gfni_enable_for_testing(bool enabled);

// For t < output_count: outputs[t] = (accumulate ? outputs[t] : 0) ^ the sum
// over d < data_count of elements[t * data_count + d] * data[d], where a
// product multiplies the bit-sliced field values of a block of `bytes`
// (a multiple of 8) split into eight sub-blocks. At most
// kGf256GfniMaxOutputs outputs, which must not overlap the data or each
// other. Only when gf256_gfni_supported().
void gf256_gfni_product_sum(const uint8_t* const* data,
                            int data_count,
                            const uint8_t* elements,
                            uint8_t* const* outputs,
                            int output_count,
                            size_t bytes,
                            bool accumulate);

}  // namespace webrtc

#endif  // MODULES_CAUCHY_256_GF256_GFNI_H_
