#include "modules/cauchy_256/gf256_gfni.h"

#include <cstring>
#include <vector>

#include "gtest/gtest.h"
#include "modules/cauchy_256/cauchy_256.h"
#include "modules/cauchy_256/cauchy_256_matrix.h"
#include "modules/cauchy_256/gf256.h"
#include "modules/cauchy_256/gf256_block.h"
#include "rtc_base/random.h"

namespace webrtc {
namespace {

std::vector<uint8_t> RandomBytes(size_t size, Random* random) {
  std::vector<uint8_t> bytes(size);
  for (auto& byte : bytes)
    byte = random->Rand<uint8_t>();
  return bytes;
}

// out ^= element * block in the bit-sliced layout, straight from its
// definition: output sub-block r is the XOR of the input sub-blocks b whose
// bit is set in element * 2^r.
void AddProduct(uint8_t element,
                const uint8_t* block,
                size_t bytes,
                uint8_t* out) {
  const size_t sub_bytes = bytes / 8;
  for (int r = 0; r < 8; ++r) {
    const uint8_t row = gf256_mul(element, static_cast<uint8_t>(1 << r));
    for (int b = 0; b < 8; ++b) {
      if (!(row & (1 << b)))
        continue;
      for (size_t i = 0; i < sub_bytes; ++i)
        out[r * sub_bytes + i] ^= block[b * sub_bytes + i];
    }
  }
}

// Random data blocks and the recovery blocks the definition gives them.
struct CodedGroup {
  CodedGroup(int k, int m, int bytes, Random* random) : expected(m * bytes, 0) {
    for (int d = 0; d < k; ++d) {
      data.push_back(RandomBytes(bytes, random));
      pointers.push_back(data.back().data());
    }
    const CauchyMatrix matrix(k, m);
    for (int i = 0; i < m; ++i) {
      for (int d = 0; d < k; ++d) {
        AddProduct(matrix.Element(i, d), pointers[d], bytes,
                   expected.data() + i * bytes);
      }
    }
  }
  std::vector<std::vector<uint8_t>> data;
  std::vector<const uint8_t*> pointers;
  std::vector<uint8_t> expected;
};

TEST(Gf256GfniTest, ProductSumsFollowTheBitSlicedDefinition) {
  if (!gf256_gfni_supported())
    GTEST_SKIP() << "no GFNI with AVX-512 on this processor";
  struct Case {
    int data_count;
    int output_count;
    size_t sub_bytes;
    bool accumulate;
    // Leading outputs whose elements are all 1: the plain XOR of the data.
    int parity_rows;
  };
  // Sub-block sizes around the 16-byte lanes and 64-byte columns; output
  // counts across the register groups; odd data counts for the unpaired
  // last block; parity rows alone, first, and twice.
  const Case cases[] = {
      {1, 1, 1, false, 0},     {2, 1, 15, true, 0},    {3, 2, 16, false, 0},
      {20, 5, 176, false, 0},  {20, 6, 176, false, 1}, {20, 6, 176, true, 1},
      {46, 14, 176, false, 0}, {46, 15, 176, true, 1}, {7, 8, 17, false, 0},
      {8, 9, 48, true, 2},     {5, 3, 63, false, 1},   {4, 4, 64, true, 0},
      {9, 7, 65, false, 0},    {11, 11, 129, true, 0}, {6, 2, 200, false, 0},
      {13, 16, 255, true, 1},  {1, 1, 8, false, 1},    {3, 1, 80, true, 1},
  };
  Random random(21);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "data " << c.data_count << " outputs " << c.output_count
                 << " sub-block " << c.sub_bytes << " accumulate "
                 << c.accumulate << " parity rows " << c.parity_rows);
    const size_t bytes = 8 * c.sub_bytes;
    // One byte in front of every block so that none is aligned.
    std::vector<std::vector<uint8_t>> data, expected, actual;
    std::vector<const uint8_t*> data_pointers;
    std::vector<uint8_t*> output_pointers;
    for (int d = 0; d < c.data_count; ++d) {
      data.push_back(RandomBytes(bytes + 1, &random));
      data_pointers.push_back(data.back().data() + 1);
    }
    for (int t = 0; t < c.output_count; ++t) {
      // Bytes around each output must stay as they are.
      expected.push_back(RandomBytes(bytes + 2, &random));
      actual.push_back(expected.back());
      if (!c.accumulate)
        std::fill(expected.back().begin() + 1, expected.back().end() - 1, 0);
    }
    for (auto& output : actual)
      output_pointers.push_back(output.data() + 1);
    // Every element value appears, 0 and 1 among them.
    std::vector<uint8_t> elements(c.output_count * c.data_count);
    for (size_t i = 0; i < elements.size(); ++i) {
      const bool parity = static_cast<int>(i) < c.parity_rows * c.data_count;
      elements[i] = parity ? 1 : static_cast<uint8_t>(i * 37 + c.sub_bytes);
    }
    for (int t = 0; t < c.output_count; ++t) {
      for (int d = 0; d < c.data_count; ++d) {
        AddProduct(elements[t * c.data_count + d], data_pointers[d], bytes,
                   expected[t].data() + 1);
      }
    }
    gf256_gfni_product_sum(data_pointers.data(), c.data_count, elements.data(),
                           output_pointers.data(), c.output_count, bytes,
                           c.accumulate);
    EXPECT_EQ(expected, actual);
  }
}

