#ifndef MODULES_VIDEO_CODING_PACKET_BUFFER_H_
#define MODULES_VIDEO_CODING_PACKET_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "absl/types/optional.h"
#include "modules/rtp_rtcp/include/rtp_video_header.h"
#include "modules/video_coding/encoded_frame.h"
#include "modules/video_coding/sequence_number_unwrapper.h"
#include "rtc_base/copy_on_write_buffer.h"

namespace webrtc {
namespace video_coding {

// Holds received video packets until they form whole frames. A frame is
// complete when every packet from its first (by the depacketizer's frame
// start, or a change of timestamp after a present packet) to its marker
// packet is there. Frames may complete out of order (a retransmission
// fills an older one); the frame buffer orders them. Bounded: packets more
// than |max_packets| behind the newest are forgotten, and more than
// |max_packets| waiting packets clear the buffer (the caller then asks for
// a key frame). One thread.
class PacketBuffer {
 public:
  struct Packet {
    uint16_t seq_num = 0;
    uint32_t timestamp = 0;
    bool marker = false;
    int payload_type = -1;
    int64_t receive_time_ms = 0;
    // Came as a retransmission of a packet asked for.
    bool retransmitted = false;
    RTPVideoHeader video_header;
    rtc::CopyOnWriteBuffer payload;
  };

  struct InsertResult {
    InsertResult();
    InsertResult(InsertResult&&);
    ~InsertResult();
    std::vector<std::unique_ptr<EncodedFrame>> frames;
    bool buffer_cleared = false;
  };

  explicit PacketBuffer(size_t max_packets);
  ~PacketBuffer();

  InsertResult InsertPacket(const Packet& packet);
  // Forgets every packet up to and including |seq_num|.
  void ClearTo(uint16_t seq_num);
  void Clear();
  // A padding packet (no media) took |seq_num|; returns it unwrapped as
  // the packets' numbers are.
  int64_t PaddingReceived(uint16_t seq_num);

  // Duplicates, packets of frames already handed out, and packets
  // dropped by clearing.
  int discarded_packets() const { return discarded_packets_; }
  // Packets not yet handed out in a frame.
  size_t size() const { return waiting_packets_; }

 private:
  struct Entry {
    Packet packet;
    bool continuous = false;
    // Handed out in a frame; only the header is kept, to spot duplicates
    // and to tell where the next frame starts.
    bool assembled = false;
  };

  bool IsFrameStart(int64_t seq) const;
  bool IsContinuous(int64_t seq) const;
  bool ContinuesPrevious(int64_t seq) const;
  int64_t FrameStartOf(int64_t last) const;
  std::vector<std::unique_ptr<EncodedFrame>> FindFrames(int64_t seq);
  std::unique_ptr<EncodedFrame> AssembleFrame(int64_t first, int64_t last);

  void ForgetOldPackets(int64_t newest);
  void DropContinuityOfHeadlessFrame();

  const size_t max_packets_;
  SequenceNumberUnwrapper unwrapper_;
  absl::optional<int64_t> newest_seq_;
  std::map<int64_t, Entry> packets_;
  size_t waiting_packets_ = 0;
  int discarded_packets_ = 0;
};

}  // namespace video_coding
}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_PACKET_BUFFER_H_
