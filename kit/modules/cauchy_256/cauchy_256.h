#ifndef MODULES_CAUCHY_256_CAUCHY_256_H_
#define MODULES_CAUCHY_256_CAUCHY_256_H_

#include <cstdint>

namespace webrtc {

// Cauchy Reed-Solomon erasure code over GF(256): k data blocks give m
// recovery blocks, and any k of the k + m restore the data. Every field
// multiplication is done as XOR of the eight sub-blocks of a block
// (bit-sliced), so block sizes must be a multiple of 8 wherever a recovery
// row beyond the parity is involved. Results: 0 success, -1 refused.
// Reentrant: the shared tables are built once and only read.

// One block given to the decoder: `row` is the data index 0..k-1, or k + i
// for recovery block i.
struct CauchyBlock {
  uint8_t* data;
  uint8_t row;
};

// Builds the field tables; -1 unless `version` is 2.
int cauchy_256_setup(int version);

// `data`: k pointers to blocks of `block_bytes`; `recovery`: m * block_bytes
// bytes, block i receiving recovery row i (row 0 is the XOR of the data).
// Refuses k outside 1..46 and m outside 1..15 with nothing written.
int cauchy_256_encode(int k,
                      int m,
                      const uint8_t* const* data,
                      uint8_t* recovery,
                      int block_bytes);

// `blocks`: exactly k received blocks with distinct rows below k + m, in any
// order; m is the number of recovery rows the encoder made. On success every
// recovery block of the array holds a missing data block and its row says
// which. Refuses k outside 1..46, m outside 1..15 and bad or repeated rows
// with nothing changed.
int cauchy_256_recover(int k, int m, CauchyBlock* blocks, int block_bytes);

}  // namespace webrtc

#endif  // MODULES_CAUCHY_256_CAUCHY_256_H_
