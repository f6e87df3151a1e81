/*
 * Checks that Buffer keeps its bytes while it grows and shrinks, and that CopyOnWriteBuffer copies
 * share storage until one of them is changed.
 */
#include "rtc_base/buffer.h"
#include "gtest/gtest.h"
#include "rtc_base/copy_on_write_buffer.h"

namespace rtc {
namespace {

TEST(BufferTest, AppendGrowsAndKeepsData) {
  Buffer buffer;
  const uint8_t a[] = {1, 2, 3};
  for (int i = 0; i < 100; ++i)
    buffer.AppendData(a, sizeof(a));
  ASSERT_EQ(buffer.size(), 300u);
  EXPECT_EQ(buffer[299], 3);
  buffer.SetSize(2);
  EXPECT_EQ(buffer.size(), 2u);
  EXPECT_EQ(buffer[1], 2);
}

TEST(CopyOnWriteBufferTest, CopiesShareUntilWritten) {
  const uint8_t data[] = {9, 8, 7, 6};
  CopyOnWriteBuffer a(data, sizeof(data));
  CopyOnWriteBuffer b = a;
  EXPECT_EQ(a.cdata(), b.cdata());
  // Asking for the non-const data() is what splits the storage, so the pointers are compared
  // through cdata(), which leaves it shared.
  b.data()[0] = 1;
  EXPECT_NE(a.cdata(), b.cdata());
  EXPECT_EQ(a[0], 9);
  EXPECT_EQ(b[0], 1);
  b.AppendData(data, 2);
  EXPECT_EQ(b.size(), 6u);
  EXPECT_EQ(a.size(), 4u);
  b.SetData(data, sizeof(data));
  EXPECT_TRUE(a == b);
  CopyOnWriteBuffer c = a;
  c.Clear();
  EXPECT_EQ(a.size(), 4u);
  EXPECT_TRUE(c.empty());
}

}  // namespace
}  // namespace rtc
