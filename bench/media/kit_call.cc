/*
 * Runs a call between two peers in one process and measures its CPU time, latency, stage times and
 * send counts. A camera thread notes each picture's capture time and RTP timestamp, then gives the
 * picture to A; B's video sink matches decoded frames to those notes. Wire timestamps are shifted
 * by an offset, so the sink first collects votes for it during the warm-up, and the measured
 * window opens once it is chosen. The sink's state is shared between threads under one mutex. The
 * recorders must outlive the peers, and the camera must stop before A goes away.
 */
#include "bench/media/kit_call.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/audio_codecs/builtin_audio_decoder_factory.h"
#include "api/audio_codecs/builtin_audio_encoder_factory.h"
#include "api/stats/rtcstats_objects.h"
#include "api/video/i420_buffer.h"
#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "bench/media/moving_picture.h"
#include "bench/media/stage_times.h"
#include "media/base/remote_video_track_source.h"
#include "modules/audio_device/audio_device_dummy.h"
#include "rtc_base/time_utils.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace {

using test::TestPeer;

// kFps sets the camera's pace and also the number of frames the final check expects.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 30;

// User plus system time of the whole process, so both peers, the camera thread and the codecs are
// counted together. The total runs from process start; the caller uses the difference of two
// readings.
double ProcessCpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Writes two seconds of a 440 Hz tone as raw 16-bit samples at 48 kHz: 96000 samples, 192000
// bytes. That is 880 whole periods, so the end meets the start without a jump. Returns the file's
// path, which the caller must remove, or an empty string when no file could be made.
std::string WriteToneFile() {
  // Has to be a writable array, because mkstemp replaces the X characters in place with the name
  // it chose.
  char path[] = "/tmp/zv-peer-media-tone-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0)
    return "";
  FILE* file = fdopen(fd, "wb");
  for (int i = 0; i < 2 * 48000; ++i) {
    const int16_t sample =
        static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 48000.0));
    fwrite(&sample, sizeof(sample), 1, file);
  }
  fclose(file);
  return path;
}

// Capture times of the frames sent, keyed by their RTP timestamp. The
// sender adds a random offset to the timestamps it puts on the wire; the
// receiver finds it as the difference that most received frames share with
// a sent one, which holds from the first frames on.
class CaptureTimes : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  // Called on the camera's thread, while OnFrame comes from the receiving side; the mutex keeps
  // the two apart.
  void OnCaptured(uint32_t rtp_timestamp, int64_t capture_us) {
    std::lock_guard<std::mutex> lock(mutex_);
    captured_[rtp_timestamp] = capture_us;
  }

  void OnFrame(const VideoFrame& frame) override {
    // Read before taking the lock, so that waiting for the mutex does not count as latency.
    const int64_t now_us = rtc::TimeMicros();
    std::lock_guard<std::mutex> lock(mutex_);
    ++frames_received_;
    width_ = frame.width();
    // Arrival times are kept even for frames that match no capture, so this list can be longer
    // than the latencies.
    if (measuring_)
      frame_times_ms_.push_back(now_us / 1000.0);
    // Until StartMeasuring has chosen an offset, a frame can do no more than vote. If too few
    // votes came in, this stays so and no latency is recorded.
    if (!offset_known_) {
      VoteForOffset(frame.timestamp());
      return;
    }
    // Unsigned subtraction wraps modulo 2^32, so the lookup holds when the wire timestamp has
    // wrapped: with offset 4294967000, a frame captured at 1000 arrives as 704, and 704 -
    // 4294967000 is 1000 again.
    auto it = captured_.find(frame.timestamp() - offset_);
    if (it != captured_.end() && measuring_) {
      latencies_ms_.push_back((now_us - it->second) / 1000.0);
      // Keyed by the capture timestamp, not the wire one. The two ends of the frame's path are
      // filled in here; RunKitPeers hands the map to StageTimes::Join with the offset afterwards.
      FrameStages& stages = stages_[it->first];
      stages.capture_us = it->second;
      stages.sink_us = now_us;
    }
  }

  // Ends the warm-up: the offset is settled and latencies are kept.
  bool StartMeasuring() {
    std::lock_guard<std::mutex> lock(mutex_);
    int best_votes = 0;
    for (const auto& vote : votes_) {
      // On equal votes the smaller difference wins, as the map is walked in ascending order.
      if (vote.second > best_votes) {
        best_votes = vote.second;
        offset_ = vote.first;
      }
    }
    // Fewer than three votes could be chance, so the offset is then not relied on and the caller
    // is told.
    offset_known_ = best_votes >= 3;
    measuring_ = true;
    return offset_known_;
  }

  // The latencies, when each frame came (rtc::TimeMicros in ms) and the
  // capture and sink times of each measured frame, by capture timestamp.
  std::vector<double> StopMeasuring(std::vector<double>* frame_times_ms,
                                    std::map<uint32_t, FrameStages>* stages) {
    // Clearing the flag and copying under one lock gives a consistent set: frames that arrive
    // later add nothing to these lists.
    std::lock_guard<std::mutex> lock(mutex_);
    measuring_ = false;
    *frame_times_ms = frame_times_ms_;
    *stages = stages_;
    return latencies_ms_;
  }

  // Wire minus capture timestamp, once measuring started.
  uint32_t offset() {
    std::lock_guard<std::mutex> lock(mutex_);
    return offset_;
  }

  int width() {
    std::lock_guard<std::mutex> lock(mutex_);
    return width_;
  }

 private:
  // Votes for the difference to every frame sent so far, as the right one is not known. With
  // frames sent at 1000, 4010 and 6990 and an offset of 50, the arrivals 1050, 4060 and 7040 give
  // 50 three votes, while 3060, 6040 and 3030 get one each. The slightly uneven spacing of
  // captures scatters the wrong differences.
  void VoteForOffset(uint32_t received) {
    for (const auto& sent : captured_)
      ++votes_[received - sent.first];
  }

  std::mutex mutex_;
  // Entries are never removed, so a frame that arrives very late still finds its capture time.
  std::map<uint32_t, int64_t> captured_;
  std::map<uint32_t, int> votes_;
  bool offset_known_ = false;
  uint32_t offset_ = 0;
  bool measuring_ = false;
  int frames_received_ = 0;
  int width_ = 0;
  std::vector<double> latencies_ms_;
  std::vector<double> frame_times_ms_;
  std::map<uint32_t, FrameStages> stages_;
};

