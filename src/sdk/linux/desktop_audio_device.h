#ifndef SRC_SDK_LINUX_DESKTOP_AUDIO_DEVICE_H_
#define SRC_SDK_LINUX_DESKTOP_AUDIO_DEVICE_H_

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;
struct SRC_STATE_tag;

namespace zelvo {

// Captures what the computer plays: the PulseAudio monitor source of the
// default sink (or of a named sink), as float at the sink's own rate and
// layout, turned into interleaved 16-bit stereo at the capture rate and kept
// in a pending buffer that the audio data process reads 10 ms at a time.
//
// Init, Start, ReadData and Stop come from the audio device module's
// capture thread (Stop also from the thread that drops the device); packets
// arrive on the PulseAudio main-loop thread. The lock guards the pending
// buffer only; the stream is touched by the main-loop thread alone between
// Start and Stop.
class DesktopAudioDevice {
 public:
  // Channel-mask bits of the layouts that have a stereo reduction.
  static constexpr uint32_t kFrontLeft = 0x1;
  static constexpr uint32_t kFrontRight = 0x2;
  static constexpr uint32_t kFrontCenter = 0x4;
  static constexpr uint32_t kLowFrequency = 0x8;
  static constexpr uint32_t kBackLeft = 0x10;
  static constexpr uint32_t kBackRight = 0x20;
  static constexpr uint32_t kFrontLeftOfCenter = 0x40;
  static constexpr uint32_t kFrontRightOfCenter = 0x80;
  static constexpr uint32_t kBackCenter = 0x100;
  static constexpr uint32_t kSideLeft = 0x200;
  static constexpr uint32_t kSideRight = 0x400;
  // At most about 50 ms of 48 kHz stereo waits for the reader.
  static constexpr size_t kMaxPendingBytes = 9599;

  DesktopAudioDevice();
  ~DesktopAudioDevice();
  DesktopAudioDevice(const DesktopAudioDevice&) = delete;
  DesktopAudioDevice& operator=(const DesktopAudioDevice&) = delete;

  // `device_id` "Default" is the default sink (with `loopback`) or the
  // default source; any other id names a sink or a source.
  bool Init(bool loopback, int capture_rate, const std::string& device_id);
  // Opens the stream; false when the server refuses it.
  bool Start();
  void Stop();
  // Copies `*frames` 16-bit stereo frames into `destination` (when given)
  // and returns their bytes, or -1 while fewer are pending.
  int ReadData(int* frames, uint8_t* destination, int* bytes);
  // The channel count is not compared: the output is always stereo.
  bool IsSameFormat(int* rate, int* channels, int* bytes_per_sample) const;

  bool initialized() const { return initialized_; }
  bool started() const { return loop_ != nullptr; }
  int capture_rate() const { return capture_rate_; }
  const std::string& device_name() const { return device_name_; }

  // `frames` frames of `channels` floats in mask-bit order to interleaved
  // stereo. Layouts without a reduction take their first two channels.
  static void ToStereo(const float* input,
                       size_t frames,
                       int channels,
                       uint32_t channel_mask,
                       float* output);
  // Whether ToStereo has a row for the layout.
  static bool HasStereoReduction(int channels, uint32_t channel_mask);

  // One captured packet of `frames` native frames: to stereo, resampled,
  // 16-bit, appended to the pending buffer. Public for the tests, which
  // feed packets without a server.
  void OnPacket(const float* samples, size_t frames);

 private:
  static void OnStreamReadable(pa_stream* stream, size_t bytes, void* self);
  int ConvertPacket(const float* samples, size_t frames);
  void AppendPending(const uint8_t* data, size_t bytes);
  void ReleaseStream();

  std::string device_id_;
  std::string device_name_;
  std::string source_name_;
  uint32_t frames_per_10ms_ = 0;
  uint32_t channel_mask_ = 0;
  int channels_ = 0;
  int mix_rate_ = 0;
  SRC_STATE_tag* resampler_ = nullptr;
  double ratio_ = 1.0;
  std::vector<float> stereo_;
  std::vector<float> resampled_;
  std::vector<int16_t> pcm_;

  std::mutex mutex_;
  std::vector<uint8_t> pending_;  // Guarded by mutex_.

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  int capture_rate_ = 48000;
  bool initialized_ = false;
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_DESKTOP_AUDIO_DEVICE_H_
