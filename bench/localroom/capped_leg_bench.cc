// A publisher behind a capped uplink: one client publishes a panning,
// grainy camera picture through the local room server, and once it sends above
// the cap the forwarder caps its leg at the benchmark's rate behind a 200 ms
// tail-drop queue (the forwarder's test control) and follows the cap for
// 30 s. The forwarder's delay-based REMB is what should hold the sender
// under the cap without overflowing the queue. A 1 Mbit/s cap on a
// 1280x720 picture and a 500 kbit/s cap on a 640x360 one, each about
// 1.5 times the cap when free. Key frames the encoder makes on its own
// show here: each one builds a queue the estimate has to read.
//
// Reported per case:
//   free_kbps       what the publisher sent before the cap;
//   settle_s        from the cap until the rate over 2 s is under the cap
//                   and no packet is dropped any more (the run's length
//                   when drops go on to its end);
//   settled_kbps    what arrived at the cap over the last 10 s, and
//   settled_of_cap  that as a share of the cap;
//   queue_mean_ms, queue_p95_ms  time in the cap's queue over those 10 s;
//   queue_max_ms    the longest of the whole run;
//   drops, settled_drops  packets dropped in all and over the last 10 s.
//
// Not run by the tests (about 45 s a cap):
//   build/bench/localroom/capped_leg_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rtc_base/event.h"
#include "rtc_base/time_utils.h"
#include "src/room/room_manager.h"
#include "src/rtc/video_track_source.h"
#include "tests/fixtures/dummy_device_factory.h"
#include "tests/fixtures/local_room_server.h"
#include "tests/unit/room/recording_client_listener.h"
#include "tools/localroom/media/media_forwarder.h"

