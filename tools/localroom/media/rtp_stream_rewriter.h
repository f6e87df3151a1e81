#ifndef TOOLS_LOCALROOM_MEDIA_RTP_STREAM_REWRITER_H_
#define TOOLS_LOCALROOM_MEDIA_RTP_STREAM_REWRITER_H_

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <map>
#include <mutex>
#include <vector>

namespace zelvo {
namespace localroom {

// The SSRCs of one simulcast layer of a published track (or of the one
// stream of a track without layers): its media, the RTX stream that
// retransmits it, and the RS-FEC stream that protects it (0 when absent).
struct StreamSsrcs {
  uint32_t media = 0;
  uint32_t rtx = 0;
  uint32_t fec = 0;
  bool operator==(const StreamSsrcs& other) const {
    return media == other.media && rtx == other.rtx && fec == other.fec;
  }
};

// What the forwarder knows of one RTP packet it is about to send on.
struct ForwardedPacket {
  enum class Role { kMedia, kRtx, kFec };
  int layer = 0;
  Role role = Role::kMedia;
  // The packet begins a key frame (media role only).
  bool key_frame_start = false;
  // The whole packet, header first; rewritten in place.
  uint8_t* data = nullptr;
  size_t size = 0;
  size_t header_size = 0;
};

// One published track as one subscriber sees it: a single stream on the
// SSRCs the subscriber was told. A track of several layers sends the layer
// the subscriber selected, switched at a key frame of the new layer, with
// sequence numbers and timestamps rewritten so that they run on without a
// jump; its RTX packets follow, their original sequence numbers rewritten
// alike. RS-FEC of a switched stream cannot be kept consistent (its
// recovery covers the original headers), so a layered track forwards none;
// the kit makes none for layered senders anyway. A single-layer track whose
// output SSRCs are its own passes unchanged, RS-FEC included.
//
// Thread-safe: packets come from the publisher's transport thread,
// feedback from the subscriber's, layer choices from the signalling one.
class RtpStreamRewriter {
 public:
  static constexpr size_t kHistorySize = 2048;

  // `layers` from the lowest to the highest.
  RtpStreamRewriter(std::vector<StreamSsrcs> layers, StreamSsrcs output);

  const StreamSsrcs& output() const { return output_; }
  const std::vector<StreamSsrcs>& layers() const { return layers_; }
  bool passthrough() const { return passthrough_; }

  // The layer the subscriber asks for, clamped to the layers there are.
  void SelectLayer(int layer);
  int selected_layer() const;
  // -1 until the first key frame of the selected layer went out.
  int forwarded_layer() const;
  // A key frame of the selected layer is awaited.
  bool WaitsForKeyFrame() const;
  // The layer a switch went to since the last call, -1 when none; the
  // first layer sent is no switch.
  int TakeSwitch();

  // False drops the packet for this subscriber.
  bool Rewrite(ForwardedPacket* packet, int64_t now_ms);

  // The subscriber's lost sequence numbers, by the source media SSRC they
  // were sent as; numbers the history no longer holds are left out.
  std::map<uint32_t, std::vector<uint16_t>> MapNack(
      const std::vector<uint16_t>& output_sequence_numbers) const;
  // The source SSRC a key-frame request of the subscriber goes to.
  uint32_t KeyFrameSourceSsrc() const;
  // A sender report of `source_ssrc` as the subscriber must see it; false
  // when the report belongs to a stream it is not sent.
  bool MapSenderReport(uint32_t source_ssrc,
                       uint32_t rtp_timestamp,
                       uint32_t* output_ssrc,
                       uint32_t* output_timestamp) const;

 private:
  struct HistoryEntry {
    bool valid = false;
    uint16_t output_sequence_number = 0;
    int layer = 0;
    uint16_t source_sequence_number = 0;
  };

  void SwitchToLocked(int layer,
                      uint16_t sequence_number,
                      uint32_t timestamp,
                      int64_t now_ms);
  bool RewriteMediaLocked(ForwardedPacket* packet, int64_t now_ms);
  bool RewriteRtxLocked(ForwardedPacket* packet);

  const std::vector<StreamSsrcs> layers_;
  const StreamSsrcs output_;
  const bool passthrough_;

  mutable std::mutex mutex_;
  int selected_ = 0;
  int forwarded_ = -1;
  bool started_ = false;
  uint16_t sequence_offset_ = 0;
  uint32_t timestamp_offset_ = 0;
  // The first source sequence number of the forwarded layer since the
  // switch: retransmissions of older ones belong to another layer's run.
  uint16_t switch_sequence_number_ = 0;
  uint16_t last_sequence_number_ = 0;
  uint32_t last_timestamp_ = 0;
  int64_t last_timestamp_ms_ = 0;
  uint16_t rtx_sequence_number_ = 0;
  int switched_to_ = -1;
  std::array<HistoryEntry, kHistorySize> history_;
};

// True when an H.264 RTP payload (RFC 6184) holds the start of an IDR
// picture or a sequence parameter set: where a decoder can begin.
bool H264PayloadStartsKeyFrame(const uint8_t* payload, size_t size);

}  // namespace localroom
}  // namespace zelvo

#endif  // TOOLS_LOCALROOM_MEDIA_RTP_STREAM_REWRITER_H_
