#ifndef API_VIDEO_RTP_FRAGMENTATION_HEADER_H_
#define API_VIDEO_RTP_FRAGMENTATION_HEADER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace webrtc {

// Where each fragment (an H.264 NAL unit without its start code, a VP8
// partition) lies inside an encoded image.
class RTPFragmentationHeader {
 public:
  RTPFragmentationHeader();
  RTPFragmentationHeader(const RTPFragmentationHeader&);
  RTPFragmentationHeader& operator=(const RTPFragmentationHeader&);
  ~RTPFragmentationHeader();

  // Resizes to |size| fragments; new entries are zero.
  void VerifyAndAllocateFragmentationHeader(size_t size);
  void CopyFrom(const RTPFragmentationHeader& other);

  size_t Size() const { return fragmentationVectorSize; }
  size_t Offset(size_t index) const { return fragmentationOffset[index]; }
  size_t Length(size_t index) const { return fragmentationLength[index]; }

  uint16_t fragmentationVectorSize = 0;
  std::vector<size_t> fragmentationOffset;
  std::vector<size_t> fragmentationLength;
  std::vector<uint16_t> fragmentationTimeDiff;
  std::vector<uint8_t> fragmentationPlType;
};

}  // namespace webrtc

#endif  // API_VIDEO_RTP_FRAGMENTATION_HEADER_H_