class PcmCounter : public AudioTrackSinkInterface {
 public:
  void OnData(const void* audio_data,
              int bits_per_sample,
              int sample_rate,
              size_t number_of_channels,
              size_t number_of_frames) override {
    // Counts sample frames, one per instant whatever the number of channels, so a second at 48 kHz
    // adds 48000.
    frames_ += number_of_frames;
  }
  // Atomic because RunKitPeers reads it while audio is still being delivered.
  std::atomic<int64_t> frames_{0};
};

// Finds the first video line and returns it without its line break. `start` and `end` bound it in
// `sdp`, for splicing a replacement in; with no video line, `end` is left untouched.
std::string VideoLine(const std::string& sdp, size_t* start, size_t* end) {
  *start = sdp.find("m=video ");
  if (*start == std::string::npos)
    return "";
  *end = sdp.find("\r\n", *start);
  return sdp.substr(*start, *end - *start);
}

// The offer with `codec`'s payload types first on its video line, so the
// answer takes that codec.
std::string PreferVideoCodec(const std::string& sdp, const std::string& codec) {
  size_t start = 0, end = 0;
  const std::string line = VideoLine(sdp, &start, &end);
  if (line.empty())
    return sdp;
  std::vector<std::string> words;
  // Splits at single spaces; `at` becomes npos after the last word, which ends the loop.
  for (size_t at = 0; at != std::string::npos;) {
    const size_t space = line.find(' ', at);
    words.push_back(line.substr(
        at, space == std::string::npos ? std::string::npos : space - at));
    at = space == std::string::npos ? space : space + 1;
  }
  // Media, port and protocol come first, so a line with fewer than four words has no payload type
  // to reorder.
  if (words.size() < 4)
    return sdp;
  std::vector<std::string> preferred, others;
  for (size_t i = 3; i < words.size(); ++i) {
    // The space after the payload type keeps 9 from matching 96, and the slash makes the codec
    // name match to its end. With H264 mapped to 98, "96 97 98" becomes "98 96 97": nothing is
    // dropped and the order within each group stays.
    const std::string rtpmap = "a=rtpmap:" + words[i] + " " + codec + "/";
    (sdp.find(rtpmap) != std::string::npos ? preferred : others)
        .push_back(words[i]);
  }
  std::string reordered = words[0] + " " + words[1] + " " + words[2];
  for (const std::vector<std::string>* list : {&preferred, &others}) {
    for (const std::string& payload_type : *list)
      reordered += " " + payload_type;
  }
  return sdp.substr(0, start) + reordered + sdp.substr(end);
}

