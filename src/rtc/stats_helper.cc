/*
 * Turns a kit statistics report into per-track figures in the track records, and copies those
 * figures into the structs handed to callers. UpdateTrackStatsFromReport reads the report into
 * JSON texts, joins each record's "track" object with its RTP streams, and parses every pair into
 * a statistics block; the network grade is then worked out from the blocks. Bitrates and frame
 * rates are differences between two reports, so each block keeps the previous counters and the
 * time of its last update. Block access is guarded by the owning record's shared-fields mutex,
 * which is not recursive; no function here holds two of them at once.
 */
#include "src/rtc/stats_helper.h"

#include <json/json.h>
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "rtc_base/logging.h"
#include "rtc_base/numerics/exp_filter.h"
#include "rtc_base/time_utils.h"
#include "src/common/common_helpers.h"
#include "src/common/json_parse.h"
#include "src/common/zv_track_internal.h"

namespace zelvo {
namespace {

constexpr char kClass[] = "zelvo::StatsHelper::";
// Base of the loss filter: the old value keeps a weight of this number raised to the exponent
// passed to Apply. With exponent 10000 that is about 0.37, leaving about 0.63 for the new sample.
constexpr float kLossFilterAlpha = 0.9999f;
// Age in milliseconds that a block must exceed before its loss rate is updated: five seconds for
// audio, two for video.
constexpr int64_t kAudioLossDelayMs = 5000;
constexpr int64_t kVideoLossDelayMs = 2000;

// JSON texts of the report's objects, as the parsers read them.
struct ReportTexts {
  // "track" objects by their "trackIdentifier".
  std::map<std::string, std::string> tracks;
  // RTP stream objects by their "trackId" (the "track" object's id).
  std::map<std::string, std::vector<std::string>> streams;
  // Kept as text, so that UpdateNetworkGrade can tell an absent or non-numeric value from a real
  // 0.
  std::string available_bitrate;
};

// The text of the member named `key` (any case), or empty when the object
// has none or it is undefined.
std::string MemberText(const webrtc::RTCStats& stats, const char* key) {
  for (const webrtc::RTCStatsMemberInterface* member : stats.Members()) {
    if (strcasecmp(member->name(), key) != 0)
      continue;
    // String members come out without quotes, so the result can serve as a map key and match ids
    // read from the JSON by Text().
    return member->is_defined() ? member->ValueToString() : std::string();
  }
  return std::string();
}

// A single pass over the report, before any record is locked. Streams are collected in a vector
// because simulcast gives one track several outbound streams.
ReportTexts ReadReport(const webrtc::RTCStatsReport& report) {
  ReportTexts texts;
  for (const webrtc::RTCStats& stats : report) {
    const std::string type = stats.type();
    if (type == "track") {
      texts.tracks[MemberText(stats, "trackIdentifier")] = stats.ToJson();
    } else if (type == "outbound-rtp" || type == "inbound-rtp") {
      texts.streams[MemberText(stats, "trackId")].push_back(stats.ToJson());
    } else if (type == "candidate-pair") {
      texts.available_bitrate = MemberText(stats, "availableOutgoingBitrate");
    }
  }
  return texts;
}

// Readers of received members: a missing member or one of another type
// reads as 0, false or empty.
uint64_t U64(const Json::Value& json, const char* key) {
  // For a missing key the const operator[] gives a null value, which fails the type tests below.
  // It requires an object, which is why Parse() refuses any other JSON value.
  const Json::Value& value = json[key];
  if (value.isUInt64())
    return value.asUInt64();
  // Takes doubles with a fraction, so 12.7 reads as 12. The upper bound lies just under 2^64,
  // because converting a double outside the target's range is undefined; negative numbers read as
  // 0.
  if (value.isDouble() && value.asDouble() >= 0 && value.asDouble() < 1.8e19)
    return static_cast<uint64_t>(value.asDouble());
  return 0;
}

int64_t I64(const Json::Value& json, const char* key) {
  const Json::Value& value = json[key];
  if (value.isInt64())
    return value.asInt64();
  // The bound lies just under 2^63, for the same reason as in U64().
  if (value.isDouble() && std::abs(value.asDouble()) < 9.2e18)
    return static_cast<int64_t>(value.asDouble());
  return 0;
}

int32_t I32(const Json::Value& json, const char* key) {
  const int64_t value = I64(json, key);
  // Saturates instead of wrapping: 3000000000 reads as 2147483647, not as a negative number.
  return static_cast<int32_t>(std::max<int64_t>(
      std::numeric_limits<int32_t>::min(),
      std::min<int64_t>(value, std::numeric_limits<int32_t>::max())));
}

double Dbl(const Json::Value& json, const char* key) {
  const Json::Value& value = json[key];
  return value.isNumeric() ? value.asDouble() : 0.0;
}

bool Bool(const Json::Value& json, const char* key) {
  const Json::Value& value = json[key];
  return value.isBool() && value.asBool();
}

std::string Text(const Json::Value& json, const char* key) {
  const Json::Value& value = json[key];
  return value.isString() ? value.asString() : std::string();
}

bool Parse(const std::string& text, Json::Value* json) {
  // Valid JSON that is not an object, such as a bare number, is refused too, since the readers
  // above look members up by name.
  if (ParseJson(text, json) && json->isObject())
    return true;
  RTC_LOG(LS_WARNING) << kClass << " parse json string failed. json string."
                      << text;
  return false;
}

// Unlike I32(), the floor is 0: this serves rates, where a negative value has no meaning.
int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::max<int64_t>(
      0, std::min<int64_t>(value, std::numeric_limits<int32_t>::max())));
}

