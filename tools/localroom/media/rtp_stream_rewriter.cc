/*
 * Turns the packets of several source layers into one continuous stream by adding a sequence
 * number offset and a timestamp offset, both set anew at a layer switch. Media packets drive the
 * state: they trigger the switch, advance the last values sent and fill the history.
 * Retransmissions, NACKs and sender reports are then mapped with what the media packets left
 * behind. Methods ending in Locked expect the caller to hold mutex_, and a passthrough stream
 * skips the rewriting altogether.
 */
#include "tools/localroom/media/rtp_stream_rewriter.h"

#include <algorithm>
#include <utility>

#include "modules/rtp_rtcp/source/byte_io.h"

namespace zelvo {
namespace localroom {

namespace {

using webrtc::ByteReader;
using webrtc::ByteWriter;

constexpr size_t kSequenceNumberOffset = 2;
constexpr size_t kTimestampOffset = 4;
constexpr size_t kSsrcOffset = 8;
constexpr int kVideoClockKhz = 90;

// H.264 NAL unit types (RFC 6184).
constexpr uint8_t kNalIdr = 5;
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalStapA = 24;
constexpr uint8_t kNalFuA = 28;
constexpr uint8_t kNalTypeMask = 0x1f;
constexpr uint8_t kFuStartBit = 0x80;

// The difference is taken modulo 65536 and read as signed, so order survives a wrap: 2 against
// 65535 gives 3 and counts as newer. Equal values are not newer.
bool IsNewer(uint16_t value, uint16_t than) {
  return static_cast<int16_t>(value - than) > 0;
}

bool IsNewerTimestamp(uint32_t value, uint32_t than) {
  return static_cast<int32_t>(value - than) > 0;
}

// Touches only these three fields; the payload type and marker bit in the second byte stay as the
// source sent them.
void WriteHeader(uint8_t* data,
                 uint32_t ssrc,
                 uint16_t sequence_number,
                 uint32_t timestamp) {
  ByteWriter<uint16_t>::WriteBigEndian(data + kSequenceNumberOffset,
                                       sequence_number);
  ByteWriter<uint32_t>::WriteBigEndian(data + kTimestampOffset, timestamp);
  ByteWriter<uint32_t>::WriteBigEndian(data + kSsrcOffset, ssrc);
}

bool IsKeyNal(uint8_t type) {
  return type == kNalIdr || type == kNalSps;
}

}  // namespace

// passthrough_ is computed from the members layers_ and output_, so both must stay declared before
// it in the class.
RtpStreamRewriter::RtpStreamRewriter(std::vector<StreamSsrcs> layers,
                                     StreamSsrcs output)
    : layers_(std::move(layers)),
      output_(output),
      passthrough_(layers_.size() == 1 && layers_[0] == output) {
  // Starts on the highest layer: with three layers, 2.
  selected_ = layers_.empty() ? 0 : static_cast<int>(layers_.size()) - 1;
}

void RtpStreamRewriter::SelectLayer(int layer) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int highest =
      layers_.empty() ? 0 : static_cast<int>(layers_.size()) - 1;
  // Only records the wish, clamped: with three layers, 7 becomes 2 and -1 becomes 0. The stream
  // itself changes in RewriteMediaLocked, once a key frame of that layer arrives.
  selected_ = std::max(0, std::min(layer, highest));
}

int RtpStreamRewriter::selected_layer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return selected_;
}

int RtpStreamRewriter::forwarded_layer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Passthrough never updates forwarded_, which stays -1, so its single layer is reported here.
  return passthrough_ ? 0 : forwarded_;
}

bool RtpStreamRewriter::WaitsForKeyFrame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !passthrough_ && forwarded_ != selected_;
}

int RtpStreamRewriter::TakeSwitch() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Reading and resetting under one lock reports a switch once. If two switches happen between
  // calls, only the later one is seen.
  const int layer = switched_to_;
  switched_to_ = -1;
  return layer;
}

