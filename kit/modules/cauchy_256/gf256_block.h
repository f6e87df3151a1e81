#ifndef MODULES_CAUCHY_256_GF256_BLOCK_H_
#define MODULES_CAUCHY_256_GF256_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace webrtc {

// XOR operations on byte ranges of any length and alignment. The widest
// vector unit the processor offers is chosen once, at first use; every path
// gives the same bytes.
void gf256_block_xor(void* dst, const void* src, size_t bytes);  // dst ^= src
void gf256_block_xor2(void* dst,
                      const void* a,
                      const void* b,
                      size_t bytes);  // dst ^= a ^ b
void gf256_block_xorset(void* dst,
                        const void* a,
                        const void* b,
                        size_t bytes);  // dst = a ^ b
void gf256_block_swap(void* a, void* b, size_t bytes);
// The 11 XOR combinations of two or more of the four consecutive sub-blocks
// at `first`, each `sub_bytes` long, written one after another to `out` in
// increasing order of the nibble that selects them (3, 5, 6, 7, 9, ..., 15).
void gf256_block_nibble_combinations(const uint8_t* first,
                                     size_t sub_bytes,
                                     uint8_t* out);
// For bytes offset..offset+bytes-1 of dst and of every source:
// dst = (accumulate ? dst : 0) ^ srcs[0] ^ ... ^ srcs[count - 1], in one pass
// over dst however many sources there are.
void gf256_block_xor_sum(void* dst,
                         const uint8_t* const* srcs,
                         int count,
                         size_t offset,
                         size_t bytes,
                         bool accumulate);

// One implementation of the XOR operations; the functions above dispatch to
// the best one this processor runs.
struct Gf256BlockOps {
  const char* name;
  void (*xor_block)(void* dst, const void* src, size_t bytes);
  void (*xor2_block)(void* dst, const void* a, const void* b, size_t bytes);
  void (*xorset_block)(void* dst, const void* a, const void* b, size_t bytes);
  void (*xor_sum_block)(void* dst,
                        const uint8_t* const* srcs,
                        int count,
                        size_t offset,
                        size_t bytes,
                        bool accumulate);
  void (*nibble_combinations)(const uint8_t* first,
                              size_t sub_bytes,
                              uint8_t* out);
};

// Every implementation this processor can run, portable first, widest last.
std::vector<const Gf256BlockOps*> Gf256AvailableBlockOps();

// The scalar end of every xor-sum path: bytes offset..end-1, 8, 4 and 1 at
// a time.
void Gf256XorSumTail(uint8_t* dst,
                     const uint8_t* const* srcs,
                     int count,
                     size_t offset,
                     size_t end,
                     bool accumulate);

// The scalar end of every nibble-combination path: bytes offset..sub_bytes-1
// of every sub-block.
void Gf256NibbleCombinationsTail(const uint8_t* first,
                                 size_t sub_bytes,
                                 size_t offset,
                                 uint8_t* out);

// Implementations, for the dispatcher and the tests.
extern const Gf256BlockOps kGf256PortableBlockOps;
extern const Gf256BlockOps kGf256Sse2BlockOps;
extern const Gf256BlockOps kGf256Avx2BlockOps;

}  // namespace webrtc

#endif  // MODULES_CAUCHY_256_GF256_BLOCK_H_