namespace zelvo {
namespace {

using localroom::RateCappedQueue;

constexpr int kFps = 30;
constexpr int kQueueMs = 200;
constexpr int64_t kRunMs = 30000;
constexpr int64_t kSettledMs = 10000;
constexpr int64_t kUnderWindowMs = 2000;
constexpr int kSampleMs = 250;

test::LocalRoomServer& Server() {
  return test::ProcessLocalRoomServer();
}

// A texture panning two pixels a frame to the left and one down, with fresh
// grain on each frame as a camera's sensor gives it: every frame costs
// bits, none is a new scene.
rtc::scoped_refptr<webrtc::I420Buffer> NoisyPanorama(int width,
                                                     int height,
                                                     int index) {
  static std::mt19937 grain(7);
  rtc::scoped_refptr<webrtc::I420Buffer> buffer =
      webrtc::I420Buffer::Create(width, height);
  webrtc::I420Buffer::SetBlack(buffer.get());
  for (int y = 0; y < height; ++y) {
    uint8_t* row = buffer->MutableDataY() + y * buffer->StrideY();
    for (int x = 0; x < width; ++x) {
      const int u = x + 2 * index;
      const int v = y - index;
      // A smooth hash of the panned position: blotches of a few pixels.
      const uint32_t cell = static_cast<uint32_t>((u / 6) * 73856093) ^
                            static_cast<uint32_t>((v / 6) * 19349663);
      const int base = 64 + static_cast<int>((cell * 2654435761u) >> 25);
      row[x] = static_cast<uint8_t>(base + static_cast<int>(grain() % 9) - 4);
    }
  }
  return buffer;
}

// Feeds the panorama into a source at the camera's rate while it
// lives.
class PictureFeed {
 public:
  PictureFeed(rtc::scoped_refptr<VideoTrackSource> source,
              int width,
              int height)
      : thread_([this, source, width, height] {
          for (int index = 0; !stop_.load(); ++index) {
            const int64_t now_us = rtc::TimeMicros();
            int out_width, out_height, crop_width, crop_height, crop_x, crop_y;
            if (source->AdaptFrame("", width, height, now_us, &out_width,
                                   &out_height, &crop_width, &crop_height,
                                   &crop_x, &crop_y)) {
              source->OnVideoFrame(
                  "", webrtc::VideoFrame(NoisyPanorama(width, height, index),
                                         webrtc::kVideoRotation_0, now_us));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kFps));
          }
        }) {}
  ~PictureFeed() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Published : public ZVPublishResultCallback {
 public:
  void OnPublished() override { done.Set(); }
  void OnPublishError(int, const std::string&) override {}
  rtc::Event done;
};

struct Sample {
  int64_t time_ms;
  RateCappedQueue::Counters counters;
};

int64_t ArrivedBps(const Sample& then, const Sample& now) {
  const RateCappedQueue::Counters window = now.counters.Since(then.counters);
  const int64_t span_ms = std::max<int64_t>(now.time_ms - then.time_ms, 1);
  return static_cast<int64_t>(window.bytes_queued + window.bytes_dropped) * 8 *
         1000 / span_ms;
}

// What the samples say, as the header describes it.
void Report(const std::vector<Sample>& samples,
            int64_t cap_bps,
            int64_t free_bps,
            benchmark::State& state) {
  const Sample& first = samples.front();
  const Sample& last = samples.back();
  int64_t last_drop_ms = first.time_ms;
  int64_t first_under_ms = last.time_ms;
  const Sample* settled_start = &first;
  for (size_t i = 1; i < samples.size(); ++i) {
    const Sample& now = samples[i];
    if (now.counters.packets_dropped != samples[i - 1].counters.packets_dropped)
      last_drop_ms = now.time_ms;
    if (last.time_ms - now.time_ms >= kSettledMs)
      settled_start = &now;
    for (size_t j = 0; j < i && first_under_ms == last.time_ms; ++j) {
      if (now.time_ms - samples[j].time_ms < kUnderWindowMs)
        break;
      if (ArrivedBps(samples[j], now) <= cap_bps)
        first_under_ms = now.time_ms;
    }
  }
  const RateCappedQueue::Counters settled =
      last.counters.Since(settled_start->counters);
  const int64_t settled_bps = ArrivedBps(*settled_start, last);
  state.counters["free_kbps"] = free_bps / 1000.0;
  state.counters["settle_s"] =
      (std::max(first_under_ms, last_drop_ms) - first.time_ms) / 1000.0;
  state.counters["settled_kbps"] = settled_bps / 1000.0;
  state.counters["settled_of_cap"] =
      static_cast<double>(settled_bps) / static_cast<double>(cap_bps);
  state.counters["queue_mean_ms"] =
      settled.packets_delivered
          ? settled.queued_us_total / 1000.0 / settled.packets_delivered
          : 0;
  state.counters["queue_p95_ms"] = settled.QueuedMsPercentile(0.95);
  state.counters["queue_max_ms"] = last.counters.queued_us_max / 1000.0;
  state.counters["drops"] = static_cast<double>(last.counters.packets_dropped);
  state.counters["settled_drops"] =
      static_cast<double>(settled.packets_dropped);
}

int64_t SendBitrate(ZVTrackInternal* camera) {
  std::lock_guard<std::mutex> lock(camera->shared_fields_mutex());
  return camera->GetTrackInfo()->stats.bitrate_bps;
}

// One publisher in a room of its own; false when it did not publish or
// never sent above the cap.
bool RunCapped(int64_t cap_bps, int height, benchmark::State& state) {
  const int width = height * 16 / 9;
  const std::string user =
      "capped-" + std::to_string(cap_bps) + "-" + std::to_string(height);
  test::RecordingListener listener;
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory =
      test::CreateDummyDeviceFactory();
  auto room = std::make_unique<RoomManager>(ZVRTCSetting());
  room->CreatePeerConnectionObjects(factory);
  room->SetClientEventListener(&listener);
  room->Join(Server().service().MakeRoomToken("app", user + "-room", user), "");
  if (!listener.WaitForLine("state 2"))
    return false;

  auto* camera = new ZVTrackInternal(room.get());
  ZVTrackInfo* info = camera->GetTrackInfo();
  info->local_id = "cam";
  info->kind = "video";
  info->encode_bitrate_kbps = 2500;
  rtc::scoped_refptr<VideoTrackSource> source = VideoTrackSource::Create(false);
  source->SetOutputFormat(width, height, kFps);
  info->video_source = source;
  info->video_track = factory->CreateVideoTrack("cam", source.get());
  PictureFeed feed(source, width, height);
  Published published;
  room->Publish({camera}, &published);
  bool ok = published.done.Wait(10000);

  // The sender's rate once it had time to grow, for at most 15 s.
  int64_t free_bps = 0;
  for (int i = 0; ok && i < 60 && free_bps <= cap_bps * 6 / 5; ++i) {
    rtc::Event().Wait(kSampleMs);
    free_bps = SendBitrate(camera);
  }
  ok = ok && free_bps > cap_bps * 6 / 5;
  const std::string pc = Server().signal().PublishPcOf(user);
  ok = ok && Server().signal().forwarder()->SetRateCap(pc, cap_bps, kQueueMs);
  std::vector<Sample> samples;
  for (const int64_t start_ms = rtc::TimeMillis();
       ok && rtc::TimeMillis() - start_ms <= kRunMs;
       rtc::Event().Wait(kSampleMs)) {
    Sample sample;
    sample.time_ms = rtc::TimeMillis();
    ok =
        Server().signal().forwarder()->GetRateCapCounters(pc, &sample.counters);
    samples.push_back(sample);
  }
  if (ok)
    Report(samples, cap_bps, free_bps, state);
  room->Leave();
  room.reset();
  return ok;
}

void BM_CappedUplink(benchmark::State& state) {
  if (!Server().started()) {
    state.SkipWithError("local room server did not start");
    return;
  }
  const int64_t cap_bps = state.range(0) * 1000;
  for (auto _ : state) {
    if (!RunCapped(cap_bps, static_cast<int>(state.range(1)), state)) {
      state.SkipWithError("the publisher did not publish above the cap");
      return;
    }
  }
}
BENCHMARK(BM_CappedUplink)
    ->ArgNames({"cap_kbps", "height"})
    ->Args({1000, 720})
    ->Args({500, 360})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace zelvo

BENCHMARK_MAIN();
