#include "api/video/rtp_fragmentation_header.h"

#include "rtc_base/checks.h"

namespace webrtc {

RTPFragmentationHeader::RTPFragmentationHeader() = default;
RTPFragmentationHeader::RTPFragmentationHeader(const RTPFragmentationHeader&) =
    default;
RTPFragmentationHeader& RTPFragmentationHeader::operator=(
    const RTPFragmentationHeader&) = default;
RTPFragmentationHeader::~RTPFragmentationHeader() = default;

void RTPFragmentationHeader::VerifyAndAllocateFragmentationHeader(size_t size) {
  RTC_CHECK(size <= UINT16_MAX);
  fragmentationVectorSize = static_cast<uint16_t>(size);
  fragmentationOffset.resize(size, 0);
  fragmentationLength.resize(size, 0);
  fragmentationTimeDiff.resize(size, 0);
  fragmentationPlType.resize(size, 0);
}

void RTPFragmentationHeader::CopyFrom(const RTPFragmentationHeader& other) {
  *this = other;
}

}  // namespace webrtc
