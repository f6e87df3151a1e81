/*
 * Checks that the block-operation paths listed by Gf256AvailableBlockOps give byte-identical
 * results. The fixture holds seeded random sources and a start image for the destinations. A
 * typical test copies that image twice, lets a reference fill one copy and the path under test the
 * other, then compares the whole buffers, so a stray write inside them fails as surely as a wrong
 * sum. The reference is the portable path, a plain byte loop in the test, or Gf256ProductSumTail
 * for the matrix products. Kernels that a path may lack are null pointers and are skipped.
 */
#include "modules/cauchy_256/gf256_block.h"

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "modules/cauchy_256/cauchy_256_fixed_rows.h"
#include "rtc_base/random.h"

namespace webrtc {
namespace {

// Draws from the caller's generator and so advances it: successive calls give different bytes, and
// adding or reordering calls changes the inputs of everything drawn later.
std::vector<uint8_t> RandomBytes(size_t size, Random* random) {
  std::vector<uint8_t> bytes(size);
  for (auto& byte : bytes)
    byte = random->Rand<uint8_t>();
  return bytes;
}

// Lengths around every group and unit size the paths use, at every
// misalignment of a 16-byte unit.
const size_t kLengths[] = {0,   1,   3,   4,   7,   8,   15,  16,
                           17,  31,  32,  33,  63,  64,  65,  127,
                           128, 129, 176, 200, 255, 256, 257, 1408};
// Must stay at least as large as the biggest entry of kLengths, because the fixture sizes its
// buffers from it and the tests index them by those lengths.
constexpr size_t kMaxLength = 1408;
// With shifts 0, 1 and 2 the first source and the destination start at that offset and the second
// source at 1, 3 and 5, so the two sources never have the same offset.
constexpr size_t kMisalignments = 3;

// GoogleTest builds a new fixture for each test, so all of them start from the same bytes whatever
// order they run in. The buffers are const; tests write to copies.
class Gf256BlockOpsTest : public ::testing::Test {
 protected:
  // The 64 spare bytes cover the start offsets. The furthest read is in the XOR sum test: source
  // offset 9 plus range offset 16 plus length 1408 ends at 1433, within the 1472 allocated.
  Gf256BlockOpsTest()
      : random_(11),
        a_(RandomBytes(kMaxLength + 64, &random_)),
        b_(RandomBytes(kMaxLength + 64, &random_)),
        dst_(RandomBytes(kMaxLength + 64, &random_)) {}

