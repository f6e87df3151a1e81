#include "modules/audio_coding/audio_jitter_buffer.h"

#include <string.h>

#include <algorithm>

#include "rtc_base/checks.h"
#include "rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr size_t kRedHeaderSize = 4;
// 120 ms of stereo at 48 kHz: the longest Opus packet.
constexpr size_t kMaxDecodedSamples = 48000 * 120 / 1000 * 2;
// A packet that would wait this much longer than packets usually do is
// past a timestamp jump, not behind a loss.
constexpr int kJumpAheadMarginMs = 60;
// Packets arriving behind the playout point for this long are a jump back.
constexpr int kJumpBackConfirmMs = 40;
constexpr size_t kMaxBehindPackets = 50;
// How much of a new wait goes into the usual one.
constexpr int kWaitSmoothing = 8;

}  // namespace

AudioJitterBuffer::AudioJitterBuffer(std::unique_ptr<AudioDecoder> decoder,
                                     const Config& config)
    : decoder_(std::move(decoder)),
      config_(config),
      scratch_(kMaxDecodedSamples) {
  RTC_CHECK(decoder_ != nullptr);
  usual_wait_ = MsToSamples(config_.start_delay_ms);
}

AudioJitterBuffer::~AudioJitterBuffer() = default;

int64_t AudioJitterBuffer::MsToSamples(int ms) const {
  return static_cast<int64_t>(ms) * config_.sample_rate_hz / 1000;
}

AudioJitterBuffer::Stats AudioJitterBuffer::stats() const {
  Stats stats = stats_;
  stats.packets_buffered = packets_.size() + behind_.size();
  return stats;
}

size_t AudioJitterBuffer::channels() const {
  return decoder_->Channels();
}

size_t AudioJitterBuffer::samples_per_block() const {
  return static_cast<size_t>(config_.sample_rate_hz / 100) * channels();
}

int64_t AudioJitterBuffer::Unwrap(uint32_t timestamp) {
  // Relative to the latest packet, not the highest: after a jump back the
  // stream's own timestamps are the reference again.
  if (!last_timestamp_) {
    last_timestamp_ = (int64_t{1} << 33) + timestamp;
    return *last_timestamp_;
  }
  const uint32_t last_low = static_cast<uint32_t>(*last_timestamp_);
  last_timestamp_ =
      *last_timestamp_ + static_cast<int32_t>(timestamp - last_low);
  return *last_timestamp_;
}

bool AudioJitterBuffer::InsertPacket(uint32_t timestamp,
                                     int payload_type,
                                     rtc::ArrayView<const uint8_t> payload) {
  ++stats_.packets_received;
  bool accepted = false;
  if (payload_type == config_.payload_type) {
    accepted = InsertBlock(Unwrap(timestamp), payload, false);
  } else if (payload_type == config_.red_payload_type &&
             config_.red_payload_type >= 0) {
    accepted = SplitRed(timestamp, payload);
  }
  if (!accepted)
    ++stats_.packets_discarded;
  EnforceLimits();
  return accepted;
}

bool AudioJitterBuffer::SplitRed(uint32_t timestamp,
                                 rtc::ArrayView<const uint8_t> payload) {
  struct Block {
    int payload_type;
    uint32_t offset;
    size_t length;
  };
  std::vector<Block> blocks;
  size_t position = 0;
  while (true) {
    if (position >= payload.size())
      return false;
    const uint8_t first = payload[position];
    if ((first & 0x80) == 0) {
      blocks.push_back({first & 0x7F, 0, 0});
      ++position;
      break;
    }
    if (payload.size() - position < kRedHeaderSize || blocks.size() >= 8)
      return false;
    const uint32_t offset_and_length = (payload[position + 1] << 16) |
                                       (payload[position + 2] << 8) |
                                       payload[position + 3];
    blocks.push_back(
        {first & 0x7F, offset_and_length >> 10, offset_and_length & 0x3FF});
    position += kRedHeaderSize;
  }
  size_t redundant_bytes = 0;
  for (size_t i = 0; i + 1 < blocks.size(); ++i)
    redundant_bytes += blocks[i].length;
  if (redundant_bytes > payload.size() - position)
    return false;
  blocks.back().length = payload.size() - position - redundant_bytes;

  const int64_t primary_timestamp = Unwrap(timestamp);
  bool any = false;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& block = blocks[i];
    const rtc::ArrayView<const uint8_t> data =
        payload.subview(position, block.length);
    position += block.length;
    if (block.payload_type != config_.payload_type || data.empty())
      continue;
    const bool redundant = i + 1 < blocks.size();
    any |= InsertBlock(primary_timestamp - block.offset, data, redundant);
  }
  return any;
}

