#ifndef API_AUDIO_CODECS_AUDIO_ENCODER_H_
#define API_AUDIO_CODECS_AUDIO_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "absl/types/optional.h"
#include "api/array_view.h"
#include "rtc_base/buffer.h"

namespace webrtc {

// Encodes 10 ms blocks into packets of one or more blocks. Lives on the
// audio encoder queue.
class AudioEncoder {
 public:
  enum class CodecType {
    kOther = 0,
    kOpus = 1,
  };

  struct EncodedInfoLeaf {
    size_t encoded_bytes = 0;
    uint32_t encoded_timestamp = 0;
    int payload_type = 0;
    bool send_even_if_empty = false;
    bool speech = true;
    CodecType encoder_type = CodecType::kOther;
  };

  // |redundant| lists the blocks of a RED payload: the new primary first,
  // then the redundant one when present.
  struct EncodedInfo : public EncodedInfoLeaf {
    EncodedInfo();
    EncodedInfo(const EncodedInfo&);
    EncodedInfo(EncodedInfo&&);
    ~EncodedInfo();
    EncodedInfo& operator=(const EncodedInfo&);
    EncodedInfo& operator=(EncodedInfo&&);

    std::vector<EncodedInfoLeaf> redundant;
  };

  enum class Application { kSpeech, kAudio };

  virtual ~AudioEncoder() = default;

  virtual int SampleRateHz() const = 0;
  virtual size_t NumChannels() const = 0;
  virtual int RtpTimestampRateHz() const;
  virtual size_t Num10MsFramesInNextPacket() const = 0;
  virtual size_t Max10MsFramesInAPacket() const = 0;
  virtual int GetTargetBitrate() const = 0;

  // |audio| holds 10 ms of interleaved samples; output is appended to
  // |encoded|. encoded_bytes is 0 while a packet is still being gathered.
  EncodedInfo Encode(uint32_t rtp_timestamp,
                     rtc::ArrayView<const int16_t> audio,
                     rtc::Buffer* encoded);

  // Drops gathered input and codec state.
  virtual void Reset() = 0;
  virtual bool SetFec(bool enable);
  virtual bool SetDtx(bool enable);
  virtual bool SetApplication(Application application);
  virtual void SetMaxPlaybackRate(int frequency_hz);
  virtual void OnReceivedUplinkPacketLossFraction(float fraction);
  virtual void OnReceivedUplinkBandwidth(int target_audio_bitrate_bps,
                                         absl::optional<int64_t> bwe_period_ms);
  virtual void OnReceivedTargetAudioBitrate(int target_bps);

 protected:
  virtual EncodedInfo EncodeImpl(uint32_t rtp_timestamp,
                                 rtc::ArrayView<const int16_t> audio,
                                 rtc::Buffer* encoded) = 0;
};

}  // namespace webrtc

#endif  // API_AUDIO_CODECS_AUDIO_ENCODER_H_