  // Has to be declared before the buffers: members are initialized in declaration order, and the
  // buffers are filled from this generator.
  Random random_;
  const std::vector<uint8_t> a_, b_, dst_;
};

TEST_F(Gf256BlockOpsTest, EveryPathGivesThePortableBytes) {
  const auto paths = Gf256AvailableBlockOps();
  // The portable path is itself in the list, so with a single entry the loop below would only
  // compare it with itself.
  ASSERT_GE(paths.size(), 2u);
  EXPECT_STREQ("portable", paths.front()->name);
  const Gf256BlockOps& portable = *paths.front();
  for (const Gf256BlockOps* path : paths) {
    for (size_t length : kLengths) {
      for (size_t shift = 0; shift < kMisalignments; ++shift) {
        SCOPED_TRACE(testing::Message() << path->name << " length " << length
                                        << " shift " << shift);
        const uint8_t* a = a_.data() + shift;
        const uint8_t* b = b_.data() + 2 * shift + 1;
        // Both copies carry on through the three operations without a reset, so each later
        // operation starts from the result of the one before.
        std::vector<uint8_t> expected = dst_, actual = dst_;
        portable.xor_block(expected.data() + shift, a, length);
        path->xor_block(actual.data() + shift, a, length);
        EXPECT_EQ(expected, actual);
        portable.xor2_block(expected.data() + shift, a, b, length);
        path->xor2_block(actual.data() + shift, a, b, length);
        EXPECT_EQ(expected, actual);
        portable.xorset_block(expected.data() + shift, a, b, length);
        path->xorset_block(actual.data() + shift, a, b, length);
        EXPECT_EQ(expected, actual);
      }
    }
  }
}

TEST_F(Gf256BlockOpsTest, XorSumMatchesRepeatedXor) {
  // The same two buffers serve as five sources by starting at different offsets, which also gives
  // the sources mixed alignments within one call.
  const uint8_t* sources[5] = {a_.data(), b_.data() + 1, a_.data() + 3,
                               b_.data() + 7, a_.data() + 9};
  for (const Gf256BlockOps* path : Gf256AvailableBlockOps()) {
    for (size_t length : kLengths) {
      for (size_t offset : {size_t{0}, size_t{5}, size_t{16}}) {
        // A count of 0 is a valid call: a fresh sum must then clear the range to zero, and an
        // accumulated one must leave it as it was.
        for (int count = 0; count <= 5; ++count) {
          for (bool accumulate : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << path->name << " length " << length << " offset "
                         << offset << " count " << count << " accumulate "
                         << accumulate);
            std::vector<uint8_t> expected = dst_, actual = dst_;
            // The index is absolute: offset applies to the destination and to each source alike,
            // so sources[q] is read from its byte offset on, not from its start.
            for (size_t i = offset; i < offset + length; ++i) {
              uint8_t v = accumulate ? expected[i] : 0;
              for (int q = 0; q < count; ++q)
                v ^= sources[q][i];
              expected[i] = v;
            }
            path->xor_sum_block(actual.data(), sources, count, offset, length,
                                accumulate);
            ASSERT_EQ(expected, actual);
          }
        }
      }
    }
  }
}

TEST_F(Gf256BlockOpsTest, NibbleTableHoldsEveryXorOfFourSubBlocks) {
  // In each shape offset + width stays within sub_bytes, so a strip never runs into the next
  // sub-block. Where out_stride exceeds width, the entries have a gap between them.
  struct Shape {
    size_t sub_bytes, offset, width, out_stride;
  };
  const Shape shapes[] = {
      {1, 0, 1, 1},       {8, 0, 8, 8},     {13, 0, 13, 13}, {176, 0, 64, 64},
      {176, 128, 48, 64}, {176, 3, 61, 70}, {48, 16, 32, 32}};
  for (const Gf256BlockOps* path : Gf256AvailableBlockOps()) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(testing::Message()
                   << path->name << " sub-block " << shape.sub_bytes
                   << " offset " << shape.offset << " width " << shape.width);
      // The fill value marks bytes the path must not touch; it is expected again in the gap
      // between width and out_stride.
      std::vector<uint8_t> out(16 * shape.out_stride, 0xcc);
      path->nibble_table(a_.data() + 1, shape.sub_bytes, shape.offset,
                         shape.width, out.data(), shape.out_stride);
      for (int nibble = 0; nibble < 16; ++nibble) {
        for (size_t p = 0; p < shape.out_stride; ++p) {
          uint8_t v = 0xcc;
          if (p < shape.width) {
            v = 0;
            // Bit b of the nibble selects sub-block b. Nibble 5 takes sub-blocks 0 and 2; for
            // sub_bytes 176 and offset 128 its first byte is a_[129] ^ a_[481].
            for (int bit = 0; bit < 4; ++bit) {
              if (nibble & (1 << bit))
                v ^= a_[1 + bit * shape.sub_bytes + shape.offset + p];
            }
          }
          ASSERT_EQ(v, out[nibble * shape.out_stride + p])
              << "nibble " << nibble << " byte " << p;
        }
      }
    }
  }
}

TEST_F(Gf256BlockOpsTest, WindowSumAddsTwoTableEntriesPerDataBlock) {
  constexpr int kBlocks = 5;
  constexpr int kOutputs = 3;
  constexpr size_t kDstStride = 100;
  for (size_t stride : {size_t{8}, size_t{48}, size_t{64}}) {
    // Each data block owns 32 entries of stride bytes: 16 for the low nibble of its mask, then 16
    // for the high one. Tables and masks are drawn outside the path loop so that all paths get the
    // same input.
    const std::vector<uint8_t> tables =
        RandomBytes(kBlocks * 32 * stride, &random_);
    const std::vector<uint8_t> masks =
        RandomBytes(kOutputs * kBlocks, &random_);
    for (const Gf256BlockOps* path : Gf256AvailableBlockOps()) {
      for (size_t width :
           {size_t{1}, size_t{8}, size_t{16}, size_t{48}, size_t{64}}) {
        for (bool accumulate : {false, true}) {
          // An entry holds only stride bytes; a wider read would run into the next entry and, at
          // the last one, past the end of the tables.
          if (width > stride)
            continue;
          SCOPED_TRACE(testing::Message()
                       << path->name << " stride " << stride << " width "
                       << width << " accumulate " << accumulate);
          std::vector<uint8_t> expected = dst_, actual = dst_;
          for (int o = 0; o < kOutputs; ++o) {
            const uint8_t* m = &masks[o * kBlocks];
            for (size_t p = 0; p < width; ++p) {
              uint8_t& out = expected[3 + o * kDstStride + p];
              uint8_t v = accumulate ? out : 0;
              for (int d = 0; d < kBlocks; ++d) {
                // A mask byte of 0xA7 for block 2 picks entry 64 + 7 = 71 here and entry 64 + 16 +
                // 10 = 90 on the next line.
                v ^= tables[(32 * d + (m[d] & 15)) * stride + p];
                v ^= tables[(32 * d + 16 + (m[d] >> 4)) * stride + p];
              }
              out = v;
            }
          }
          // Outputs start 100 bytes apart and are at most 64 wide, so the bytes between them are
          // compared too and must stay unchanged.
          path->window_sum(actual.data() + 3, kDstStride, kOutputs,
                           tables.data(), stride, masks.data(), kBlocks, width,
                           accumulate);
          ASSERT_EQ(expected, actual);
        }
      }
    }
  }
}

