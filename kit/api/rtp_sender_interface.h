#ifndef API_RTP_SENDER_INTERFACE_H_
#define API_RTP_SENDER_INTERFACE_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "api/media_stream_interface.h"
#include "api/media_types.h"
#include "api/rtc_error.h"
#include "api/rtp_parameters.h"
#include "api/scoped_refptr.h"
#include "rtc_base/ref_count.h"

namespace webrtc {

// Sends one local track. Its id is the track's id. Calls may come from any
// thread; they run on the signalling thread and block until done.
class RtpSenderInterface : public rtc::RefCountInterface {
 public:
  virtual bool SetTrack(MediaStreamTrackInterface* track) = 0;
  virtual rtc::scoped_refptr<MediaStreamTrackInterface> track() const = 0;
  // The first primary SSRC; 0 before a local description gave it one.
  virtual uint32_t ssrc() const = 0;
  virtual cricket::MediaType media_type() const = 0;
  virtual std::string id() const = 0;
  virtual std::vector<std::string> stream_ids() const = 0;

  // One encoding per primary SSRC, in simulcast-group order.
  virtual RtpParameters GetParameters() const = 0;
  // Accepts changes of bitrates, activity and the SEI fields; refuses a
  // different number of encodings or changed SSRCs.
  virtual RTCError SetParameters(const RtpParameters& parameters) = 0;

 protected:
  ~RtpSenderInterface() override = default;
};

}  // namespace webrtc

#endif  // API_RTP_SENDER_INTERFACE_H_
