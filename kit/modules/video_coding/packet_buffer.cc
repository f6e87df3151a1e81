#include "modules/video_coding/packet_buffer.h"

#include <string.h>

#include <algorithm>

#include "api/video/encoded_image.h"

namespace webrtc {
namespace video_coding {

PacketBuffer::InsertResult::InsertResult() = default;
PacketBuffer::InsertResult::InsertResult(InsertResult&&) = default;
PacketBuffer::InsertResult::~InsertResult() = default;

PacketBuffer::PacketBuffer(size_t max_packets) : max_packets_(max_packets) {}
PacketBuffer::~PacketBuffer() = default;

PacketBuffer::InsertResult PacketBuffer::InsertPacket(const Packet& packet) {
  InsertResult result;
  const int64_t seq = unwrapper_.Unwrap(packet.seq_num);
  newest_seq_ = std::max(newest_seq_.value_or(seq), seq);
  ForgetOldPackets(*newest_seq_);
  const bool too_old = seq < *newest_seq_ - static_cast<int64_t>(max_packets_);
  if (too_old || packets_.count(seq)) {
    ++discarded_packets_;
    return result;
  }
  if (waiting_packets_ >= max_packets_) {
    discarded_packets_ += static_cast<int>(waiting_packets_);
    Clear();
    result.buffer_cleared = true;
  }
  packets_[seq].packet = packet;
  ++waiting_packets_;
  result.frames = FindFrames(seq);
  return result;
}

void PacketBuffer::ForgetOldPackets(int64_t newest) {
  const int64_t oldest_kept = newest - static_cast<int64_t>(max_packets_);
  for (auto it = packets_.begin();
       it != packets_.end() && it->first < oldest_kept;) {
    if (!it->second.assembled) {
      --waiting_packets_;
      ++discarded_packets_;
    }
    it = packets_.erase(it);
  }
  DropContinuityOfHeadlessFrame();
}

void PacketBuffer::DropContinuityOfHeadlessFrame() {
  // The packets that were continuous through a forgotten one are no longer:
  // their frame's head is gone, and the walk back from its marker must not
  // look for it. Only that frame's: the frames after it start by their own
  // timestamps, and one of them still being collected must complete.
  auto it = packets_.begin();
  if (it == packets_.end() || IsFrameStart(it->first))
    return;
  const uint32_t headless_timestamp = it->second.packet.timestamp;
  for (int64_t seq = it->first;
       it != packets_.end() && it->first == seq && it->second.continuous &&
       it->second.packet.timestamp == headless_timestamp;
       ++it, ++seq) {
    it->second.continuous = false;
  }
}

bool PacketBuffer::IsFrameStart(int64_t seq) const {
  const Entry& entry = packets_.at(seq);
  auto previous = packets_.find(seq - 1);
  if (previous != packets_.end())
    return previous->second.packet.timestamp != entry.packet.timestamp;
  return entry.packet.video_header.is_first_packet_in_frame;
}

bool PacketBuffer::IsContinuous(int64_t seq) const {
  return IsFrameStart(seq) || ContinuesPrevious(seq);
}

// Whether |seq| continues a frame still being collected. A packet after one
// already handed out, with the same timestamp, belongs to no frame that can
// still complete.
bool PacketBuffer::ContinuesPrevious(int64_t seq) const {
  auto previous = packets_.find(seq - 1);
  return previous != packets_.end() && previous->second.continuous &&
         !previous->second.assembled &&
         previous->second.packet.timestamp == packets_.at(seq).packet.timestamp;
}

// The walk back follows the continuity marks rather than frame starts alone:
// a late packet just before a frame's first one makes that start look like
// the middle of a frame, and the walk must not leave the packets present.
int64_t PacketBuffer::FrameStartOf(int64_t last) const {
  int64_t first = last;
  while (!IsFrameStart(first) && ContinuesPrevious(first))
    --first;
  return first;
}

std::vector<std::unique_ptr<EncodedFrame>> PacketBuffer::FindFrames(
    int64_t seq) {
  std::vector<std::unique_ptr<EncodedFrame>> frames;
  for (auto it = packets_.find(seq); it != packets_.end() && it->first == seq;
       it = packets_.find(++seq)) {
    if (it->second.assembled || !IsContinuous(seq))
      break;
    it->second.continuous = true;
    if (!it->second.packet.marker)
      continue;
    frames.push_back(AssembleFrame(FrameStartOf(seq), seq));
  }
  return frames;
}

std::unique_ptr<EncodedFrame> PacketBuffer::AssembleFrame(int64_t first,
                                                          int64_t last) {
  auto frame = std::make_unique<EncodedFrame>();
  size_t size = 0;
  for (int64_t seq = first; seq <= last; ++seq)
    size += packets_.at(seq).packet.payload.size();
  frame->Allocate(size);
  frame->set_size(size);
  size_t offset = 0;
  bool key = false;
  bool retransmitted = false;
  for (int64_t seq = first; seq <= last; ++seq) {
    const Packet& packet = packets_.at(seq).packet;
    retransmitted = retransmitted || packet.retransmitted;
    if (packet.payload.size() > 0) {
      memcpy(frame->data() + offset, packet.payload.cdata(),
             packet.payload.size());
    }
    offset += packet.payload.size();
    key =
        key || packet.video_header.frame_type == VideoFrameType::kVideoFrameKey;
  }
  const Packet& head = packets_.at(first).packet;
  frame->SetTimestamp(head.timestamp);
  frame->_frameType =
      key ? VideoFrameType::kVideoFrameKey : VideoFrameType::kVideoFrameDelta;
  frame->_encodedWidth = head.video_header.width;
  frame->_encodedHeight = head.video_header.height;
  frame->rotation_ = packets_.at(last).packet.video_header.rotation;
  frame->content_type_ = head.video_header.content_type;
  frame->_completeFrame = true;
  frame->codec_type = head.video_header.codec;
  frame->vp8 = head.video_header.vp8;
  frame->retransmitted = retransmitted;
  frame->payload_type = head.payload_type;
  frame->first_seq_num = first;
  frame->last_seq_num = last;
  frame->num_packets = static_cast<size_t>(last - first + 1);
  frame->first_packet_received_ms = head.receive_time_ms;
  frame->last_packet_received_ms = packets_.at(last).packet.receive_time_ms;
  for (int64_t seq = first; seq <= last; ++seq) {
    Entry& entry = packets_.at(seq);
    entry.assembled = true;
    entry.packet.payload = rtc::CopyOnWriteBuffer();
    --waiting_packets_;
  }
  return frame;
}

void PacketBuffer::ClearTo(uint16_t seq_num) {
  const int64_t seq = unwrapper_.UnwrapWithoutUpdate(seq_num);
  for (auto it = packets_.begin(); it != packets_.end() && it->first <= seq;) {
    if (!it->second.assembled) {
      --waiting_packets_;
      ++discarded_packets_;
    }
    it = packets_.erase(it);
  }
  DropContinuityOfHeadlessFrame();
}

int64_t PacketBuffer::PaddingReceived(uint16_t seq_num) {
  const int64_t seq = unwrapper_.Unwrap(seq_num);
  newest_seq_ = std::max(newest_seq_.value_or(seq), seq);
  return seq;
}

void PacketBuffer::Clear() {
  packets_.clear();
  waiting_packets_ = 0;
}

}  // namespace video_coding
}  // namespace webrtc
