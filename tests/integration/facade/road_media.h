#ifndef TESTS_INTEGRATION_FACADE_ROAD_MEDIA_H_
#define TESTS_INTEGRATION_FACADE_ROAD_MEDIA_H_

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "zvrtc/zvrtc.h"

namespace zelvo {
namespace test {

// The size of the pushed pictures and the PCM format of the road tests.
constexpr int kRoadWidth = 640;
constexpr int kRoadHeight = 360;
constexpr int kRoadFps = 30;
constexpr int kRoadSampleRate = 48000;
constexpr int kRoadChannels = 2;

// Feeds a custom video track with a moving I420 picture at 30 fps and a
// custom audio track with a 440 Hz tone in 10 ms blocks, from its own thread,
// until destroyed. Either track may be null.
class RoadFeeder {
 public:
  RoadFeeder(ZVCustomVideoTrack* video, ZVCustomAudioTrack* audio)
      : video_(video), audio_(audio), thread_([this] { Run(); }) {}
  ~RoadFeeder() {
    stop_ = true;
    thread_.join();
  }
  // Stops feeding `video`; returns once no push into it runs, so that it
  // may be destroyed.
  void DropVideo() {
    drop_video_ = true;
    while (!video_dropped_)
      std::this_thread::yield();
  }

 private:
  void Run() {
    std::vector<uint8_t> picture(kRoadWidth * kRoadHeight * 3 / 2, 128);
    std::vector<int16_t> block(kRoadSampleRate / 100 * kRoadChannels);
    int64_t sample = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; !stop_; ++tick) {
      if (drop_video_)
        video_dropped_ = true;
      if (audio_) {
        for (size_t i = 0; i < block.size(); i += kRoadChannels, ++sample) {
          const int16_t value = static_cast<int16_t>(
              8000 * std::sin(2 * M_PI * 440 * sample / kRoadSampleRate));
          block[i] = block[i + 1] = value;
        }
        audio_->PushAudioFrame(reinterpret_cast<const uint8_t*>(block.data()),
                               block.size() * 2, 16, kRoadSampleRate,
                               kRoadChannels);
      }
      if (video_ && !video_dropped_ && tick % 3 == 0) {
        for (int y = 0; y < kRoadHeight; ++y) {
          for (int x = 0; x < kRoadWidth; ++x)
            picture[y * kRoadWidth + x] = static_cast<uint8_t>(x + y + tick);
        }
        const uint64_t now_us =
            std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
        video_->PushVideoFrame(picture.data(), picture.size(), kRoadWidth,
                               kRoadHeight, now_us, kVideoTypeI420, 0, false);
      }
      // The capture clock: one tick every 10 ms.
      std::this_thread::sleep_until(start +
                                    std::chrono::milliseconds(10) * (tick + 1));
    }
  }

  ZVCustomVideoTrack* const video_;
  ZVCustomAudioTrack* const audio_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> drop_video_{false};
  std::atomic<bool> video_dropped_{false};
  std::thread thread_;
};

// Counts decoded frames and loud PCM samples of the remote tracks it is set
// on (called on the media engine's threads).
class RoadCounters : public ZVVideoFrameListener, public ZVAudioFrameListener {
 public:
  void OnVideoFrame(const std::string&,
                    const std::string&,
                    const uint8_t*,
                    int size,
                    int width,
                    int height,
                    int format) override {
    if (width == kRoadWidth && height == kRoadHeight &&
        size == width * height * 3 / 2 && format == kZVVideoFormatI420)
      ++frames;
  }
  void OnAudioFrame(const std::string&,
                    const std::string&,
                    const void* pcm,
                    int size_bytes,
                    int bits_per_sample,
                    int,
                    int) override {
    if (bits_per_sample != 16)
      return;
    const int16_t* samples = static_cast<const int16_t*>(pcm);
    for (int i = 0; i < size_bytes / 2; ++i) {
      if (std::abs(samples[i]) > 1000)
        ++loud;
    }
  }
  std::atomic<int> frames{0};
  std::atomic<int> loud{0};
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_INTEGRATION_FACADE_ROAD_MEDIA_H_