bool AudioJitterBuffer::InsertBlock(int64_t timestamp,
                                    rtc::ArrayView<const uint8_t> payload,
                                    bool redundant) {
  if (payload.empty())
    return false;
  Packet packet;
  packet.payload.assign(payload.begin(), payload.end());
  packet.redundant = redundant;
  packet.duration = decoder_->PacketDuration(payload.data(), payload.size());
  if (packet.duration <= 0)
    packet.duration = last_packet_duration_;
  packet.arrival = playout_clock_;
  if (playing_ && timestamp + packet.duration <= *next_timestamp_) {
    if (redundant)
      return false;  // Its time has been played out.
    KeepBehind(timestamp, std::move(packet));
    return true;
  }
  auto existing = packets_.find(timestamp);
  if (existing != packets_.end()) {
    if (redundant || !existing->second.redundant)
      return false;  // Duplicate.
  }
  packets_[timestamp] = std::move(packet);
  // A primary in time: what arrived behind was only late.
  if (!redundant)
    DiscardBehind();
  return true;
}

void AudioJitterBuffer::KeepBehind(int64_t timestamp, Packet packet) {
  if (!behind_.emplace(timestamp, std::move(packet)).second) {
    ++stats_.packets_discarded;
    return;
  }
  while (behind_.size() > kMaxBehindPackets) {
    behind_.erase(behind_.begin());
    ++stats_.packets_discarded;
  }
}

void AudioJitterBuffer::DiscardBehind() {
  stats_.packets_discarded += static_cast<int64_t>(behind_.size());
  behind_.clear();
}

int64_t AudioJitterBuffer::decoded_per_channel() const {
  return static_cast<int64_t>(decoded_.size() /
                              std::max<size_t>(1, channels()));
}

int AudioJitterBuffer::BufferedMs() const {
  // Durations rather than the timestamp span: a jump ahead is no delay.
  int64_t samples = decoded_per_channel();
  for (const auto& entry : packets_)
    samples += entry.second.duration;
  return static_cast<int>(samples * 1000 / config_.sample_rate_hz);
}

void AudioJitterBuffer::EnforceLimits() {
  while (!packets_.empty() && (packets_.size() > config_.max_packets ||
                               BufferedMs() > config_.max_delay_ms)) {
    // Drop from the front and move playout past it.
    const int64_t dropped = packets_.begin()->first;
    packets_.erase(packets_.begin());
    ++stats_.packets_discarded;
    if (next_timestamp_ && *next_timestamp_ <= dropped)
      next_timestamp_ = packets_.empty() ? dropped : packets_.begin()->first;
  }
}

void AudioJitterBuffer::AppendDecoded(size_t skip, int written) {
  const size_t count = static_cast<size_t>(std::max(written, 0));
  if (skip < count) {
    decoded_.insert(decoded_.end(), scratch_.begin() + skip,
                    scratch_.begin() + count);
  }
}

void AudioJitterBuffer::Conceal(size_t samples_per_channel) {
  const size_t count = samples_per_channel * channels();
  // Opus conceals in steps of 2.5 ms; a gap off that grid takes the head
  // of the next step.
  const size_t step = std::max(1, config_.sample_rate_hz / 400);
  const size_t asked = (samples_per_channel + step - 1) / step * step;
  int written = 0;
  const bool silent = concealed_in_a_row_ * 1000 / config_.sample_rate_hz >=
                      config_.max_concealment_ms;
  if (!silent)
    written = decoder_->DecodePlc(asked, scratch_.data(), scratch_.size());
  if (written < static_cast<int>(count)) {
    std::fill(scratch_.begin(), scratch_.begin() + count, 0);
    stats_.silent_concealed_samples += samples_per_channel;
  }
  decoded_.insert(decoded_.end(), scratch_.begin(), scratch_.begin() + count);
  stats_.concealed_samples += samples_per_channel;
  if (concealed_in_a_row_ == 0)
    ++stats_.concealment_events;
  concealed_in_a_row_ += samples_per_channel;
}

void AudioJitterBuffer::Reanchor(int64_t timestamp) {
  RTC_LOG(LS_INFO) << "AudioJitterBuffer: timestamp jump of "
                   << (timestamp - *next_timestamp_)
                   << " samples, playout follows";
  ++stats_.timestamp_jumps;
  next_timestamp_ = timestamp;
}

void AudioJitterBuffer::DropPlayedPackets() {
  const int64_t next = *next_timestamp_;
  for (auto it = packets_.begin(); it != packets_.end() && it->first <= next;) {
    if (it->first + it->second.duration <= next) {
      ++stats_.packets_discarded;
      it = packets_.erase(it);
    } else {
      ++it;
    }
  }
}

bool AudioJitterBuffer::DecodeCurrent() {
  auto it = packets_.upper_bound(*next_timestamp_);
  if (it == packets_.begin())
    return false;
  --it;
  // Played packets are gone: this one covers the playout point, and when
  // it starts before it (off the grid, or overlapping) its head is cut.
  const int64_t head = *next_timestamp_ - it->first;
  const Packet& packet = it->second;
  if (head == 0 && !packet.redundant) {
    const int64_t wait =
        playout_clock_ + decoded_per_channel() - packet.arrival;
    usual_wait_ += (wait - usual_wait_) / kWaitSmoothing;
  }
  AudioDecoder::SpeechType speech_type;
  const int written =
      decoder_->Decode(packet.payload.data(), packet.payload.size(),
                       scratch_.data(), scratch_.size(), &speech_type);
  if (packet.redundant)
    ++stats_.redundant_blocks_used;
  const int64_t start = it->first;
  packets_.erase(it);
  if (written <= 0) {
    ++stats_.packets_discarded;
    return true;
  }
  const int per_channel = written / static_cast<int>(channels());
  AppendDecoded(static_cast<size_t>(head) * channels(), written);
  if (per_channel > 0)
    last_packet_duration_ = per_channel;
  next_timestamp_ = std::max(*next_timestamp_, start + per_channel);
  concealed_in_a_row_ = 0;
  return true;
}