TEST_F(Gf256BlockOpsTest, SwapExchangesRangesOfAnyLength) {
  for (size_t length : kLengths) {
    // For length 0 both vectors are empty and data() may be null, so the swap must accept that.
    std::vector<uint8_t> x(a_.begin(), a_.begin() + length);
    std::vector<uint8_t> y(b_.begin(), b_.begin() + length);
    gf256_block_swap(x.data(), y.data(), length);
    EXPECT_TRUE(std::equal(x.begin(), x.end(), b_.begin()));
    EXPECT_TRUE(std::equal(y.begin(), y.end(), a_.begin()));
  }
}

// The register-blocked product sums of every path that has them give the
// bytes of the bit-sliced definition, for data counts across the chunks
// the kernels transpose or build tables for and on both sides of where the
// AVX2 path changes kernel, sub-block sizes across their full, narrower and
// byte strips and with a last strip overlapping those before by 1 to 31
// bytes, fresh and accumulated (where the overlap must not be added twice),
// with and without a parity row (every element 1), which the kernels sum
// apart, on buffers at any alignment.
TEST_F(Gf256BlockOpsTest, ProductSumsGiveTheDefinitionOnEveryPath) {
  struct Shape {
    int count;
    int outputs;
    size_t sub_bytes;
    bool parity_row;
    size_t shift;  // Of every data and output buffer from its allocation.
  } shapes[] = {
      {20, 5, 176, false, 0}, {46, 14, 176, false, 0}, {17, 1, 200, false, 0},
      {1, 3, 64, false, 0},   {5, 2, 48, false, 0},    {9, 4, 16, false, 0},
      {3, 2, 13, false, 0},   {33, 6, 1, false, 0},    {20, 6, 176, true, 0},
      {46, 15, 176, true, 0}, {17, 3, 200, true, 0},   {2, 1, 40, true, 0},
      {35, 4, 24, true, 0},   {40, 7, 200, false, 3},  {34, 5, 13, false, 1},
      {36, 3, 40, true, 5},   {46, 15, 48, true, 7},   {33, 9, 100, false, 0},
      {20, 6, 176, true, 9},  {46, 2, 16, false, 2},   {40, 5, 33, true, 1},
      {20, 6, 31, false, 2},  {36, 3, 17, true, 0},    {12, 4, 33, false, 0},
      {46, 15, 47, true, 3}};
  Random random(77);
  for (const Gf256BlockOps* path : Gf256AvailableBlockOps()) {
    // A null pointer means the path has no such kernel.
    if (path->product_sum == nullptr)
      continue;
    for (const Shape& shape : shapes) {
      for (bool accumulate : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << path->name << " count " << shape.count << " outputs "
                     << shape.outputs << " sub_bytes " << shape.sub_bytes
                     << " parity row " << shape.parity_row << " shift "
                     << shape.shift << " accumulate " << accumulate);
        // A buffer is eight sub-blocks laid end to end, one for each bit of a field element.
        const size_t bytes = 8 * shape.sub_bytes;
        std::vector<std::vector<uint8_t>> data;
        std::vector<const uint8_t*> pointers;
        for (int d = 0; d < shape.count; ++d) {
          data.push_back(RandomBytes(bytes + shape.shift, &random));
          // These pointers stay valid while the outer vector grows, since moving an inner vector
          // keeps its heap buffer.
          pointers.push_back(data.back().data() + shape.shift);
        }
        // One row of count elements per output: the factor of data block d in output t is at t *
        // count + d.
        std::vector<uint8_t> elements =
            RandomBytes(shape.count * shape.outputs, &random);
        if (shape.parity_row) {
          // Not always the first output.
          const int row = shape.outputs > 1 ? 1 : 0;
          // For 20 data blocks and 6 outputs this sets elements 20 to 39, the whole second row.
          std::fill(elements.begin() + row * shape.count,
                    elements.begin() + (row + 1) * shape.count, 1);
        }
        std::vector<std::vector<uint8_t>> expected, actual;
        std::vector<uint8_t*> expected_outputs, actual_outputs;
        for (int t = 0; t < shape.outputs; ++t) {
          // The outputs start with random bytes even for a fresh sum, so a kernel that lets old
          // contents into the result is caught.
          expected.push_back(RandomBytes(bytes + shape.shift, &random));
          actual.push_back(expected.back());
        }
        for (int t = 0; t < shape.outputs; ++t) {
          expected_outputs.push_back(expected[t].data() + shape.shift);
          actual_outputs.push_back(actual[t].data() + shape.shift);
        }
        // The reference for the entire product: with 0 as the argument after the sub-block size it
        // has to give every byte that product_sum gives.
        Gf256ProductSumTail(pointers.data(), shape.count, elements.data(),
                            expected_outputs.data(), shape.outputs,
                            shape.sub_bytes, 0, accumulate);
        path->product_sum(pointers.data(), shape.count, elements.data(),
                          actual_outputs.data(), shape.outputs, shape.sub_bytes,
                          accumulate);
        EXPECT_EQ(expected, actual);
      }
    }
  }
}

