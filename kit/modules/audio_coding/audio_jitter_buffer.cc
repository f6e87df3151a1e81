#include "modules/audio_coding/audio_jitter_buffer.h"

#include <string.h>

#include <algorithm>

#include "rtc_base/checks.h"

namespace webrtc {
namespace {

constexpr size_t kRedHeaderSize = 4;
// 120 ms of stereo at 48 kHz: the longest Opus packet.
constexpr size_t kMaxDecodedSamples = 48000 * 120 / 1000 * 2;

}  // namespace

AudioJitterBuffer::AudioJitterBuffer(std::unique_ptr<AudioDecoder> decoder,
                                     const Config& config)
    : decoder_(std::move(decoder)),
      config_(config),
      scratch_(kMaxDecodedSamples) {
  RTC_CHECK(decoder_ != nullptr);
}

AudioJitterBuffer::~AudioJitterBuffer() = default;

AudioJitterBuffer::Stats AudioJitterBuffer::stats() const {
  Stats stats = stats_;
  stats.packets_buffered = packets_.size();
  return stats;
}

size_t AudioJitterBuffer::channels() const {
  return decoder_->Channels();
}

size_t AudioJitterBuffer::samples_per_block() const {
  return static_cast<size_t>(config_.sample_rate_hz / 100) * channels();
}

int64_t AudioJitterBuffer::Unwrap(uint32_t timestamp) {
  if (!last_timestamp_) {
    last_timestamp_ = (int64_t{1} << 33) + timestamp;
    return *last_timestamp_;
  }
  const uint32_t last_low = static_cast<uint32_t>(*last_timestamp_);
  const int64_t unwrapped =
      *last_timestamp_ + static_cast<int32_t>(timestamp - last_low);
  last_timestamp_ = std::max(*last_timestamp_, unwrapped);
  return unwrapped;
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
  if (next_timestamp_ && timestamp < *next_timestamp_)
    return false;  // Late: its time has been played out.
  auto existing = packets_.find(timestamp);
  if (existing != packets_.end()) {
    if (redundant || !existing->second.redundant)
      return false;  // Duplicate.
  }
  Packet& packet = packets_[timestamp];
  packet.payload.assign(payload.begin(), payload.end());
  packet.redundant = redundant;
  return true;
}

int AudioJitterBuffer::BufferedMs() const {
  const int per_channel =
      static_cast<int>(decoded_.size() / std::max<size_t>(1, channels()));
  int ms = per_channel * 1000 / config_.sample_rate_hz;
  if (!packets_.empty()) {
    const int64_t start =
        next_timestamp_ ? *next_timestamp_ : packets_.begin()->first;
    const int64_t end = packets_.rbegin()->first + last_packet_duration_;
    ms += static_cast<int>(std::max<int64_t>(0, end - start) * 1000 /
                           config_.sample_rate_hz);
  }
  return ms;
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

void AudioJitterBuffer::Conceal(size_t samples_per_channel) {
  const size_t count = samples_per_channel * channels();
  int written = 0;
  const bool silent = concealed_in_a_row_ * 1000 / config_.sample_rate_hz >=
                      config_.max_concealment_ms;
  if (!silent) {
    written = decoder_->DecodePlc(samples_per_channel, scratch_.data(),
                                  scratch_.size());
  }
  if (written <= 0) {
    std::fill(scratch_.begin(), scratch_.begin() + count, 0);
    written = static_cast<int>(count);
    stats_.silent_concealed_samples += samples_per_channel;
  }
  decoded_.insert(decoded_.end(), scratch_.begin(), scratch_.begin() + written);
  stats_.concealed_samples += written / static_cast<int>(channels());
  concealed_in_a_row_ += samples_per_channel;
}

void AudioJitterBuffer::FillDecoded() {
  const size_t block = samples_per_block();
  const size_t block_per_channel = block / channels();
  while (decoded_.size() < block) {
    // Packets whose time has passed can only be skipped.
    for (auto it = packets_.begin();
         it != packets_.end() && it->first < *next_timestamp_;) {
      ++stats_.packets_discarded;
      it = packets_.erase(it);
    }
    auto packet = packets_.find(*next_timestamp_);
    if (packet != packets_.end()) {
      AudioDecoder::SpeechType speech_type;
      const int written = decoder_->Decode(
          packet->second.payload.data(), packet->second.payload.size(),
          scratch_.data(), scratch_.size(), &speech_type);
      if (packet->second.redundant)
        ++stats_.redundant_blocks_used;
      packets_.erase(packet);
      if (written > 0) {
        decoded_.insert(decoded_.end(), scratch_.begin(),
                        scratch_.begin() + written);
        last_packet_duration_ = written / static_cast<int>(channels());
        *next_timestamp_ += last_packet_duration_;
        concealed_in_a_row_ = 0;
        continue;
      }
      ++stats_.packets_discarded;
      Conceal(block_per_channel);
      *next_timestamp_ += block_per_channel;
      continue;
    }
    // Lost: the next packet's in-band FEC may carry it.
    auto next = packets_.upper_bound(*next_timestamp_);
    if (next != packets_.end() &&
        next->first - *next_timestamp_ <= last_packet_duration_) {
      AudioDecoder::SpeechType speech_type;
      const int written = decoder_->DecodeRedundant(
          next->second.payload.data(), next->second.payload.size(),
          scratch_.data(), scratch_.size(), &speech_type);
      if (written > 0) {
        ++stats_.fec_blocks_used;
        const int64_t missing = next->first - *next_timestamp_;
        const size_t keep = std::min<size_t>(
            written, static_cast<size_t>(missing) * channels());
        decoded_.insert(decoded_.end(), scratch_.begin(),
                        scratch_.begin() + keep);
        *next_timestamp_ = next->first;
        continue;
      }
    }
    Conceal(block_per_channel);
    *next_timestamp_ += block_per_channel;
  }
  // Nothing left at all: rebuffer before playing again.
  if (packets_.empty() && concealed_in_a_row_ * 1000 / config_.sample_rate_hz >=
                              config_.max_concealment_ms) {
    playing_ = false;
  }
}

void AudioJitterBuffer::GetAudio(int16_t* out, bool* muted) {
  const size_t block = samples_per_block();
  *muted = false;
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
  const size_t per_channel = block / channels();
  stats_.total_samples_received += per_channel;
  stats_.jitter_buffer_delay_seconds +=
      stats_.current_delay_ms / 1000.0 * per_channel;
  stats_.jitter_buffer_emitted_count += per_channel;
}

}  // namespace webrtc
