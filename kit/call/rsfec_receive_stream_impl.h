#ifndef CALL_RSFEC_RECEIVE_STREAM_IMPL_H_
#define CALL_RSFEC_RECEIVE_STREAM_IMPL_H_

#include <atomic>
#include <memory>

#include "call/rsfec_receive_stream.h"
#include "modules/rtp_rtcp/include/recovered_packet_receiver.h"

namespace webrtc {

class Clock;
class RSfecReceiver;
class RtpDemuxer;

// An RS-FEC receive stream on the connection's demultiplexer: registered
// for its FEC SSRC from construction to destruction, fed the protected
// media SSRC by that stream's video receive stream. A configuration that
// cannot work still makes a stream, which takes packets and rebuilds
// nothing. Packets arrive on the transport's delivery thread, one at a
// time (the demultiplexer serialises them).
class RSfecReceiveStreamImpl : public RSfecReceiveStream {
 public:
  // `clock`, `demuxer` and `recovered_packet_receiver` must outlive the
  // stream.
  RSfecReceiveStreamImpl(Clock* clock,
                         RtpDemuxer* demuxer,
                         const Config& config,
                         RecoveredPacketReceiver* recovered_packet_receiver);
  // No packet reaches the stream after it returns.
  ~RSfecReceiveStreamImpl() override;
  RSfecReceiveStreamImpl(const RSfecReceiveStreamImpl&) = delete;
  RSfecReceiveStreamImpl& operator=(const RSfecReceiveStreamImpl&) = delete;

  void OnRtpPacket(const RtpPacketReceived& packet) override;
  Stats GetStats() const override;
  const Config& GetConfig() const override { return config_; }

 private:
  const Config config_;
  RtpDemuxer* const demuxer_;
  const std::unique_ptr<RSfecReceiver> receiver_;
  std::atomic<int64_t> fec_packets_received_{0};
  std::atomic<int64_t> packets_recovered_{0};
};

}  // namespace webrtc

#endif  // CALL_RSFEC_RECEIVE_STREAM_IMPL_H_
