// The SEI user data unit the sender appends to H.264 images, and its
// reader on the receiving side.
#include <string>
#include <vector>

#include "common_video/h264/h264_common.h"
#include "common_video/h264/sei_user_data.h"
#include "gtest/gtest.h"

namespace webrtc {
namespace H264 {
namespace {

std::vector<uint8_t> DefaultUuid() {
  return std::vector<uint8_t>(kDefaultSeiUuid, kDefaultSeiUuid + kSeiUuidSize);
}

TEST(SeiUserDataTest, WritesTheUnitForShortContent) {
  const std::vector<uint8_t> unit = BuildSeiUserData("abc", "");
  std::vector<uint8_t> expected = {0, 0, 0, 1, 0x06, 0x05, 0x13};
  const std::vector<uint8_t> uuid = DefaultUuid();
  expected.insert(expected.end(), uuid.begin(), uuid.end());
  expected.insert(expected.end(), {0x61, 0x62, 0x63, 0x80});
  EXPECT_EQ(unit, expected);
}

TEST(SeiUserDataTest, CodesThePayloadSizeInRunsOfFf) {
  struct Case {
    size_t content_size;
    std::vector<uint8_t> size_bytes;
    size_t unit_size;
  } cases[] = {
      {238, {0xfe}, 262},
      {239, {0xff, 0x00}, 264},
      {494, {0xff, 0xff, 0x00}, 520},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content_size);
    // No zeros in the content: nothing to escape.
    const std::vector<uint8_t> unit =
        BuildSeiUserData(std::string(c.content_size, 'x'), "");
    ASSERT_EQ(unit.size(), c.unit_size);
    EXPECT_EQ(std::vector<uint8_t>(unit.begin() + 6,
                                   unit.begin() + 6 + c.size_bytes.size()),
              c.size_bytes);
  }
}

TEST(SeiUserDataTest, TakesOnlyASixteenByteUuid) {
  for (size_t length : {0, 15, 16, 17}) {
    SCOPED_TRACE(length);
    const std::string given(length, '\x42');
    std::string uuid;
    std::string content;
    const std::vector<uint8_t> unit = BuildSeiUserData("hello", given);
    ASSERT_TRUE(
        ParseSeiUserData(unit.data() + 4, unit.size() - 4, &uuid, &content));
    const std::vector<uint8_t> read(uuid.begin(), uuid.end());
    EXPECT_EQ(read,
              length == 16 ? std::vector<uint8_t>(16, 0x42) : DefaultUuid());
    EXPECT_EQ(content, "hello");
  }
}

// Content that would form a start code (or look like one being escaped)
// inside the unit is escaped on the wire and read back byte for byte.
TEST(SeiUserDataTest, EscapesContentThatLooksLikeAStartCode) {
  const std::string samples[] = {
      std::string("\x00\x00\x01", 3),
      std::string("a\x00\x00\x00\x00\x02z", 7),
      std::string("\x00\x00\x03\x00\x00", 5),
      std::string(300, '\0'),
  };
  for (const std::string& content : samples) {
    SCOPED_TRACE(content.size());
    const std::vector<uint8_t> unit = BuildSeiUserData(content, "");
    // One unit: no start code inside it, and 00 00 followed by 00..03
    // only as the escape 00 00 03.
    EXPECT_EQ(FindNaluIndices(unit.data(), unit.size()).size(), 1u);
    for (size_t i = 4; i + 2 < unit.size(); ++i) {
      if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] <= 3)
        EXPECT_EQ(unit[i + 2], 3) << "at " << i;
    }
    std::string uuid;
    std::string read;
    ASSERT_TRUE(
        ParseSeiUserData(unit.data() + 4, unit.size() - 4, &uuid, &read));
    EXPECT_EQ(read, content);
  }
}

TEST(SeiUserDataTest, RefusesWhatIsNotUserData) {
  std::string uuid;
  std::string content;
  const uint8_t slice[] = {0x65, 0x88, 0x84};
  EXPECT_FALSE(ParseSeiUserData(slice, sizeof(slice), &uuid, &content));
  // A recovery point message (type 6) only.
  const uint8_t recovery_point[] = {0x06, 0x06, 0x01, 0xc4, 0x80};
  EXPECT_FALSE(ParseSeiUserData(recovery_point, sizeof(recovery_point), &uuid,
                                &content));
  // A size beyond the unit.
  const uint8_t truncated[] = {0x06, 0x05, 0x40, 0x01, 0x02};
  EXPECT_FALSE(ParseSeiUserData(truncated, sizeof(truncated), &uuid, &content));
  // A message before ours is skipped.
  std::vector<uint8_t> two = {0x06, 0x06, 0x01, 0xc4};
  const std::vector<uint8_t> ours = BuildSeiUserData("x", "");
  two.insert(two.end(), ours.begin() + 5, ours.end());
  EXPECT_TRUE(ParseSeiUserData(two.data(), two.size(), &uuid, &content));
  EXPECT_EQ(content, "x");
}

}  // namespace
}  // namespace H264
}  // namespace webrtc