// The kernels of the fixed matrices (m = 5 and 6) give the bytes of the
// bit-sliced definition for every data count they take, on sub-blocks of
// one strip, several, and a last strip overlapping those before, at any
// alignment; a shape a path does not take leaves the outputs alone, and the
// shapes the video protection sends (17 and 20 data blocks of 1408 bytes)
// are taken on every path that has such a kernel.
TEST_F(Gf256BlockOpsTest, FixedRowsEncodeGivesTheDefinitionOrDeclines) {
  const int kCounts[] = {1, 2, 17, 20, 24, 25, 46};
  const size_t kSubBytes[] = {8, 16, 31, 32, 48, 176, 200};
  Random random(78);
  for (const Gf256BlockOps* path : Gf256AvailableBlockOps()) {
    if (path->fixed_rows_encode == nullptr)
      continue;
    for (int m : {5, 6}) {
      for (int count : kCounts) {
        for (size_t sub_bytes : kSubBytes) {
          // Varies the alignment without another loop: 17 blocks of 176-byte sub-blocks give 193 %
          // 5 = 3, and 20 blocks give 1.
          const size_t shift = (count + sub_bytes) % 5;
          SCOPED_TRACE(testing::Message()
                       << path->name << " m " << m << " count " << count
                       << " sub_bytes " << sub_bytes << " shift " << shift);
          const size_t bytes = 8 * sub_bytes;
          std::vector<std::vector<uint8_t>> data;
          std::vector<const uint8_t*> pointers;
          for (int d = 0; d < count; ++d) {
            data.push_back(RandomBytes(bytes + shift, &random));
            pointers.push_back(data.back().data() + shift);
          }
          // The kernel is passed only m, not the elements, so the reference needs the same fixed
          // matrix written out here.
          std::vector<uint8_t> elements(m * count);
          for (int t = 0; t < m; ++t) {
            for (int d = 0; d < count; ++d)
              elements[t * count + d] = CauchyFixedElement(m, t, d);
          }
          std::vector<std::vector<uint8_t>> expected, actual;
          std::vector<uint8_t*> expected_outputs, actual_outputs;
          for (int t = 0; t < m; ++t) {
            expected.push_back(RandomBytes(bytes + shift, &random));
            actual.push_back(expected.back());
          }
          // Taken before the call, to show that a declined shape wrote nothing.
          const std::vector<std::vector<uint8_t>> before = actual;
          for (int t = 0; t < m; ++t) {
            expected_outputs.push_back(expected[t].data() + shift);
            actual_outputs.push_back(actual[t].data() + shift);
          }
          Gf256ProductSumTail(pointers.data(), count, elements.data(),
                              expected_outputs.data(), m, sub_bytes, 0,
                              /*accumulate=*/false);
          // The return value tells whether the shape was taken. The kernel has no accumulate
          // argument, and its result must match the reference's fresh sum.
          if (path->fixed_rows_encode(m, pointers.data(), count,
                                      actual_outputs.data(), sub_bytes)) {
            EXPECT_EQ(expected, actual);
          } else {
            EXPECT_EQ(before, actual);
            // Sub-blocks of 176 bytes are the 1408-byte blocks (8 * 176), for which declining is a
            // failure with either m.
            EXPECT_FALSE((count == 17 || count == 20) && sub_bytes == 176);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace webrtc