// Bits per second from the byte count's growth since the block's last
// update; a count that went back (a new stream) gives 0.
int32_t Bitrate(uint64_t bytes, uint64_t previous, int64_t interval_ms) {
  if (interval_ms <= 0 || bytes < previous)
    return 0;
  // The factor 8000 is 8 bits times 1000 ms per second: 250000 bytes in 2000 ms give 1000000 bits
  // per second. The test before the multiplication keeps it from overflowing 64 bits, and the
  // result is capped before it is narrowed.
  const uint64_t delta = bytes - previous;
  if (delta > std::numeric_limits<uint64_t>::max() / 8000)
    return std::numeric_limits<int32_t>::max();
  return Clamp32(static_cast<int64_t>(
      std::min<uint64_t>(delta * 8000 / static_cast<uint64_t>(interval_ms),
                         std::numeric_limits<int32_t>::max())));
}

int32_t FrameRate(int64_t frames, int64_t previous, int64_t interval_ms) {
  if (interval_ms <= 0 || frames < previous)
    return 0;
  // Multiplies before dividing to keep precision: 45 frames in 2000 ms give 45000 / 2000 = 22,
  // where dividing first would give 0.
  return Clamp32((frames - previous) * 1000 / interval_ms);
}

// The smoothed loss in percent; unchanged during the block's first `delay`.
void SmoothLoss(ZVTrackStatistics* block,
                const Json::Value& rtp,
                int64_t now,
                int64_t delay_ms,
                int32_t* loss) {
  // The block's age serves both as the warm-up test and as the filter's exponent, so the weight of
  // the old value shrinks as the block ages.
  const int64_t age = now - block->created_at_ms;
  if (age <= delay_ms)
    return;
  const float sample = static_cast<float>(Dbl(rtp, "fractionLost"));
  // The filter takes its first sample unchanged and blends later ones. The loss is a fraction,
  // scaled to whole percent and truncated: 0.056 is stored as 5.
  const float filtered =
      block->smoothing->Apply(static_cast<float>(age), sample);
  *loss = static_cast<int32_t>(filtered * 100);
}

// The filter carries the loss history of one stream, so each block has its own, made at first use.
// SmoothLoss() uses it without a check, so this has to run first.
void EnsureFilter(ZVTrackStatistics* block) {
  if (!block->smoothing)
    block->smoothing = std::make_shared<rtc::ExpFilter>(kLossFilterAlpha);
}