bool AudioJitterBuffer::IsJumpAhead(const Packet& packet, int64_t gap) const {
  const int64_t wait =
      playout_clock_ + decoded_per_channel() + gap - packet.arrival;
  return wait > usual_wait_ + MsToSamples(kJumpAheadMarginMs);
}

bool AudioJitterBuffer::ReanchorBehind() {
  if (behind_.empty())
    return false;
  int64_t first_arrival = behind_.begin()->second.arrival;
  int64_t last_arrival = first_arrival;
  for (const auto& entry : behind_) {
    first_arrival = std::min(first_arrival, entry.second.arrival);
    last_arrival = std::max(last_arrival, entry.second.arrival);
  }
  // A burst of late packets arrives at once; a stream that jumped back
  // keeps arriving at its pace.
  if (last_arrival - first_arrival < MsToSamples(kJumpBackConfirmMs))
    return false;
  Reanchor(behind_.begin()->first);
  packets_.insert(behind_.begin(), behind_.end());
  behind_.clear();
  return true;
}

bool AudioJitterBuffer::DecodeFec(PacketMap::iterator next) {
  AudioDecoder::SpeechType speech_type;
  const int written = decoder_->DecodeRedundant(
      next->second.payload.data(), next->second.payload.size(), scratch_.data(),
      scratch_.size(), &speech_type);
  if (written <= 0)
    return false;
  ++stats_.fec_blocks_used;
  const int64_t missing = next->first - *next_timestamp_;
  AppendDecoded(0, static_cast<int>(std::min<int64_t>(
                       written, missing * static_cast<int64_t>(channels()))));
  next_timestamp_ = next->first;
  concealed_in_a_row_ = 0;
  return true;
}

void AudioJitterBuffer::FillDecoded() {
  const size_t block = samples_per_block();
  const size_t block_per_channel = block / channels();
  // Every pass decodes, conceals, or consumes a packet.
  while (decoded_.size() < block) {
    DropPlayedPackets();
    if (DecodeCurrent())
      continue;
    auto next = packets_.upper_bound(*next_timestamp_);
    if (next == packets_.end()) {
      if (ReanchorBehind())
        continue;
      Conceal(block_per_channel);
      *next_timestamp_ += block_per_channel;
      continue;
    }
    const int64_t gap = next->first - *next_timestamp_;
    if (IsJumpAhead(next->second, gap)) {
      Reanchor(next->first);
      continue;
    }
    const Packet& packet = next->second;
    if (gap == packet.duration && DecodeFec(next))
      continue;
    // Lost or left out (DTX): conceal exactly up to the next packet, or up
    // to the frame its in-band FEC restores.
    int64_t missing = gap;
    if (gap > packet.duration &&
        decoder_->PacketHasFec(packet.payload.data(), packet.payload.size())) {
      missing = gap - packet.duration;
    }
    const size_t step =
        static_cast<size_t>(std::min<int64_t>(block_per_channel, missing));
    Conceal(step);
    *next_timestamp_ += step;
  }
  // Nothing left at all: rebuffer before playing again.
  if (packets_.empty() && concealed_in_a_row_ * 1000 / config_.sample_rate_hz >=
                              config_.max_concealment_ms) {
    playing_ = false;
    // What was left behind by then is stale: the restart takes what comes.
    DiscardBehind();
  }
}

void AudioJitterBuffer::GetAudio(int16_t* out, bool* muted) {
  const size_t block = samples_per_block();
  const size_t per_channel = block / channels();
  *muted = false;
  // Muted or not, the block's time passes for the packets waiting.
  playout_clock_ += per_channel;
  // A fragment left from before a stall is not worth a block of its own.
  if (!playing_ && decoded_.size() < block)
    decoded_.clear();
  if (!playing_ && decoded_.empty()) {
    if (packets_.empty() || BufferedMs() < config_.start_delay_ms) {
      memset(out, 0, block * sizeof(int16_t));
      *muted = true;
      return;
    }
    playing_ = true;
    next_timestamp_ = packets_.begin()->first;
    concealed_in_a_row_ = 0;
  }
  stats_.current_delay_ms = BufferedMs();
  if (decoded_.size() < block)
    FillDecoded();
  std::copy(decoded_.begin(), decoded_.begin() + block, out);
  decoded_.erase(decoded_.begin(), decoded_.begin() + block);
  stats_.total_samples_received += per_channel;
  stats_.jitter_buffer_delay_seconds +=
      stats_.current_delay_ms / 1000.0 * per_channel;
  stats_.jitter_buffer_emitted_count += per_channel;
}

}  // namespace webrtc