bool RtpStreamRewriter::Rewrite(ForwardedPacket* packet, int64_t now_ms) {
  // passthrough_ is const, so it can be read before taking the mutex.
  if (passthrough_)
    return true;
  std::lock_guard<std::mutex> lock(mutex_);
  switch (packet->role) {
    case ForwardedPacket::Role::kMedia:
      return RewriteMediaLocked(packet, now_ms);
    case ForwardedPacket::Role::kRtx:
      return RewriteRtxLocked(packet);
    case ForwardedPacket::Role::kFec:
      return false;
  }
  return false;
}

void RtpStreamRewriter::SwitchToLocked(int layer,
                                       uint16_t sequence_number,
                                       uint32_t timestamp,
                                       int64_t now_ms) {
  // The first layer sent keeps both offsets at zero, so its numbers go out unchanged and no switch
  // is recorded.
  if (started_) {
    // The new layer's first frame follows the last one sent by the time
    // that passed, so that the subscriber's clock runs on.
    const int64_t elapsed_ms =
        std::max<int64_t>(1, now_ms - last_timestamp_ms_);
    // Makes this packet come out as last_sequence_number_ + 1. With 500 sent last and 9000
    // arriving, the offset is 57037 modulo 65536, and 9000 + 57037 wraps to 501.
    sequence_offset_ =
        static_cast<uint16_t>(last_sequence_number_ + 1 - sequence_number);
    // 40 ms since the last new timestamp moves the output on by 3600 ticks. The minimum of 1 ms
    // above keeps the timestamp rising even when both frames fall in the same millisecond.
    timestamp_offset_ = static_cast<uint32_t>(
        last_timestamp_ + static_cast<uint32_t>(elapsed_ms * kVideoClockKhz) -
        timestamp);
    switched_to_ = layer;
  }
  started_ = true;
  forwarded_ = layer;
  switch_sequence_number_ = sequence_number;
}

bool RtpStreamRewriter::RewriteMediaLocked(ForwardedPacket* packet,
                                           int64_t now_ms) {
  uint8_t* data = packet->data;
  const uint16_t sequence_number =
      ByteReader<uint16_t>::ReadBigEndian(data + kSequenceNumberOffset);
  const uint32_t timestamp =
      ByteReader<uint32_t>::ReadBigEndian(data + kTimestampOffset);
  // Until the selected layer starts a key frame, the old layer keeps flowing, so the subscriber's
  // picture does not stop while it waits.
  if (packet->layer == selected_ && packet->layer != forwarded_ &&
      packet->key_frame_start) {
    SwitchToLocked(packet->layer, sequence_number, timestamp, now_ms);
  }
  if (packet->layer != forwarded_)
    return false;
  const uint16_t output_sequence_number =
      static_cast<uint16_t>(sequence_number + sequence_offset_);
  const uint32_t output_timestamp = timestamp + timestamp_offset_;
  if (IsNewer(output_sequence_number, last_sequence_number_) ||
      output_sequence_number == static_cast<uint16_t>(last_sequence_number_)) {
    last_sequence_number_ = output_sequence_number;
  }
  // last_timestamp_ms_ of zero means nothing was recorded yet, so the first timestamp is taken
  // whatever its value; one above 2^31 would otherwise compare as older than 0. Packets of one
  // frame share a timestamp, so the time kept is that of the frame's first packet.
  if (IsNewerTimestamp(output_timestamp, last_timestamp_) ||
      last_timestamp_ms_ == 0) {
    last_timestamp_ = output_timestamp;
    last_timestamp_ms_ = now_ms;
  }
  // A packet overwrites the one sent 2048 numbers earlier. As 65536 is a multiple of 2048, slots
  // keep their order across the wrap.
  HistoryEntry& entry = history_[output_sequence_number % kHistorySize];
  entry.valid = true;
  entry.output_sequence_number = output_sequence_number;
  entry.layer = packet->layer;
  entry.source_sequence_number = sequence_number;
  WriteHeader(data, output_.media, output_sequence_number, output_timestamp);
  return true;
}