// A missing or negative round-trip time becomes 0, which keeps it distinct from the -1 that
// ResetBlock() stores.
int64_t NonNegativeRtt(const Json::Value& rtp) {
  const int64_t rtt = I64(rtp, "googRtt");
  return rtt >= 0 ? rtt : 0;
}

void ParseAudioStats(ZVTrackStatistics* block,
                     const std::string& track_text,
                     const std::string& rtp_text) {
  Json::Value track;
  Json::Value rtp;
  // Both texts are parsed before anything is written. If either fails, the block keeps its figures
  // and its update time, and the next interval reaches back to the last good report.
  if (!Parse(track_text, &track) || !Parse(rtp_text, &rtp))
    return;
  EnsureFilter(block);
  const int64_t now = rtc::TimeMillis();
  const int64_t interval = now - block->updated_at_ms;
  block->audio.volume = Dbl(track, "audioLevel");
  // The "track" object tells the direction, and only that direction's byte, packet and loss fields
  // are written.
  if (Bool(track, "remoteSource")) {
    const uint64_t bytes = U64(rtp, "bytesReceived");
    // The rate has to be taken before the stored count is replaced on the next line; the other way
    // round, the growth would be 0.
    block->bitrate_bps = Bitrate(bytes, block->bytes_received, interval);
    block->bytes_received = bytes;
    block->audio.total_samples_received = U64(track, "totalSamplesReceived");
    block->audio.samples_concealed = U64(track, "concealedSamples");
    block->packets_received = U64(rtp, "packetsReceived");
    block->audio.jitter_buffer_delay_s = Dbl(track, "jitterBufferDelay");
    block->audio.jitter_buffer_emitted = U64(track, "jitterBufferEmittedCount");
    SmoothLoss(block, rtp, now, kAudioLossDelayMs, &block->receive_loss_rate);
  } else {
    const uint64_t bytes = U64(rtp, "bytesSent");
    block->bitrate_bps = Bitrate(bytes, block->bytes_sent, interval);
    block->bytes_sent = bytes;
    block->packets_sent = U64(rtp, "packetsSent");
    block->audio.red_count = U64(track, "audioRedundantCount");
    block->rtt_ms = NonNegativeRtt(rtp);
    SmoothLoss(block, rtp, now, kAudioLossDelayMs, &block->send_loss_rate);
  }
  // Written last, because the interval for the bitrate is measured from the previous value.
  block->updated_at_ms = now;
}

// Leaves updated_at_ms alone: ParseVideoStats() still adds the fields of the "track" object and
// sets the time afterwards. The sending counterpart sets it itself, as its caller returns right
// after it.
void ParseVideoReceiveRtpStats(ZVTrackStatistics* block,
                               const Json::Value& rtp,
                               int64_t now) {
  block->nack_count = U64(rtp, "nackCount");
  block->fir_count = U64(rtp, "firCount");
  block->pli_count = U64(rtp, "pliCount");
  const uint64_t bytes = U64(rtp, "bytesReceived");
  block->bitrate_bps =
      Bitrate(bytes, block->bytes_received, now - block->updated_at_ms);
  block->bytes_received = bytes;
  block->packets_received = U64(rtp, "packetsReceived");
  block->video.fec_packets_received = U64(rtp, "fecPacketsReceived");
  block->video.frames_decoded = U64(rtp, "framesDecoded");
  block->video.decode_cost_ms = I32(rtp, "decodeCostTime");
  block->codec_name = Text(rtp, "decoderName");
  SmoothLoss(block, rtp, now, kVideoLossDelayMs, &block->receive_loss_rate);
}

