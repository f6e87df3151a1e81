#include "src/rtc/audio_frame_decryptor.h"

#include <cstring>

#include "rtc_base/ref_counted_object.h"
#include "src/qos/qos_manager.h"

namespace zelvo {
namespace {

constexpr int kAudioFreezeThresholdMs = 200;

void ReportAudioPlayQuality(const std::string& track_id,
                            int freeze_ms,
                            int total_ms) {
  QosManager::GetInstance().ReportAudioPlayQuality(track_id, freeze_ms,
                                                   total_ms);
}

}  // namespace

rtc::scoped_refptr<AudioFrameDecryptor> AudioFrameDecryptor::Create(
    const std::string& track_id) {
  return new rtc::RefCountedObject<AudioFrameDecryptor>(track_id);
}

AudioFrameDecryptor::AudioFrameDecryptor(const std::string& track_id)
    : track_id_(track_id),
      play_quality_(kAudioFreezeThresholdMs, &ReportAudioPlayQuality) {}

AudioFrameDecryptor::~AudioFrameDecryptor() = default;

webrtc::FrameDecryptorInterface::Result AudioFrameDecryptor::Decrypt(
    cricket::MediaType media_type,
    const std::vector<uint32_t>& csrcs,
    rtc::ArrayView<const uint8_t> additional_data,
    rtc::ArrayView<const uint8_t> encrypted_frame,
    rtc::ArrayView<uint8_t> frame) {
  play_quality_.OnFrame(track_id_);
  if (frame.size() < encrypted_frame.size())
    return Result(Status::kFailedToDecrypt, 0);
  if (!encrypted_frame.empty())
    std::memcpy(frame.data(), encrypted_frame.data(), encrypted_frame.size());
  return Result(Status::kOk, encrypted_frame.size());
}

size_t AudioFrameDecryptor::GetMaxPlaintextByteSize(
    cricket::MediaType media_type,
    size_t encrypted_frame_size) {
  return encrypted_frame_size;
}

}  // namespace zelvo