// Gives null when the text does not parse; the parser's error is not passed on.
std::unique_ptr<SessionDescriptionInterface> Parse(const std::string& type,
                                                   const std::string& text) {
  SdpParseError error;
  return std::unique_ptr<SessionDescriptionInterface>(
      CreateSessionDescription(type, text, &error));
}

// Offer from A (with `codec` preferred when given), answer from B.
bool Negotiate(TestPeer* a, TestPeer* b, const std::string& codec) {
  std::unique_ptr<SessionDescriptionInterface> offer = a->CreateOffer();
  std::string text;
  if (!offer || !offer->ToString(&text))
    return false;
  if (!codec.empty())
    text = PreferVideoCodec(text, codec);
  // B is given A's local description as it reads after SetLocal, not the edited offer text. The
  // chain stops at the first step that fails.
  if (!a->SetLocal(Parse("offer", text)) ||
      !b->SetRemote(Parse("offer", a->LocalText()))) {
    return false;
  }
  std::unique_ptr<SessionDescriptionInterface> answer = b->CreateAnswer();
  return answer && b->SetLocal(std::move(answer)) &&
         a->SetRemote(Parse("answer", b->LocalText()));
}

// The kit's own codecs, with their times recorded in `stages`.
rtc::scoped_refptr<PeerConnectionFactoryInterface> MediaFactory(
    const std::string& capture_file,
    StageTimes* stages) {
  // Both peers are built with the same `stages`, so A's encoding and B's decoding times meet in
  // one place.
  return CreatePeerConnectionFactory(
      nullptr, nullptr, nullptr, AudioDeviceDummy::Create(capture_file, ""),
      CreateBuiltinAudioEncoderFactory(), CreateBuiltinAudioDecoderFactory(),
      stages->WrapEncoderFactory(CreateBuiltinVideoEncoderFactory()),
      stages->WrapDecoderFactory(CreateBuiltinVideoDecoderFactory()), nullptr,
      nullptr);
}

// Feeds the pictures at 30 fps on its own thread until stopped, recording
// each frame's capture time.
class Camera {
 public:
  Camera(TestPeer* peer, CaptureTimes* times)
      : peer_(peer), times_(times), picture_(kWidth, kHeight) {}
  ~Camera() { Stop(); }

  void Start() {
    // The thread holds `this`, so the camera must stay in place while it runs. Start it once:
    // assigning over a running std::thread ends the process.
    thread_ = std::thread([this] { Run(); });
  }
  // May be called again, as the destructor does after an explicit stop. It can wait for about one
  // frame interval, since the thread looks at the flag between frames.
  void Stop() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
  }
  int64_t frames() const { return frames_; }

 private:
  void Run() {
    auto* source =
        static_cast<RemoteVideoTrackSource*>(peer_->video_track->GetSource());
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; !stop_; ++i) {
      const int64_t now_us = rtc::TimeMicros();
      // Microseconds to the 90 kHz RTP video clock: 1000000 us gives 90000 ticks, and a 33333 us
      // step about 3000. The cast keeps the low 32 bits, so the value wraps.
      const uint32_t rtp_timestamp = static_cast<uint32_t>(now_us * 9 / 100);
      // Must come before the frame is handed on, or the frame could reach B with no capture time
      // to match.
      times_->OnCaptured(rtp_timestamp, now_us);
      source->sink()->OnFrame(VideoFrame(picture_.Frame(i), rtp_timestamp,
                                         now_us / 1000, kVideoRotation_0));
      ++frames_;
      // The deadline advances by a fixed step instead of from the present time, so delays do not
      // add up; after a late frame the next ones follow at once until the pace is regained.
      next += std::chrono::microseconds(1000000 / kFps);
      std::this_thread::sleep_until(next);
    }
  }

  TestPeer* const peer_;
  CaptureTimes* const times_;
  // Made before the run, so that drawing is not counted as media work.
  const MovingPicture picture_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> frames_{0};
  std::thread thread_;
};

