/*
 * Scans an Annex B buffer for start codes and records where each NAL unit begins; its size is
 * filled in once the next start code or the buffer's end is reached.
 */
#include "common_video/h264/h264_common.h"

namespace webrtc {
namespace H264 {

std::vector<NaluIndex> FindNaluIndices(const uint8_t* buffer,
                                       size_t buffer_size) {
  std::vector<NaluIndex> sequences;
  if (buffer == nullptr || buffer_size < kNaluShortStartSequenceSize)
    return sequences;
  const size_t end = buffer_size - kNaluShortStartSequenceSize;
  for (size_t i = 0; i <= end;) {
    // A third byte above 1 rules out a start code at i, i + 1 and i + 2, so all three are skipped;
    // a zero allows a step of only one.
    if (buffer[i + 2] > 1) {
      i += 3;
    } else if (buffer[i + 2] == 1) {
      if (buffer[i + 1] == 0 && buffer[i] == 0) {
        NaluIndex index = {i, i + 3, 0};
        // In 00 00 00 01 65 the match is at 1 and the offset moves back to 0, which keeps the
        // extra zero out of the previous unit.
        if (index.start_offset > 0 && buffer[index.start_offset - 1] == 0)
          --index.start_offset;
        // The previous unit ends where this start code begins.
        if (!sequences.empty()) {
          NaluIndex& previous = sequences.back();
          previous.payload_size =
              index.start_offset - previous.payload_start_offset;
        }
        sequences.push_back(index);
      }
      i += 3;
    } else {
      ++i;
    }
  }
  if (!sequences.empty()) {
    NaluIndex& last = sequences.back();
    last.payload_size = buffer_size - last.payload_start_offset;
  }
  return sequences;
}

}  // namespace H264
}  // namespace webrtc
