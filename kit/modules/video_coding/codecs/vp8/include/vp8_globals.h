#ifndef MODULES_VIDEO_CODING_CODECS_VP8_INCLUDE_VP8_GLOBALS_H_
#define MODULES_VIDEO_CODING_CODECS_VP8_INCLUDE_VP8_GLOBALS_H_

#include <cstdint>

namespace webrtc {

constexpr int16_t kNoPictureId = -1;
constexpr int16_t kNoTl0PicIdx = -1;
constexpr uint8_t kNoTemporalIdxVp8 = 0xFF;
constexpr int kNoKeyIdxVp8 = -1;

// Bits of the VP8 payload descriptor (RFC 7741).
namespace vp8_descriptor {
constexpr uint8_t kXBit = 0x80;  // Extension byte present.
constexpr uint8_t kNBit = 0x20;  // Non-reference frame.
constexpr uint8_t kSBit = 0x10;  // Start of a partition.
constexpr uint8_t kPartitionMask = 0x07;
constexpr uint8_t kIBit = 0x80;  // Picture id present.
constexpr uint8_t kLBit = 0x40;  // TL0PICIDX present.
constexpr uint8_t kTBit = 0x20;  // Temporal index present.
constexpr uint8_t kKBit = 0x10;  // Key index present.
constexpr uint8_t kMBit = 0x80;  // 15-bit picture id.
constexpr uint8_t kYBit = 0x20;  // Layer sync.
}  // namespace vp8_descriptor

// The VP8 payload descriptor (RFC 7741).
struct RTPVideoHeaderVP8 {
  void InitRTPVideoHeaderVP8() { *this = RTPVideoHeaderVP8(); }

  bool nonReference = false;
  // 15 bits; kNoPictureId when absent.
  int16_t pictureId = kNoPictureId;
  int16_t tl0PicIdx = kNoTl0PicIdx;
  uint8_t temporalIdx = kNoTemporalIdxVp8;
  bool layerSync = false;
  int keyIdx = kNoKeyIdxVp8;
  int partitionId = 0;
  bool beginningOfPartition = false;
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_CODECS_VP8_INCLUDE_VP8_GLOBALS_H_
