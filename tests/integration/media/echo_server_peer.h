#ifndef TESTS_INTEGRATION_MEDIA_ECHO_SERVER_PEER_H_
#define TESTS_INTEGRATION_MEDIA_ECHO_SERVER_PEER_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "api/array_view.h"
#include "api/call/transport.h"
#include "api/jsep.h"
#include "modules/rtp_rtcp/include/receive_statistics.h"
#include "modules/rtp_rtcp/source/rtcp_transceiver.h"
#include "pc/dtls_srtp_transport.h"
#include "rtc_base/task_queue.h"

namespace webrtc {
namespace test {

// The server end of one kit connection, behaving as open-source media
// servers' echo services do: it answers the kit's offer in the unified-plan
// style (one "a=msid" per m-section, "a=ssrc" lines with only a cname,
// "a=end-of-candidates", ice-lite, DTLS "active"), sends the kit's audio and
// video back on SSRCs of its own, and files the kit's RTCP under a medium
// by its sender SSRC: a key-frame request or NACK the kit sends from an
// audio SSRC is taken as being about audio, and passed on to the kit's
// audio stream. Its own reports and feedback leave from its own SSRC of
// the medium. Loopback only; callbacks run on its transport's thread.
class EchoServerPeer {
 public:
  enum class Medium { kAudio, kVideo, kUnknown };

  EchoServerPeer();
  ~EchoServerPeer();
  EchoServerPeer(const EchoServerPeer&) = delete;
  EchoServerPeer& operator=(const EchoServerPeer&) = delete;

  // The answer to the kit's applied offer (candidates included), with the
  // offer's `nth` payload type of `video_codec` ("VP8", "H264") for video;
  // empty when the offer lacks something a server needs. A later offer
  // keeps the transport.
  std::string Answer(const std::string& offer,
                     const std::string& video_codec,
                     int nth = 0);
  // The next `frames` frames of the kit's video are not sent back, as a
  // server that forwards a stream only from some point on.
  void DropVideoFrames(int frames);

  uint32_t audio_ssrc() const { return kAudioSsrc; }
  uint32_t video_ssrc() const { return kVideoSsrc; }

  // What the kit sent.
  int key_frame_requests(Medium filed_under) const;
  int nacks(Medium filed_under) const;
  // Feedback (PLI, FIR, NACK) whose sender SSRC is not of the medium of the
  // stream it asks about.
  int feedback_across_media() const;
  int sender_reports(uint32_t kit_ssrc) const;
  // The payload type of the kit's video last seen, and how many of its
  // packets came in with the payload type.
  int video_payload_type() const;
  int video_packets(int payload_type) const;
  // Whether the first packet of the kit's video began a key frame.
  bool video_began_with_key_frame() const;

 private:
  static constexpr uint32_t kAudioSsrc = 0x5E5E0001;
  static constexpr uint32_t kVideoSsrc = 0x5E5E0002;
  static constexpr uint32_t kVideoRtxSsrc = 0x5E5E0003;

  struct KitSsrc {
    Medium medium = Medium::kUnknown;
    // Ours for the echo.
    uint32_t echo_ssrc = 0;
  };

  bool StartTransport(const SessionDescriptionInterface& offer);
  void LearnKitSsrcs(const cricket::SessionDescription& offer);
  void OnRtp(rtc::ArrayView<const uint8_t> packet);
  void OnRtcp(rtc::ArrayView<const uint8_t> packet);
  void HandleFeedback(uint32_t sender_ssrc,
                      uint32_t media_ssrc,
                      bool key_frame,
                      const std::vector<uint16_t>& nacked);
  Medium MediumOfLocked(uint32_t kit_ssrc) const;
  uint32_t PrimaryOfLocked(Medium medium) const;
  void ScheduleReports();

  const rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
  DtlsSrtpTransport transport_;
  const std::unique_ptr<ReceiveStatistics> statistics_;
  class RtcpOut;
  const std::unique_ptr<RtcpOut> rtcp_out_;
  std::unique_ptr<RtcpTransceiver> rtcp_;
  bool started_ = false;

  mutable std::mutex mutex_;
  std::map<uint32_t, KitSsrc> kit_ssrcs_;
  // The first SSRC of each of the kit's senders, by medium.
  std::map<Medium, uint32_t> kit_primaries_;
  int frames_to_drop_ = 0;
  std::set<uint32_t> dropped_timestamps_;
  uint32_t last_video_timestamp_ = 0;
  bool seen_video_ = false;
  std::map<Medium, int> key_frame_requests_;
  std::map<Medium, int> nacks_;
  int feedback_across_media_ = 0;
  std::map<uint32_t, int> sender_reports_;
  int video_payload_type_ = -1;
  // The offer's video payload types and their codecs.
  std::map<int, std::string> video_codecs_;
  bool video_began_with_key_frame_ = false;
  std::map<int, int> video_packets_;
  std::map<uint32_t, uint32_t> packets_echoed_;
  std::map<uint32_t, uint32_t> bytes_echoed_;

  // Report queue only.
  bool reports_stopped_ = false;
  // Last: its reports use the members above.
  std::unique_ptr<rtc::TaskQueue> report_queue_;
};

}  // namespace test
}  // namespace webrtc

#endif  // TESTS_INTEGRATION_MEDIA_ECHO_SERVER_PEER_H_
