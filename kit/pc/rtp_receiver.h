/*
 * Declares a receiver whose state has two parts: const members set once by the constructor, which
 * inline getters return without locking, and members behind a mutex that change during its life.
 * Instances come from Create, since the constructor and destructor are protected and a reference
 * count decides the lifetime. SetSsrcs supplies the lists that GetParameters and the SSRC getters
 * answer from.
 */
#ifndef PC_RTP_RECEIVER_H_
#define PC_RTP_RECEIVER_H_

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "api/rtp_receiver_interface.h"

namespace webrtc {

// Receives one remote track: the msid track of a Plan B remote description,
// with every SSRC its groups name. Any thread.
class RtpReceiver : public RtpReceiverInterface {
 public:
  static rtc::scoped_refptr<RtpReceiver> Create(
      rtc::scoped_refptr<MediaStreamTrackInterface> track,
      const std::vector<rtc::scoped_refptr<MediaStreamInterface>>& streams);

  rtc::scoped_refptr<MediaStreamTrackInterface> track() const override {
    return track_;
  }
  std::vector<rtc::scoped_refptr<MediaStreamInterface>> streams()
      const override {
    return streams_;
  }
  std::vector<std::string> stream_ids() const override;
  cricket::MediaType media_type() const override { return media_type_; }
  std::string id() const override { return track_->id(); }
  RtpParameters GetParameters() const override;
  void SetFrameDecryptor(
      rtc::scoped_refptr<FrameDecryptorInterface> frame_decryptor) override;
  rtc::scoped_refptr<FrameDecryptorInterface> GetFrameDecryptor()
      const override;

  // The primary SSRCs first, then their RTX and FEC partners.
  void SetSsrcs(const std::vector<uint32_t>& primary,
                const std::vector<uint32_t>& all);
  std::vector<uint32_t> primary_ssrcs() const;
  std::vector<uint32_t> ssrcs() const;

 protected:
  RtpReceiver(
      rtc::scoped_refptr<MediaStreamTrackInterface> track,
      const std::vector<rtc::scoped_refptr<MediaStreamInterface>>& streams);
  ~RtpReceiver() override;

 private:
  // Has to stay declared before media_type_, which the constructor computes from it; members
  // initialise in declaration order.
  const rtc::scoped_refptr<MediaStreamTrackInterface> track_;
  const std::vector<rtc::scoped_refptr<MediaStreamInterface>> streams_;
  const cricket::MediaType media_type_;

  // Guards the members below it; mutable so that const getters can lock it.
  mutable std::mutex mutex_;
  // Empty until the first SetSsrcs.
  std::vector<uint32_t> primary_ssrcs_;
  std::vector<uint32_t> ssrcs_;
  rtc::scoped_refptr<FrameDecryptorInterface> frame_decryptor_;
};

}  // namespace webrtc

#endif  // PC_RTP_RECEIVER_H_