void ParseVideoSendRtpStats(ZVTrackStatistics* block,
                            const Json::Value& rtp,
                            int64_t now) {
  block->nack_count = U64(rtp, "nackCount");
  block->fir_count = U64(rtp, "firCount");
  block->pli_count = U64(rtp, "pliCount");
  // When sending, the size comes from the RTP stream rather than the "track" object, because each
  // simulcast layer is a stream with its own size.
  block->video.width = I32(rtp, "frameWidth");
  block->video.height = I32(rtp, "frameHeight");
  const int64_t interval = now - block->updated_at_ms;
  const uint64_t bytes = U64(rtp, "bytesSent");
  block->bitrate_bps = Bitrate(bytes, block->bytes_sent, interval);
  block->bytes_sent = bytes;
  const int32_t frames = I32(rtp, "framesSent");
  // The previous frame count is read here and replaced on the next line, the same order as for the
  // byte count.
  block->video.frame_rate =
      FrameRate(frames, block->video.previous_frames_sent, interval);
  block->video.previous_frames_sent = frames;
  block->packets_sent = U64(rtp, "packetsSent");
  block->video.fec_packets_sent = U64(rtp, "fecPacketsSent");
  block->video.frames_encoded = U64(rtp, "framesEncoded");
  block->video.encode_avg_ms = I32(rtp, "encodeAvgTime");
  block->video.qp_sum = U64(rtp, "qpSum");
  block->codec_name = Text(rtp, "encoderName");
  block->video.input_frame_rate = I32(rtp, "inputFramesPerSecond");
  block->video.capture_dropped_frames = I32(rtp, "dropFramesByCapture");
  block->video.encoder_dropped_frames = I32(rtp, "dropFramesByEncoder");
  block->video.rate_limiter_dropped_frames =
      I32(rtp, "dropFramesByRateLimiter");
  block->rtt_ms = NonNegativeRtt(rtp);
  SmoothLoss(block, rtp, now, kVideoLossDelayMs, &block->send_loss_rate);
  block->updated_at_ms = now;
}

// The block an RTP stream of `info` belongs to: by its SSRC among the
// sender's encodings (the last is the own block), or null.
ZVTrackStatistics* BlockOf(ZVTrackInfo* info, uint32_t ssrc) {
  const std::vector<uint32_t>& ssrcs = info->ssrcs;
  // With at most one known SSRC there are no layers to tell apart, so the stream goes to the
  // track's own block without comparing SSRCs. This also covers a record whose SSRCs have not been
  // stored yet.
  if (ssrcs.size() <= 1)
    return &info->stats;
  auto it = std::find(ssrcs.begin(), ssrcs.end(), ssrc);
  if (it == ssrcs.end())
    return nullptr;
  // With SSRCs 11, 22 and 33 and two layer blocks, 11 goes to layer_stats[0], 22 to layer_stats[1]
  // and 33, the last, to the own block. An SSRC of 44 was already turned away as unknown.
  const size_t index = static_cast<size_t>(it - ssrcs.begin());
  if (index == ssrcs.size() - 1)
    return &info->stats;
  // Fewer layer blocks than layers is possible: with four SSRCs and two blocks, index 2 gives null
  // and the caller skips that stream.
  return index < info->layer_stats.size() ? &info->layer_stats[index] : nullptr;
}

void ParseVideoStats(ZVTrackInfo* info,
                     const std::string& track_text,
                     const std::string& rtp_text) {
  Json::Value track;
  Json::Value rtp;
  if (!Parse(track_text, &track) || !Parse(rtp_text, &rtp))
    return;
  // Read through I64 because an SSRC uses all 32 bits; I32() would cut values above 2147483647 and
  // the lookup would miss them.
  ZVTrackStatistics* block =
      BlockOf(info, static_cast<uint32_t>(I64(rtp, "ssrc")));
  if (!block)
    return;
  EnsureFilter(block);
  const int64_t now = rtc::TimeMillis();
  if (!Bool(track, "remoteSource")) {
    ParseVideoSendRtpStats(block, rtp, now);
    return;
  }
  const int64_t interval = now - block->updated_at_ms;
  ParseVideoReceiveRtpStats(block, rtp, now);
  block->video.width = I32(track, "frameWidth");
  block->video.height = I32(track, "frameHeight");
  // When receiving, frame size and frame count come from the "track" object, while bytes, packets
  // and loss came from the RTP stream.
  const int32_t frames = I32(track, "framesReceived");
  block->video.frame_rate =
      FrameRate(frames, block->video.previous_frames_received, interval);
  block->video.previous_frames_received = frames;
  // Seconds in the report, milliseconds in the block.
  block->video.total_frame_duration_ms = static_cast<uint64_t>(
      std::max(0.0, Dbl(track, "totalFramesDuration")) * 1000);
  block->video.total_freezes_duration_ms = static_cast<uint64_t>(
      std::max(0.0, Dbl(track, "totalFreezesDuration")) * 1000);
  block->video.jitter_buffer_delay_s = Dbl(track, "jitterBufferDelay");
  block->video.jitter_buffer_emitted = U64(track, "jitterBufferEmittedCount");
  block->updated_at_ms = now;
}