// The first video codec of a description: the one the stream uses.
std::string VideoCodecOf(const std::string& sdp) {
  const size_t media = sdp.find("m=video ");
  if (media == std::string::npos)
    return "";
  // Skips the 8 characters of "m=video ", then the port and the protocol. In "m=video 9
  // UDP/TLS/RTP/SAVPF 96 97" the payload type found is 96, and "a=rtpmap:96 VP8/90000" then yields
  // "VP8".
  const size_t profile = sdp.find(' ', sdp.find(' ', media + 8) + 1);
  const size_t end = sdp.find_first_of(" \r\n", profile + 1);
  const std::string payload_type = sdp.substr(profile + 1, end - profile - 1);
  const std::string rtpmap = "a=rtpmap:" + payload_type + " ";
  // Searching from the video line on keeps mappings of earlier sections out.
  const size_t name = sdp.find(rtpmap, media);
  if (name == std::string::npos)
    return "";
  const size_t start = name + rtpmap.size();
  return sdp.substr(start, sdp.find('/', start) - start);
}

// Named members of a peer's video stream objects of `type`, as
// "name=value" pairs, for telling why frames were missing.
std::string VideoCounters(PeerConnectionInterface* pc,
                          const std::string& type,
                          const std::vector<std::string>& names) {
  rtc::scoped_refptr<const RTCStatsReport> report = test::GetStats(pc);
  if (!report)
    return "";
  std::string counters;
  for (const RTCStats& stats : *report) {
    if (std::string(stats.type()) != type)
      continue;
    // Candidate pairs carry no "kind", so they are accepted outright; other objects must say they
    // are video.
    bool video = type == "candidate-pair";
    for (const RTCStatsMemberInterface* member : stats.Members()) {
      if (std::string(member->name()) == "kind" && member->is_defined())
        video = member->ValueToString() == "video";
    }
    if (!video)
      continue;
    for (const RTCStatsMemberInterface* member : stats.Members()) {
      const std::string name = member->name();
      // Members without a value are left out, and the pairs follow the order of the statistics
      // object, not that of `names`.
      if (member->is_defined() &&
          std::find(names.begin(), names.end(), name) != names.end()) {
        counters += (counters.empty() ? "" : " ") + name + "=" +
                    member->ValueToString();
      }
    }
  }
  return counters;
}

// What B's video receiver counted, and what A's sender saw of it.
std::string CallCounters(PeerConnectionInterface* sender,
                         PeerConnectionInterface* receiver) {
  return VideoCounters(receiver, RTCInboundRTPStreamStats::kType,
                       {"packetsLost", "nackCount", "pliCount", "firCount",
                        "framesDropped", "freezeCount", "jitterBufferDelay",
                        "jitterBufferEmittedCount"}) +
         "; sender " +
         VideoCounters(sender, RTCOutboundRTPStreamStats::kType,
                       {"nackCount", "pliCount", "firCount",
                        "retransmittedPacketsSent", "framesEncoded",
                        "dropFramesByEncoder", "dropFramesByRateLimiter"}) +
         " " +
         VideoCounters(sender, "candidate-pair", {"availableOutgoingBitrate"});
}

// A's video encoder counters so far, and the encoder's name when `encoder`
// is given; `captured` is left to the caller.
SendCounts SenderCounters(PeerConnectionInterface* pc,
                          std::string* encoder = nullptr) {
  SendCounts counts;
  rtc::scoped_refptr<const RTCStatsReport> report = test::GetStats(pc);
  if (!report)
    return counts;
  for (const RTCStats& stats : *report) {
    if (std::string(stats.type()) != RTCOutboundRTPStreamStats::kType)
      continue;
    const auto& outbound = stats.cast_to<RTCOutboundRTPStreamStats>();
    // Audio streams leave this member undefined, which is how they are passed over.
    if (!outbound.frames_encoded.is_defined())
      continue;
    // Summed, in case the video goes out as several streams.
    counts.encoded += *outbound.frames_encoded;
    if (encoder != nullptr && outbound.encoder_name.is_defined())
      *encoder = *outbound.encoder_name;
    counts.skipped_by_encoder +=
        outbound.drop_frames_by_encoder.ValueOrDefault(0);
    counts.dropped_while_busy +=
        outbound.drop_frames_by_capture.ValueOrDefault(0);
    counts.dropped_over_rate +=
        outbound.drop_frames_by_rate_limiter.ValueOrDefault(0);
  }
  return counts;
}

// The counters run from the start of the call, so the window's share is end minus start: 120
// encoded before and 570 after gives 450.
SendCounts CountsBetween(const SendCounts& start, const SendCounts& end) {
  SendCounts counts;
  counts.captured = end.captured - start.captured;
  counts.encoded = end.encoded - start.encoded;
  counts.skipped_by_encoder = end.skipped_by_encoder - start.skipped_by_encoder;
  counts.dropped_while_busy = end.dropped_while_busy - start.dropped_while_busy;
  counts.dropped_over_rate = end.dropped_over_rate - start.dropped_over_rate;
  return counts;
}

}  // namespace

