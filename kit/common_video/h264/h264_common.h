#ifndef COMMON_VIDEO_H264_H264_COMMON_H_
#define COMMON_VIDEO_H264_H264_COMMON_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace webrtc {
namespace H264 {

// Start code plus at least one byte of NAL header.
constexpr size_t kNaluShortStartSequenceSize = 3;
constexpr size_t kNaluLongStartSequenceSize = 4;
constexpr size_t kNaluTypeSize = 1;

enum NaluType : uint8_t {
  kSlice = 1,
  kIdr = 5,
  kSei = 6,
  kSps = 7,
  kPps = 8,
  kAud = 9,
  kEndOfSequence = 10,
  kEndOfStream = 11,
  kFiller = 12,
  kStapA = 24,
  kFuA = 28
};

struct NaluIndex {
  // Offset of the start code.
  size_t start_offset;
  // Offset of the NAL header, right after the start code.
  size_t payload_start_offset;
  // Bytes from the NAL header to the next start code or the end.
  size_t payload_size;
};

// The NAL units of an Annex B byte stream (00 00 01 or 00 00 00 01 start
// codes). Bytes before the first start code are skipped.
std::vector<NaluIndex> FindNaluIndices(const uint8_t* buffer,
                                       size_t buffer_size);

inline NaluType ParseNaluType(uint8_t data) {
  return static_cast<NaluType>(data & 0x1F);
}

}  // namespace H264
}  // namespace webrtc

#endif  // COMMON_VIDEO_H264_H264_COMMON_H_