bool RtpStreamRewriter::RewriteRtxLocked(ForwardedPacket* packet) {
  // An RTX payload opens with the two-byte original sequence number, so a shorter packet has
  // nothing to map.
  if (packet->layer != forwarded_ || output_.rtx == 0 ||
      packet->size < packet->header_size + 2) {
    return false;
  }
  uint8_t* data = packet->data;
  uint8_t* original = data + packet->header_size;
  const uint16_t original_sequence_number =
      ByteReader<uint16_t>::ReadBigEndian(original);
  // A retransmission of a packet from before the switch was never part of
  // this subscriber's stream.
  if (static_cast<int16_t>(original_sequence_number - switch_sequence_number_) <
      0) {
    return false;
  }
  ByteWriter<uint16_t>::WriteBigEndian(
      original,
      static_cast<uint16_t>(original_sequence_number + sequence_offset_));
  const uint32_t timestamp =
      ByteReader<uint32_t>::ReadBigEndian(data + kTimestampOffset);
  // RTX packets get a counter of their own that runs on across switches. It advances only for
  // packets passed on, so dropped ones leave no gap.
  WriteHeader(data, output_.rtx, rtx_sequence_number_++,
              timestamp + timestamp_offset_);
  return true;
}

std::map<uint32_t, std::vector<uint16_t>> RtpStreamRewriter::MapNack(
    const std::vector<uint16_t>& output_sequence_numbers) const {
  std::map<uint32_t, std::vector<uint16_t>> by_source;
  if (passthrough_) {
    if (!layers_.empty())
      by_source[layers_[0].media] = output_sequence_numbers;
    return by_source;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (uint16_t sequence_number : output_sequence_numbers) {
    const HistoryEntry& entry = history_[sequence_number % kHistorySize];
    // Numbers 2048 apart share a slot: once 7048 went out, a request for 5000 finds 7048 there and
    // is skipped instead of fetching the wrong packet.
    if (!entry.valid || entry.output_sequence_number != sequence_number)
      continue;
    // The layer comes from the entry, not from forwarded_, so one request spanning a switch can
    // yield numbers for two sources.
    by_source[layers_[entry.layer].media].push_back(
        entry.source_sequence_number);
  }
  return by_source;
}

uint32_t RtpStreamRewriter::KeyFrameSourceSsrc() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (layers_.empty())
    return 0;
  // Asks the selected layer, not the forwarded one, since only a key frame of the selected layer
  // completes a pending switch.
  return layers_[passthrough_ ? 0 : selected_].media;
}

bool RtpStreamRewriter::MapSenderReport(uint32_t source_ssrc,
                                        uint32_t rtp_timestamp,
                                        uint32_t* output_ssrc,
                                        uint32_t* output_timestamp) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (passthrough_) {
    *output_ssrc = source_ssrc;
    *output_timestamp = rtp_timestamp;
    return source_ssrc == layers_[0].media || source_ssrc == layers_[0].rtx;
  }
  // The test for -1 must come first, as forwarded_ is then used as an index.
  if (forwarded_ < 0 || layers_[forwarded_].media != source_ssrc)
    return false;
  *output_ssrc = output_.media;
  *output_timestamp = rtp_timestamp + timestamp_offset_;
  return true;
}

bool H264PayloadStartsKeyFrame(const uint8_t* payload, size_t size) {
  if (size < 1)
    return false;
  const uint8_t type = payload[0] & kNalTypeMask;
  if (type == kNalFuA) {
    // In an FU-A fragment the low five bits of the second byte hold the real NAL type. The start
    // bit is set only on the first fragment, so later fragments of the same IDR picture give
    // false.
    return size >= 2 && (payload[1] & kFuStartBit) &&
           IsKeyNal(payload[1] & kNalTypeMask);
  }
  if (type != kNalStapA)
    return IsKeyNal(type);
  // STAP-A: 16-bit sizes, each followed by its NAL unit.
  size_t at = 1;
  // Requires at least one byte beyond the two-byte size, so the NAL header read below stays inside
  // the payload.
  while (at + 2 < size) {
    const size_t length = ByteReader<uint16_t>::ReadBigEndian(payload + at);
    at += 2;
    if (length == 0 || at + length > size)
      return false;
    if (IsKeyNal(payload[at] & kNalTypeMask))
      return true;
    at += length;
  }
  return false;
}

}  // namespace localroom
}  // namespace zelvo