MediaFigures RunKitPeers(const std::string& codec,
                         int warm_up_ms,
                         int media_ms) {
  MediaFigures figures;
  const std::string tone = WriteToneFile();
  // Outlive the peers, whose threads call them.
  CaptureTimes times;
  StageTimes stage_times;
  PcmCounter pcm;
  {
    // The inner block destroys the peers before the recorders they call and before the tone file
    // is removed.
    TestPeer a(MediaFactory(tone, &stage_times));
    TestPeer b(MediaFactory("", &stage_times));
    a.AddLocalTracks("audio-a", "video-a");
    if (!Negotiate(&a, &b, codec) || !a.WaitConnected() || !b.WaitConnected()) {
      figures.error = "the kit peers did not connect";
    } else {
      for (const auto& receiver : b.pc()->GetReceivers()) {
        if (receiver->media_type() == cricket::MEDIA_TYPE_VIDEO) {
          static_cast<VideoTrackInterface*>(receiver->track().get())
              ->AddOrUpdateSink(&times, rtc::VideoSinkWants());
        } else {
          static_cast<AudioTrackInterface*>(receiver->track().get())
              ->AddSink(&pcm);
        }
      }
      // Declared after the peers, so it is stopped and joined before A is destroyed on any way out
      // of this block.
      Camera camera(&a, &times);
      camera.Start();
      std::this_thread::sleep_for(std::chrono::milliseconds(warm_up_ms));
      // Counters are read outside the CPU window: stats cost time too.
      SendCounts sent_start = SenderCounters(a.pc());
      sent_start.captured = camera.frames();
      // Frames are kept from here on, so the window's start is read right after it.
      const bool matched = times.StartMeasuring();
      figures.window_start_ms = rtc::TimeMicros() / 1000.0;
      const int64_t pcm_start = pcm.frames_;
      const double cpu_start = ProcessCpuSeconds();
      std::this_thread::sleep_for(std::chrono::milliseconds(media_ms));
      // Read first at the window's end, so that copying results and gathering statistics are not
      // charged to the call.
      const double cpu_seconds = ProcessCpuSeconds() - cpu_start;
      std::map<uint32_t, FrameStages> stages;
      figures.latency =
          Summarize(times.StopMeasuring(&figures.frame_times_ms, &stages));
      SendCounts sent_end = SenderCounters(a.pc(), &figures.encoder);
      sent_end.captured = camera.frames();
      const int64_t pcm_frames = pcm.frames_ - pcm_start;
      camera.Stop();
      figures.sent = CountsBetween(sent_start, sent_end);
      // Needs the offset, because the stages are keyed by capture timestamp while the codecs see
      // frames with wire timestamps on B's side.
      stage_times.Join(times.offset(), &stages);
      figures.stages = SummarizeStages(stages);
      figures.receiver_counters = CallCounters(a.pc(), b.pc());
      figures.received_width = times.width();
      // B's local description is the answer, so its first video codec is the one agreed on.
      figures.codec = VideoCodecOf(b.LocalText());
      if (!codec.empty() && figures.codec != codec)
        figures.error = "the peers did not agree on " + codec;
      // CPU seconds per second of media: 3 s of CPU over 15000 ms gives 0.2, a fifth of one core.
      figures.cpu_per_media_s = cpu_seconds / (media_ms / 1000.0);
      if (figures.error.empty() && !matched)
        figures.error = "no frame reached B during the warm-up";
      // Set before the checks on quantity, so a call with heavy loss still counts as measured
      // though `ok` stays false. The loss benchmark relies on this.
      figures.measured = figures.error.empty();
      if (!figures.measured) {
      } else if (figures.latency.frames <
                 static_cast<size_t>(kFps * media_ms / 1000 / 2)) {
        // The bar is half of what was sent: for 15000 ms, 225 matched video frames, and below
        // 360000 audio sample frames.
        figures.error = "too few frames reached B";
      } else if (pcm_frames < 48000 * media_ms / 1000 / 2) {
        figures.error = "too little audio reached B";
      } else {
        figures.ok = true;
      }
    }
  }
  std::remove(tone.c_str());
  return figures;
}

}  // namespace webrtc