// Runs the coder on the fallback path while it lives, where the processor
// has GFNI.
class ScopedFallbackPath {
 public:
  explicit ScopedFallbackPath(bool fallback) {
    if (fallback)
      gf256_gfni_enable_for_testing(false);
  }
  ~ScopedFallbackPath() { gf256_gfni_enable_for_testing(true); }
};

// Both paths this processor can take give the recovery blocks of the
// definition.
TEST(Gf256GfniTest, EncodeGivesTheBytesOfTheDefinition) {
  struct Shape {
    int k, m, bytes;
  };
  const Shape shapes[] = {{20, 6, 1408}, {46, 15, 1408}, {10, 5, 1408},
                          {3, 2, 8},     {46, 6, 200},   {2, 15, 1400}};
  Random random(22);
  for (const Shape& s : shapes) {
    SCOPED_TRACE(testing::Message()
                 << "k " << s.k << " m " << s.m << " bytes " << s.bytes);
    const CodedGroup group(s.k, s.m, s.bytes, &random);
    const std::vector<const uint8_t*>& pointers = group.pointers;
    const std::vector<uint8_t>& expected = group.expected;
    for (bool fallback : {false, true}) {
      SCOPED_TRACE(fallback ? "fallback path" : "best path");
      ScopedFallbackPath path(fallback);
      std::vector<uint8_t> actual(s.m * s.bytes);
      ASSERT_EQ(0, cauchy_256_encode(s.k, s.m, pointers.data(), actual.data(),
                                     s.bytes));
      EXPECT_EQ(expected, actual);
    }
  }
}

