#ifndef PC_RTP_SENDER_H_
#define PC_RTP_SENDER_H_

#include <stdint.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "api/rtp_sender_interface.h"

namespace webrtc {

// Sends one local track of a Plan B connection. Its parameters hold one
// encoding per primary SSRC; changes a caller may make (bitrates, activity,
// the SEI fields) are kept and handed to the media path. Any thread.
class RtpSender : public RtpSenderInterface {
 public:
  using ParametersCallback = std::function<void(const RtpParameters&)>;

  static rtc::scoped_refptr<RtpSender> Create(
      rtc::scoped_refptr<MediaStreamTrackInterface> track,
      const std::vector<std::string>& stream_ids);

  bool SetTrack(MediaStreamTrackInterface* track) override;
  rtc::scoped_refptr<MediaStreamTrackInterface> track() const override;
  uint32_t ssrc() const override;
  cricket::MediaType media_type() const override { return media_type_; }
  std::string id() const override { return id_; }
  std::vector<std::string> stream_ids() const override { return stream_ids_; }
  RtpParameters GetParameters() const override;
  RTCError SetParameters(const RtpParameters& parameters) override;

  // The primary SSRCs the local description gave this sender, in simulcast
  // order. Encodings keep their settings by position.
  void SetPrimarySsrcs(const std::vector<uint32_t>& ssrcs);
  std::vector<uint32_t> primary_ssrcs() const;
  // Called with every accepted parameter set, outside the sender's lock.
  void SetParametersCallback(ParametersCallback callback);

 protected:
  RtpSender(rtc::scoped_refptr<MediaStreamTrackInterface> track,
            const std::vector<std::string>& stream_ids);
  ~RtpSender() override;

 private:
  const std::string id_;
  const cricket::MediaType media_type_;
  const std::vector<std::string> stream_ids_;

  mutable std::mutex mutex_;
  rtc::scoped_refptr<MediaStreamTrackInterface> track_;
  RtpParameters parameters_;
  ParametersCallback parameters_callback_;
};

}  // namespace webrtc

#endif  // PC_RTP_SENDER_H_