void ParseStatsAndUpdateReport(ZVTrackInfo* info,
                               const std::string& track_text,
                               const ReportTexts& texts) {
  Json::Value track;
  if (!Parse(track_text, &track))
    return;
  // The join between the two kinds of object: the "id" of the "track" object is the "trackId" of
  // its RTP streams. Without a matching stream the record's blocks keep their earlier figures.
  auto streams = texts.streams.find(Text(track, "id"));
  if (streams == texts.streams.end())
    return;
  const bool video = IsVideoKind(info->kind);
  // Each video stream finds its own block by SSRC, whereas every audio stream is written to the
  // track's one block.
  for (const std::string& rtp : streams->second) {
    if (video)
      ParseVideoStats(info, track_text, rtp);
    else
      ParseAudioStats(&info->stats, track_text, rtp);
  }
}

// Clears only the live readings. Byte and frame counters, loss rates and the update time stay, so
// rates after a reset are still measured against the last counters seen.
void ResetBlock(ZVTrackStatistics* block, bool video) {
  block->uplink_grade = kNetworkGradeInvalid;
  block->downlink_grade = kNetworkGradeInvalid;
  block->available_outgoing_bitrate = 0;
  block->bitrate_bps = 0;
  block->rtt_ms = -1;
  if (video)
    block->video.frame_rate = 0;
}

template <typename Fn>
void ForEachTrack(const std::list<ZVTrackInternal*>& tracks, Fn fn) {
  for (const ZVTrackInternal* track : tracks) {
    if (!track)
      continue;
    // The function runs with the track's mutex held, so it must not lock that track again. Null
    // entries in the caller's list are skipped.
    std::lock_guard<std::mutex> lock(track->shared_fields_mutex());
    fn(*track->GetTrackInfo());
  }
}

int32_t Rtt32(int64_t rtt) {
  // Keeps negative values, unlike Clamp32(), so the -1 of a reset block reaches the caller.
  return static_cast<int32_t>(std::max<int64_t>(
      std::numeric_limits<int32_t>::min(),
      std::min<int64_t>(rtt, std::numeric_limits<int32_t>::max())));
}

}  // namespace

// Works in three steps: parse the report into the blocks, grade the network, then reset the blocks
// if the connection is down. The reset comes last so that a lost connection ends with invalid
// grades instead of the ones just computed.
void UpdateTrackStatsFromReport(
    int network_type,
    const IUserTrackRecordCallback::RecordMap& records,
    const rtc::scoped_refptr<const webrtc::RTCStatsReport>& report,
    bool connected) {
  if (!report)
    return;
  const ReportTexts texts = ReadReport(*report);
  bool local = false;
  for (const auto& entry : records) {
    const std::shared_ptr<ZVTrackInternal>& record = entry.second;
    if (!record)
      continue;
    std::lock_guard<std::mutex> lock(record->shared_fields_mutex());
    ZVTrackInfo* info = record->GetTrackInfo();
    // Layer blocks are made once, as soon as two or more SSRCs are known. BlockOf() finds them by
    // position, so low before medium has to match the order of the sender's encodings; the last
    // encoding uses the track's own block. With exactly two SSRCs only the low block receives
    // figures.
    if (info->ssrcs.size() >= 2 && info->layer_stats.empty()) {
      info->layer_stats.emplace_back(kProfileLow);
      info->layer_stats.emplace_back(kProfileMedium);
    }
    local = local || info->side == kLocalRecords;
    // The kit knows a local track by its local id and a remote one by its track id, so the key
    // into the report depends on the record's side.
    const std::string& key =
        info->side == kLocalRecords ? info->local_id : info->track_id;
    auto track = texts.tracks.find(key);
    ParseStatsAndUpdateReport(
        info, track == texts.tracks.end() ? std::string() : track->second,
        texts);
  }
  // Called after the loop because it locks every record itself. It needs a local record, as
  // round-trip time and send loss are measured only on sending tracks.
  if (local)
    UpdateNetworkGrade(records, texts.available_bitrate, network_type);
  if (connected)
    return;
  for (const auto& entry : records) {
    if (!entry.second)
      continue;
    std::lock_guard<std::mutex> lock(entry.second->shared_fields_mutex());
    ZVTrackInfo* info = entry.second->GetTrackInfo();
    const bool video = IsVideoKind(info->kind);
    ResetBlock(&info->stats, video);
    for (ZVTrackStatistics& layer : info->layer_stats)
      ResetBlock(&layer, video);
  }
}

