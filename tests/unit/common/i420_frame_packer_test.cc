/*
 * Checks that three separate planes come out as one tight block of Y, U and V rows. Plane builds
 * padded input and ExpectedBlock the matching output from the same byte formula, so the two must
 * be changed together. Further cases cover input that is already packed, size arithmetic and
 * refused arguments.
 */
#include "src/common/i420_frame_packer.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "gtest/gtest.h"

namespace zelvo {
namespace {

// One plane in an allocation of exactly the bytes a reader may touch: full
// strides for every row but the last, which ends at the row's width. A read
// past the plane lands outside the allocation, where ASan catches it.
struct Plane {
  // Needs at least one row and a stride no smaller than the width. For width 15, 9 rows and stride
  // 16 it allocates 16 * 8 + 15 = 143 bytes.
  Plane(int width, int rows, int stride, uint8_t seed)
      : stride(stride),
        bytes(new uint8_t[static_cast<size_t>(stride) * (rows - 1) + width]) {
    for (int row = 0; row < rows; ++row) {
      for (int x = 0; x < width; ++x)
        bytes[row * stride + x] = static_cast<uint8_t>(seed + row * 7 + x);
      // The last row has no padding in the allocation, so filling it there would write past the
      // end.
      if (row + 1 < rows) {
        for (int x = width; x < stride; ++x)
          bytes[row * stride + x] = 0xEE;  // padding never reaches the block
      }
    }
  }
  int stride;
  std::unique_ptr<uint8_t[]> bytes;
};

// Chroma sizes round up: 15x9 has 8x5 chroma planes, so the block holds 135 + 40 + 40 = 215 bytes.
// The seeds 10, 100 and 200 tell the planes apart and must equal those given to Plane.
std::vector<uint8_t> ExpectedBlock(int width, int height) {
  const int chroma_width = (width + 1) / 2;
  const int chroma_height = (height + 1) / 2;
  std::vector<uint8_t> block;
  auto append = [&block](int plane_width, int rows, uint8_t seed) {
    for (int row = 0; row < rows; ++row) {
      for (int x = 0; x < plane_width; ++x)
        block.push_back(static_cast<uint8_t>(seed + row * 7 + x));
    }
  };
  append(width, height, 10);
  append(chroma_width, chroma_height, 100);
  append(chroma_width, chroma_height, 200);
  return block;
}

TEST(I420FramePackerTest, PacksPlanesOfAnyLayout) {
  struct Case {
    int width;
    int height;
    int pad_y;
    int pad_chroma;
  };
  const Case cases[] = {
      {16, 8, 0, 0}, {16, 8, 48, 24}, {15, 9, 0, 0},       {15, 9, 1, 3},
      {1, 1, 0, 0},  {1, 1, 63, 31},  {641, 361, 127, 63},
  };
  for (const Case& c : cases) {
    const int chroma_width = (c.width + 1) / 2;
    const int chroma_height = (c.height + 1) / 2;
    Plane y(c.width, c.height, c.width + c.pad_y, 10);
    Plane u(chroma_width, chroma_height, chroma_width + c.pad_chroma, 100);
    Plane v(chroma_width, chroma_height, chroma_width + c.pad_chroma, 200);
    I420FramePacker packer;
    // The view owns nothing, so it is compared while the packer and the planes are still alive.
    // Even with no padding the planes are separate allocations and have to be gathered.
    rtc::ArrayView<const uint8_t> block =
        packer.Pack(y.bytes.get(), y.stride, u.bytes.get(), u.stride,
                    v.bytes.get(), v.stride, c.width, c.height);
    const std::vector<uint8_t> expected = ExpectedBlock(c.width, c.height);
    ASSERT_EQ(block.size(), I420FramePacker::PackedSize(c.width, c.height));
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.end()), expected)
        << c.width << "x" << c.height << " pads " << c.pad_y << "/"
        << c.pad_chroma;
  }
}

TEST(I420FramePackerTest, PackedPlanesAreHandedOnWithoutCopy) {
  const int width = 7;
  const int height = 5;
  std::vector<uint8_t> block = ExpectedBlock(width, height);
  const uint8_t* data_y = block.data();
  // Strides equal widths and each plane starts where the previous one ends: U at 35, V at 47, 59
  // bytes in total. Equal data pointers then prove that nothing was copied.
  const uint8_t* data_u = data_y + width * height;
  const uint8_t* data_v = data_u + 4 * 3;
  I420FramePacker packer;
  rtc::ArrayView<const uint8_t> view =
      packer.Pack(data_y, width, data_u, 4, data_v, 4, width, height);
  EXPECT_EQ(view.data(), block.data());
  EXPECT_EQ(view.size(), block.size());
}

TEST(I420FramePackerTest, OddSizesCountWholeChromaRows) {
  EXPECT_EQ(I420FramePacker::PackedSize(16, 8), 16u * 8 + 2 * 8 * 4);
  // width x height x 3 / 2 would be 1 byte short here.
  EXPECT_EQ(I420FramePacker::PackedSize(15, 9), 15u * 9 + 2 * 8 * 5);
  EXPECT_EQ(I420FramePacker::PackedSize(1, 1), 3u);
  // A zero or negative dimension yields size 0 rather than a wrapped unsigned value.
  EXPECT_EQ(I420FramePacker::PackedSize(0, 8), 0u);
  EXPECT_EQ(I420FramePacker::PackedSize(8, -2), 0u);
}

TEST(I420FramePackerTest, RefusesBadPlanes) {
  uint8_t bytes[64] = {};
  struct Case {
    const uint8_t* y;
    int stride_y;
    const uint8_t* u;
    int stride_u;
    int width;
    int height;
  };
  // Each row breaks one condition of a 4x4 frame: a null Y or U, a Y stride below 4, a U stride
  // below the chroma width of 2, or a dimension that is not positive. V stays valid throughout, so
  // it cannot be the cause of a refusal.
  const Case cases[] = {
      {nullptr, 4, bytes, 2, 4, 4},    {bytes, 4, nullptr, 2, 4, 4},
      {bytes, 3, bytes + 16, 2, 4, 4}, {bytes, 4, bytes + 16, 1, 4, 4},
      {bytes, 4, bytes + 16, 2, 0, 4}, {bytes, 4, bytes + 16, 2, 4, -1},
  };
  I420FramePacker packer;
  for (const Case& c : cases) {
    EXPECT_TRUE(packer
                    .Pack(c.y, c.stride_y, c.u, c.stride_u, bytes + 40, 2,
                          c.width, c.height)
                    .empty());
  }
}

}  // namespace
}  // namespace zelvo
