/*
 * Checks how the demuxer picks a sink for a packet: by SSRC first, then by payload type. The sinks
 * record the SSRCs they receive, so the tests see which sink got which packet.
 */
#include "call/rtp_demuxer.h"

#include <vector>

#include "gtest/gtest.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"

namespace webrtc {
namespace {

class CountingSink : public RtpPacketSinkInterface {
 public:
  void OnRtpPacket(const RtpPacketReceived& packet) override {
    ssrcs.push_back(packet.Ssrc());
  }
  std::vector<uint32_t> ssrcs;
};

RtpPacketReceived Packet(uint32_t ssrc, uint8_t payload_type) {
  RtpPacketReceived packet;
  packet.SetSsrc(ssrc);
  packet.SetPayloadType(payload_type);
  return packet;
}

TEST(RtpDemuxerTest, RoutesBySsrcThenByPayloadTypeAndForgetsRemovedSinks) {
  RtpDemuxer demuxer;
  CountingSink audio;
  CountingSink video;
  ASSERT_TRUE(demuxer.AddSink(1000, &audio));
  EXPECT_FALSE(demuxer.AddSink(1000, &video));  // taken
  ASSERT_TRUE(demuxer.AddSinkForPayloadType(96, &video));

  // SSRC 1000 belongs to the audio sink and payload type 96 to the video sink, so this packet
  // matches both rules.
  EXPECT_TRUE(demuxer.OnRtpPacket(Packet(1000, 96)));  // SSRC wins
  EXPECT_TRUE(demuxer.OnRtpPacket(Packet(2000, 96)));  // learnt from PT
  // Neither the SSRC nor the payload type is known, which makes this the one packet counted as
  // unrouted below.
  EXPECT_FALSE(demuxer.OnRtpPacket(Packet(3000, 111)));
  EXPECT_EQ(std::vector<uint32_t>{1000}, audio.ssrcs);
  EXPECT_EQ(std::vector<uint32_t>{2000}, video.ssrcs);
  EXPECT_EQ(1u, demuxer.unrouted_packets());

  // A flood of SSRCs on a known payload type still routes.
  for (uint32_t ssrc = 10000; ssrc < 12000; ++ssrc)
    EXPECT_TRUE(demuxer.OnRtpPacket(Packet(ssrc, 96)));
  // One packet from SSRC 2000 plus the 2000 SSRCs from 10000 to 11999.
  EXPECT_EQ(2001u, video.ssrcs.size());

  // Removal has to drop both the payload type rule and the learnt SSRC 2000; if either stayed, the
  // next packet would still be routed.
  ASSERT_TRUE(demuxer.RemoveSink(&video));
  EXPECT_FALSE(demuxer.OnRtpPacket(Packet(2000, 96)));
  EXPECT_FALSE(demuxer.RemoveSink(&video));
}

}  // namespace
}  // namespace webrtc