// A sender on one path and a receiver on the other: the decoder's products
// (received data taken out of the recovery blocks) run on either path.
TEST(Gf256GfniTest, EitherPathRecoversWhatTheOtherEncoded) {
  struct Shape {
    int k, m, bytes;
  };
  const Shape shapes[] = {{20, 6, 1408}, {46, 15, 1408}, {10, 3, 200}};
  Random random(23);
  for (const Shape& s : shapes) {
    std::vector<std::vector<uint8_t>> data;
    std::vector<const uint8_t*> pointers;
    for (int d = 0; d < s.k; ++d) {
      data.push_back(RandomBytes(s.bytes, &random));
      pointers.push_back(data.back().data());
    }
    for (bool fallback_encodes : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "k " << s.k << " m " << s.m << " encoded on the "
                   << (fallback_encodes ? "fallback" : "best") << " path");
      std::vector<uint8_t> recovery(s.m * s.bytes);
      {
        ScopedFallbackPath path(fallback_encodes);
        ASSERT_EQ(0, cauchy_256_encode(s.k, s.m, pointers.data(),
                                       recovery.data(), s.bytes));
      }
      ScopedFallbackPath path(!fallback_encodes);
      // Lose the first m data blocks, every recovery block needed.
      std::vector<std::vector<uint8_t>> received;
      std::vector<CauchyBlock> blocks;
      for (int i = 0; i < s.m; ++i) {
        received.emplace_back(recovery.begin() + i * s.bytes,
                              recovery.begin() + (i + 1) * s.bytes);
      }
      for (int d = s.m; d < s.k; ++d)
        received.push_back(data[d]);
      for (int i = 0; i < s.k; ++i) {
        const int row = i < s.m ? s.k + i : i;
        blocks.push_back({received[i].data(), static_cast<uint8_t>(row)});
      }
      ASSERT_EQ(0, cauchy_256_recover(s.k, s.m, blocks.data(), s.bytes));
      for (const CauchyBlock& block : blocks) {
        ASSERT_LT(block.row, s.k);
        EXPECT_EQ(data[block.row],
                  std::vector<uint8_t>(block.data, block.data + s.bytes))
            << "row " << int{block.row};
      }
    }
  }
}

// Runs the coder on one block-operation path, GFNI off, while it lives.
class ScopedBlockPath {
 public:
  explicit ScopedBlockPath(const Gf256BlockOps* ops) {
    gf256_gfni_enable_for_testing(false);
    gf256_block_force_ops_for_testing(ops);
  }
  ~ScopedBlockPath() {
    gf256_block_force_ops_for_testing(nullptr);
    gf256_gfni_enable_for_testing(true);
  }
};

// Every XOR path, forced in turn, encodes the bytes of the definition and
// rebuilds the data from the worst loss (every recovery block needed), for
// the shapes of the format and sizes with narrow ends.
TEST(Gf256GfniTest, EveryBlockPathEncodesAndRecoversTheDefinition) {
  struct Shape {
    int k, m, bytes;
  };
  const Shape shapes[] = {{20, 6, 1408}, {46, 15, 1408}, {10, 5, 1400},
                          {12, 7, 200},  {6, 5, 40},     {30, 9, 1392}};
  Random random(24);
  for (const Shape& s : shapes) {
    const CodedGroup group(s.k, s.m, s.bytes, &random);
    std::vector<std::vector<uint8_t>> data = group.data;
    const std::vector<const uint8_t*>& pointers = group.pointers;
    const std::vector<uint8_t>& expected = group.expected;
    for (const Gf256BlockOps* ops : Gf256AvailableBlockOps()) {
      SCOPED_TRACE(testing::Message() << ops->name << " k " << s.k << " m "
                                      << s.m << " bytes " << s.bytes);
      ScopedBlockPath path(ops);
      std::vector<uint8_t> recovery(s.m * s.bytes);
      ASSERT_EQ(0, cauchy_256_encode(s.k, s.m, pointers.data(), recovery.data(),
                                     s.bytes));
      EXPECT_EQ(expected, recovery);
      // The first m data blocks are lost.
      std::vector<CauchyBlock> blocks(s.k);
      for (int i = 0; i < s.m; ++i) {
        blocks[i] = {recovery.data() + i * s.bytes,
                     static_cast<uint8_t>(s.k + i)};
      }
      for (int j = s.m; j < s.k; ++j)
        blocks[j] = {data[j].data(), static_cast<uint8_t>(j)};
      ASSERT_EQ(0, cauchy_256_recover(s.k, s.m, blocks.data(), s.bytes));
      for (int i = 0; i < s.m; ++i) {
        ASSERT_LT(blocks[i].row, s.k);
        EXPECT_EQ(
            0, std::memcmp(blocks[i].data, data[blocks[i].row].data(), s.bytes))
            << "row " << static_cast<int>(blocks[i].row);
      }
    }
  }
}

}  // namespace
}  // namespace webrtc