// Gives all records one common grade, set by the worst round-trip time and the worst send loss
// among them. All records have to be read before any can be graded, hence the two loops.
void UpdateNetworkGrade(const IUserTrackRecordCallback::RecordMap& records,
                        const std::string& available_bitrate,
                        int network_type) {
  if (records.empty())
    return;
  int64_t max_rtt = 0;
  int32_t max_loss = 0;
  for (const auto& entry : records) {
    if (!entry.second)
      continue;
    std::lock_guard<std::mutex> lock(entry.second->shared_fields_mutex());
    const ZVTrackStatistics& stats = entry.second->GetTrackInfo()->stats;
    // Only the track's own block counts, not its layers. Starting from 0 makes the -1 of a reset
    // block drop out.
    max_rtt = std::max(max_rtt, stats.rtt_ms);
    max_loss = std::max(max_loss, stats.send_loss_rate);
  }
  int grade = kNetworkGradeExcellent;
  // Either figure alone can lower the grade, and the limits are exclusive: 40 ms with 1 percent is
  // still excellent, while 85 ms with 2 percent is fair because 85 exceeds 80.
  if (max_rtt > 100 || max_loss > 9)
    grade = kNetworkGradePoor;
  else if (max_rtt > 80 || max_loss > 5)
    grade = kNetworkGradeFair;
  else if (max_rtt > 40 || max_loss > 1)
    grade = kNetworkGradeGood;
  // Type 0 overrides whatever the measurements gave.
  if (network_type == 0)
    grade = kNetworkGradePoor;

  // Without a numeric bitrate in the report, the blocks keep the value they had instead of
  // dropping to 0.
  bool has_bitrate = false;
  double bitrate = 0;
  if (!available_bitrate.empty()) {
    Json::Value value;
    has_bitrate = ParseJson(available_bitrate, &value) && value.isNumeric();
    if (has_bitrate)
      bitrate = value.asDouble();
  }
  // The same grade is stored for both directions, and the layer blocks receive it as well.
  auto apply = [&](ZVTrackStatistics* block) {
    block->uplink_grade = grade;
    block->downlink_grade = grade;
    if (has_bitrate)
      block->available_outgoing_bitrate = bitrate;
  };
  for (const auto& entry : records) {
    if (!entry.second)
      continue;
    std::lock_guard<std::mutex> lock(entry.second->shared_fields_mutex());
    ZVTrackInfo* info = entry.second->GetTrackInfo();
    apply(&info->stats);
    for (ZVTrackStatistics& layer : info->layer_stats)
      apply(&layer);
  }
}

void FillLocalAudioTrackStats(
    const std::list<ZVTrackInternal*>& tracks,
    std::map<std::string, ZVLocalAudioTrackStats>& stats) {
  ForEachTrack(tracks, [&](const ZVTrackInfo& info) {
    // Updates the caller's entry in place, creating it when missing. Entries of tracks outside the
    // list are left as they are.
    ZVLocalAudioTrackStats& entry = stats[info.track_id];
    entry.uplink_bitrate_bps = info.stats.bitrate_bps;
    entry.uplink_rtt_ms = Rtt32(info.stats.rtt_ms);
    entry.uplink_lost_rate_percent = info.stats.send_loss_rate;
  });
}

