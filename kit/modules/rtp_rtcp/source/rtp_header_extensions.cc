#include "modules/rtp_rtcp/source/rtp_header_extensions.h"

#include <string.h>

#include "modules/rtp_rtcp/source/byte_io.h"

namespace webrtc {

bool AbsoluteSendTime::Parse(rtc::ArrayView<const uint8_t> data,
                             uint32_t* time_24bits) {
  if (data.size() != kValueSizeBytes)
    return false;
  *time_24bits = ByteReader<uint32_t, 3>::ReadBigEndian(data.data());
  return true;
}

bool AbsoluteSendTime::Write(rtc::ArrayView<uint8_t> data,
                             uint32_t time_24bits) {
  if (data.size() != kValueSizeBytes || time_24bits > 0x00FFFFFF)
    return false;
  ByteWriter<uint32_t, 3>::WriteBigEndian(data.data(), time_24bits);
  return true;
}

bool TransmissionOffset::Parse(rtc::ArrayView<const uint8_t> data,
                               int32_t* rtp_time) {
  if (data.size() != kValueSizeBytes)
    return false;
  *rtp_time = ByteReader<int32_t, 3>::ReadBigEndian(data.data());
  return true;
}

bool TransmissionOffset::Write(rtc::ArrayView<uint8_t> data, int32_t rtp_time) {
  if (data.size() != kValueSizeBytes || rtp_time > 0x007FFFFF ||
      rtp_time < -0x00800000)
    return false;
  ByteWriter<int32_t, 3>::WriteBigEndian(data.data(), rtp_time);
  return true;
}

bool TransportSequenceNumber::Parse(rtc::ArrayView<const uint8_t> data,
                                    uint16_t* value) {
  if (data.size() != kValueSizeBytes)
    return false;
  *value = ByteReader<uint16_t>::ReadBigEndian(data.data());
  return true;
}

bool TransportSequenceNumber::Write(rtc::ArrayView<uint8_t> data,
                                    uint16_t value) {
  if (data.size() != kValueSizeBytes)
    return false;
  ByteWriter<uint16_t>::WriteBigEndian(data.data(), value);
  return true;
}

bool AudioLevel::Parse(rtc::ArrayView<const uint8_t> data,
                       bool* voice_activity,
                       uint8_t* audio_level) {
  if (data.size() != kValueSizeBytes)
    return false;
  *voice_activity = (data[0] & 0x80) != 0;
  *audio_level = data[0] & 0x7F;
  return true;
}

bool AudioLevel::Write(rtc::ArrayView<uint8_t> data,
                       bool voice_activity,
                       uint8_t audio_level) {
  if (data.size() != kValueSizeBytes || audio_level > 0x7F)
    return false;
  data[0] = (voice_activity ? 0x80 : 0x00) | audio_level;
  return true;
}

bool VideoOrientation::Parse(rtc::ArrayView<const uint8_t> data,
                             int* rotation_degrees) {
  if (data.size() != kValueSizeBytes)
    return false;
  *rotation_degrees = (data[0] & 0x03) * 90;
  return true;
}

bool VideoOrientation::Write(rtc::ArrayView<uint8_t> data,
                             int rotation_degrees) {
  if (data.size() != kValueSizeBytes || rotation_degrees % 90 != 0 ||
      rotation_degrees < 0 || rotation_degrees > 270)
    return false;
  data[0] = static_cast<uint8_t>(rotation_degrees / 90);
  return true;
}

bool VideoOrientation::Parse(rtc::ArrayView<const uint8_t> data,
                             uint8_t* value) {
  if (data.size() != kValueSizeBytes)
    return false;
  *value = data[0];
  return true;
}

bool VideoOrientation::Write(rtc::ArrayView<uint8_t> data, uint8_t value) {
  if (data.size() != kValueSizeBytes)
    return false;
  data[0] = value;
  return true;
}

bool PlayoutDelayLimits::Parse(rtc::ArrayView<const uint8_t> data,
                               PlayoutDelay* delay) {
  if (data.size() != kValueSizeBytes)
    return false;
  uint32_t raw = ByteReader<uint32_t, 3>::ReadBigEndian(data.data());
  uint16_t min_raw = raw >> 12;
  uint16_t max_raw = raw & 0xfff;
  if (min_raw > max_raw)
    return false;
  delay->min_ms = min_raw * kGranularityMs;
  delay->max_ms = max_raw * kGranularityMs;
  return true;
}

bool PlayoutDelayLimits::Write(rtc::ArrayView<uint8_t> data,
                               const PlayoutDelay& delay) {
  if (data.size() != kValueSizeBytes || delay.min_ms < 0 ||
      delay.min_ms > delay.max_ms || delay.max_ms > kMaxMs)
    return false;
  uint32_t min_delay = delay.min_ms / kGranularityMs;
  uint32_t max_delay = delay.max_ms / kGranularityMs;
  ByteWriter<uint32_t, 3>::WriteBigEndian(data.data(),
                                          (min_delay << 12) | max_delay);
  return true;
}

bool VideoContentTypeExtension::Parse(rtc::ArrayView<const uint8_t> data,
                                      VideoContentType* content_type) {
  if (data.size() != kValueSizeBytes || data[0] > 1)
    return false;
  *content_type = static_cast<VideoContentType>(data[0]);
  return true;
}

bool VideoContentTypeExtension::Write(rtc::ArrayView<uint8_t> data,
                                      VideoContentType content_type) {
  if (data.size() != kValueSizeBytes)
    return false;
  data[0] = static_cast<uint8_t>(content_type);
  return true;
}

bool VideoTimingExtension::Parse(rtc::ArrayView<const uint8_t> data,
                                 VideoSendTiming* timing) {
  // An older form without the flags byte is 12 bytes long.
  size_t offset = 0;
  if (data.size() == kValueSizeBytes) {
    timing->flags = data[0];
    offset = 1;
  } else if (data.size() == kValueSizeBytes - 1) {
    timing->flags = 0;
  } else {
    return false;
  }
  const uint8_t* p = data.data() + offset;
  timing->encode_start_delta_ms = ByteReader<uint16_t>::ReadBigEndian(p);
  timing->encode_finish_delta_ms = ByteReader<uint16_t>::ReadBigEndian(p + 2);
  timing->packetization_finish_delta_ms =
      ByteReader<uint16_t>::ReadBigEndian(p + 4);
  timing->pacer_exit_delta_ms = ByteReader<uint16_t>::ReadBigEndian(p + 6);
  timing->network_timestamp_delta_ms =
      ByteReader<uint16_t>::ReadBigEndian(p + 8);
  timing->network2_timestamp_delta_ms =
      ByteReader<uint16_t>::ReadBigEndian(p + 10);
  return true;
}

bool VideoTimingExtension::Write(rtc::ArrayView<uint8_t> data,
                                 const VideoSendTiming& timing) {
  if (data.size() != kValueSizeBytes)
    return false;
  uint8_t* p = data.data();
  p[0] = timing.flags;
  ByteWriter<uint16_t>::WriteBigEndian(p + 1, timing.encode_start_delta_ms);
  ByteWriter<uint16_t>::WriteBigEndian(p + 3, timing.encode_finish_delta_ms);
  ByteWriter<uint16_t>::WriteBigEndian(p + 5,
                                       timing.packetization_finish_delta_ms);
  ByteWriter<uint16_t>::WriteBigEndian(p + 7, timing.pacer_exit_delta_ms);
  ByteWriter<uint16_t>::WriteBigEndian(p + 9,
                                       timing.network_timestamp_delta_ms);
  ByteWriter<uint16_t>::WriteBigEndian(p + 11,
                                       timing.network2_timestamp_delta_ms);
  return true;
}

bool RtpMid::Parse(rtc::ArrayView<const uint8_t> data, std::string* value) {
  if (data.empty() || data.size() > kMaxValueSizeBytes)
    return false;
  const char* text = reinterpret_cast<const char*>(data.data());
  // A trailing zero byte is padding some senders leave in place.
  size_t length = strnlen(text, data.size());
  if (length == 0)
    return false;
  value->assign(text, length);
  return true;
}

bool RtpMid::Write(rtc::ArrayView<uint8_t> data, const std::string& value) {
  if (value.empty() || value.size() > kMaxValueSizeBytes ||
      data.size() != value.size())
    return false;
  memcpy(data.data(), value.data(), value.size());
  return true;
}

}  // namespace webrtc
