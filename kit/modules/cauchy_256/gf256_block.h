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
// For bytes offset..offset+bytes-1 of dst and of every source:
// dst = (accumulate ? dst : 0) ^ srcs[0] ^ ... ^ srcs[count - 1], in one pass
// over dst however many sources there are.
void gf256_block_xor_sum(void* dst,
                         const uint8_t* const* srcs,
                         int count,
                         size_t offset,
                         size_t bytes,
                         bool accumulate);
// The table of all 16 XOR combinations of four sub-blocks: bytes
// offset..offset+width-1 of the sub-blocks at first, first + in_stride,
// first + 2 * in_stride and first + 3 * in_stride. Entry n (the XOR of the
// sub-blocks whose bits are set in n) goes to out + n * out_stride.
void gf256_block_nibble_table(const uint8_t* first,
                              size_t in_stride,
                              size_t offset,
                              size_t width,
                              uint8_t* out,
                              size_t out_stride);
// For each output o < outputs, with out = dst + o * dst_stride and
// m = masks + o * count: out[0..width) = (accumulate ? out : 0) ^ the XOR
// over d < count of entry (m[d] & 15) of table 2d and entry (m[d] >> 4) of
// table 2d + 1, where entry n of table i starts at
// tables + (16 * i + n) * entry_stride. Each output is one bit-sliced
// product sum for one output sub-block.
void gf256_block_window_sum(uint8_t* dst,
                            size_t dst_stride,
                            int outputs,
                            const uint8_t* tables,
                            size_t entry_stride,
                            const uint8_t* masks,
                            int count,
                            size_t width,
                            bool accumulate);

// For t < output_count: outputs[t] = (accumulate ? outputs[t] : 0) ^ the
// sum over d < count of elements[t * count + d] * data[d], each product the
// bit-sliced one (sub-block r of e * D is the XOR of the sub-blocks b of D
// whose bit is set in e * 2^r); blocks of 8 * sub_bytes bytes. All outputs
// in one pass over the data. False when the active path has no such kernel
// (nothing is written then).
bool gf256_block_product_sum(const uint8_t* const* data,
                             int count,
                             const uint8_t* elements,
                             uint8_t* const* outputs,
                             int output_count,
                             size_t sub_bytes,
                             bool accumulate);

// outputs[t] = the sum over d < count of element (t, d) of the fixed coding
// matrix with m rows (cauchy_256_fixed_rows.h) times data[d], for t < m, in
// blocks of 8 * sub_bytes bytes, each product the bit-sliced one as above.
// False when the active path has no kernel for this shape (nothing is
// written then).
bool gf256_block_fixed_rows_encode(int m,
                                   const uint8_t* const* data,
                                   int count,
                                   uint8_t* const* outputs,
                                   size_t sub_bytes);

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
  void (*nibble_table)(const uint8_t* first,
                       size_t in_stride,
                       size_t offset,
                       size_t width,
                       uint8_t* out,
                       size_t out_stride);
  void (*window_sum)(uint8_t* dst,
                     size_t dst_stride,
                     int outputs,
                     const uint8_t* tables,
                     size_t entry_stride,
                     const uint8_t* masks,
                     int count,
                     size_t width,
                     bool accumulate);
  // Null where the window tables above serve instead.
  void (*product_sum)(const uint8_t* const* data,
                      int count,
                      const uint8_t* elements,
                      uint8_t* const* outputs,
                      int output_count,
                      size_t sub_bytes,
                      bool accumulate);
  // Null where the path has no kernel for the fixed matrices.
  bool (*fixed_rows_encode)(int m,
                            const uint8_t* const* data,
                            int count,
                            uint8_t* const* outputs,
                            size_t sub_bytes);
};

// Every implementation this processor can run, portable first, widest last.
std::vector<const Gf256BlockOps*> Gf256AvailableBlockOps();

// The implementation the functions above use now.
const Gf256BlockOps& Gf256ActiveBlockOps();
// Tests and benchmarks: makes every block operation run on `ops`, one of
// Gf256AvailableBlockOps() (null: back to the best), so that each path can
// be checked and measured on one machine.
void gf256_block_force_ops_for_testing(const Gf256BlockOps* ops);

// The product sum of bytes [start, sub_bytes) of every sub-block, one byte
// at a time: the end of every vector path.
void Gf256ProductSumTail(const uint8_t* const* data,
                         int count,
                         const uint8_t* elements,
                         uint8_t* const* outputs,
                         int output_count,
                         size_t sub_bytes,
                         size_t start,
                         bool accumulate);

// The scalar end of every xor-sum path: bytes offset..end-1, 8, 4 and 1 at
// a time.
void Gf256XorSumTail(uint8_t* dst,
                     const uint8_t* const* srcs,
                     int count,
                     size_t offset,
                     size_t end,
                     bool accumulate);

// The scalar ends of the nibble-table and window-sum paths, from byte
// `start` of the width on.
void Gf256NibbleTableTail(const uint8_t* first,
                          size_t in_stride,
                          size_t offset,
                          size_t start,
                          size_t width,
                          uint8_t* out,
                          size_t out_stride);
void Gf256WindowSumTail(uint8_t* dst,
                        const uint8_t* tables,
                        size_t entry_stride,
                        const uint8_t* masks,
                        int count,
                        size_t start,
                        size_t width,
                        bool accumulate);

// The product sum from byte `begin` of every sub-block on, in SSE2 strips
// and then one byte at a time: the end of the wider vector paths.
void Gf256Sse2ProductStrips(const uint8_t* const* data,
                            int count,
                            const uint8_t* elements,
                            uint8_t* const* outputs,
                            int output_count,
                            size_t sub_bytes,
                            size_t begin,
                            bool accumulate);

// Where the two table entries that `mask` selects for data block d start.
inline const uint8_t* Gf256WindowLow(const uint8_t* tables,
                                     size_t entry_stride,
                                     int d,
                                     uint8_t mask) {
  return tables + (32 * d + (mask & 15)) * entry_stride;
}
inline const uint8_t* Gf256WindowHigh(const uint8_t* tables,
                                      size_t entry_stride,
                                      int d,
                                      uint8_t mask) {
  return tables + (32 * d + 16 + (mask >> 4)) * entry_stride;
}

// Implementations, for the dispatcher and the tests.
extern const Gf256BlockOps kGf256PortableBlockOps;
extern const Gf256BlockOps kGf256Sse2BlockOps;
extern const Gf256BlockOps kGf256Avx2BlockOps;
extern const Gf256BlockOps kGf256Avx512BlockOps;

}  // namespace webrtc

#endif  // MODULES_CAUCHY_256_GF256_BLOCK_H_
