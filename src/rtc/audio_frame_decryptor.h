#ifndef SRC_RTC_AUDIO_FRAME_DECRYPTOR_H_
#define SRC_RTC_AUDIO_FRAME_DECRYPTOR_H_

#include <string>
#include <vector>

#include "api/crypto/frame_decryptor_interface.h"
#include "api/scoped_refptr.h"
#include "src/rtc/video_sink.h"

namespace zelvo {

// Set on the receiver of each remote audio track. It does not decrypt: it
// hands each received frame on unchanged and uses the call as the per-frame
// clock of the track's audio freeze statistics. Runs on the kit's thread
// that receives the track's packets.
class AudioFrameDecryptor : public webrtc::FrameDecryptorInterface {
 public:
  static rtc::scoped_refptr<AudioFrameDecryptor> Create(
      const std::string& track_id);

  Result Decrypt(cricket::MediaType media_type,
                 const std::vector<uint32_t>& csrcs,
                 rtc::ArrayView<const uint8_t> additional_data,
                 rtc::ArrayView<const uint8_t> encrypted_frame,
                 rtc::ArrayView<uint8_t> frame) override;
  size_t GetMaxPlaintextByteSize(cricket::MediaType media_type,
                                 size_t encrypted_frame_size) override;

 protected:
  explicit AudioFrameDecryptor(const std::string& track_id);
  ~AudioFrameDecryptor() override;

 private:
  const std::string track_id_;
  PlayQualityWindow play_quality_;
};

}  // namespace zelvo

#endif  // SRC_RTC_AUDIO_FRAME_DECRYPTOR_H_
