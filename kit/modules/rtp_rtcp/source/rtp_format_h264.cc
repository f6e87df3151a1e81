#include "modules/rtp_rtcp/source/rtp_format_h264.h"

#include <vector>

#include "common_video/h264/h264_common.h"
#include "rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr size_t kNalHeaderSize = 1;
constexpr size_t kFuAHeaderSize = 2;
constexpr size_t kLengthFieldSize = 2;
constexpr uint8_t kFBit = 0x80;
constexpr uint8_t kNriMask = 0x60;
constexpr uint8_t kTypeMask = 0x1F;
constexpr uint8_t kFuStart = 0x80;
constexpr uint8_t kFuEnd = 0x40;

}  // namespace

RtpPacketizerH264::RtpPacketizerH264(
    rtc::ArrayView<const uint8_t> payload,
    PayloadSizeLimits limits,
    H264PacketizationMode packetization_mode,
    const RTPFragmentationHeader& fragmentation)
    : capacity_(UniformCapacity(limits)), mode_(packetization_mode) {
  if (!Packetize(payload, fragmentation))
    payloads_.clear();
}

bool RtpPacketizerH264::Packetize(rtc::ArrayView<const uint8_t> payload,
                                  const RTPFragmentationHeader& fragmentation) {
  std::vector<rtc::ArrayView<const uint8_t>> nalus;
  for (size_t i = 0; i < fragmentation.Size(); ++i) {
    const size_t offset = fragmentation.Offset(i);
    const size_t length = fragmentation.Length(i);
    if (length == 0 || offset > payload.size() ||
        length > payload.size() - offset) {
      RTC_LOG(LS_ERROR) << "webrtc::RtpPacketizerH264 fragment " << i
                        << " lies outside the frame";
      return false;
    }
    nalus.push_back(payload.subview(offset, length));
  }
  size_t i = 0;
  while (i < nalus.size()) {
    const rtc::ArrayView<const uint8_t> nalu = nalus[i];
    if (static_cast<int>(nalu.size()) <= capacity_) {
      if (mode_ == H264PacketizationMode::NonInterleaved) {
        i = AddStapA(nalus, i);
      } else {
        payloads_.emplace_back(nalu.begin(), nalu.end());
        ++i;
      }
      continue;
    }
    if (mode_ == H264PacketizationMode::SingleNalUnit ||
        capacity_ <= static_cast<int>(kFuAHeaderSize)) {
      RTC_LOG(LS_ERROR) << "webrtc::RtpPacketizerH264 NAL unit of "
                        << nalu.size() << " bytes does not fit " << capacity_;
      return false;
    }
    AddFuA(nalu);
    ++i;
  }
  return !payloads_.empty();
}

size_t RtpPacketizerH264::AddStapA(
    const std::vector<rtc::ArrayView<const uint8_t>>& nalus,
    size_t first) {
  // Count how many units fit one aggregate.
  size_t aggregated_size = kNalHeaderSize;
  size_t end = first;
  while (end < nalus.size()) {
    const size_t next_size =
        aggregated_size + kLengthFieldSize + nalus[end].size();
    if (static_cast<int>(next_size) > capacity_)
      break;
    aggregated_size = next_size;
    ++end;
  }
  if (end - first < 2) {
    payloads_.emplace_back(nalus[first].begin(), nalus[first].end());
    return first + 1;
  }
  std::vector<uint8_t> stap;
  stap.reserve(aggregated_size);
  uint8_t f_bit = 0;
  uint8_t nri = 0;
  for (size_t i = first; i < end; ++i) {
    f_bit |= nalus[i][0] & kFBit;
    nri = std::max<uint8_t>(nri, nalus[i][0] & kNriMask);
  }
  stap.push_back(f_bit | nri | H264::kStapA);
  for (size_t i = first; i < end; ++i) {
    stap.push_back(static_cast<uint8_t>(nalus[i].size() >> 8));
    stap.push_back(static_cast<uint8_t>(nalus[i].size() & 0xFF));
    stap.insert(stap.end(), nalus[i].begin(), nalus[i].end());
  }
  payloads_.push_back(std::move(stap));
  return end;
}

void RtpPacketizerH264::AddFuA(rtc::ArrayView<const uint8_t> nalu) {
  const uint8_t header = nalu[0];
  const rtc::ArrayView<const uint8_t> body = nalu.subview(kNalHeaderSize);
  const std::vector<size_t> sizes =
      SplitEvenly(body.size(), capacity_ - kFuAHeaderSize);
  size_t offset = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const size_t size = sizes[i];
    std::vector<uint8_t> fu;
    fu.reserve(kFuAHeaderSize + size);
    fu.push_back((header & (kFBit | kNriMask)) | H264::kFuA);
    uint8_t fu_header = header & kTypeMask;
    if (i == 0)
      fu_header |= kFuStart;
    if (i + 1 == sizes.size())
      fu_header |= kFuEnd;
    fu.push_back(fu_header);
    fu.insert(fu.end(), body.begin() + offset, body.begin() + offset + size);
    payloads_.push_back(std::move(fu));
    offset += size;
  }
}

}  // namespace webrtc