void FillLocalVideoTrackStats(
    const std::list<ZVTrackInternal*>& tracks,
    std::map<std::string, std::list<ZVLocalVideoTrackStats>>& stats) {
  ForEachTrack(tracks, [&](const ZVTrackInfo& info) {
    auto entry_of = [](const ZVTrackStatistics& block) {
      ZVLocalVideoTrackStats entry;
      entry.profile = static_cast<ZVTrackProfile>(block.video_profile);
      entry.uplink_framerate = block.video.frame_rate;
      entry.uplink_bitrate_bps = block.bitrate_bps;
      entry.uplink_rtt_ms = Rtt32(block.rtt_ms);
      entry.uplink_lost_rate_percent = block.send_loss_rate;
      return entry;
    };
    std::list<ZVLocalVideoTrackStats>& list = stats[info.track_id];
    // Cleared first so that calling again with the same map replaces the track's list rather than
    // appending to it.
    list.clear();
    ZVLocalVideoTrackStats own = entry_of(info.stats);
    // The own block belongs to the last encoding and is reported as high whatever profile it
    // stores. The list therefore starts with high, followed by the layer blocks in their order,
    // low and then medium.
    own.profile = kProfileHigh;
    list.push_back(own);
    for (const ZVTrackStatistics& layer : info.layer_stats)
      list.push_back(entry_of(layer));
  });
}

void FillRemoteAudioTrackStats(
    const std::list<ZVTrackInternal*>& tracks,
    std::map<std::string, ZVRemoteAudioTrackStats>& stats) {
  ForEachTrack(tracks, [&](const ZVTrackInfo& info) {
    ZVRemoteAudioTrackStats entry;
    entry.downlink_bitrate_bps = info.stats.bitrate_bps;
    entry.downlink_lost_rate_percent = info.stats.receive_loss_rate;
    // Replaces the whole entry, so nothing from an earlier call remains in it.
    stats[info.track_id] = entry;
  });
}

void FillRemoteVideoTrackStats(
    const std::list<ZVTrackInternal*>& tracks,
    std::map<std::string, ZVRemoteVideoTrackStats>& stats) {
  ForEachTrack(tracks, [&](const ZVTrackInfo& info) {
    ZVRemoteVideoTrackStats entry;
    entry.profile = static_cast<ZVTrackProfile>(info.stats.video_profile);
    entry.downlink_framerate = info.stats.video.frame_rate;
    entry.downlink_bitrate_bps = info.stats.bitrate_bps;
    entry.downlink_lost_rate_percent = info.stats.receive_loss_rate;
    stats[info.track_id] = entry;
  });
}

void FillUserNetworkQuality(const std::list<ZVTrackInternal*>& tracks,
                            std::map<std::string, ZVNetworkQuality>& quality) {
  ForEachTrack(tracks, [&](const ZVTrackInfo& info) {
    ZVNetworkQuality entry;
    entry.uplink_grade = info.stats.uplink_grade;
    entry.downlink_grade = info.stats.downlink_grade;
    // Keyed by user, not by track: when a user has several tracks in the list, the grades of the
    // last one stand.
    quality[info.user_id] = entry;
  });
}

ZVNetworkQuality GetTrackNetworkQuality(const ZVTrackInternal* track) {
  ZVNetworkQuality quality;
  // A null track gives the default-constructed quality.
  if (!track)
    return quality;
  // Both grades are read under one lock, so they come from the same update.
  std::lock_guard<std::mutex> lock(track->shared_fields_mutex());
  quality.uplink_grade = track->GetTrackInfo()->stats.uplink_grade;
  quality.downlink_grade = track->GetTrackInfo()->stats.downlink_grade;
  return quality;
}

}  // namespace zelvo
