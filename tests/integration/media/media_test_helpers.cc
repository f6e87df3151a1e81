/*
 * Supplies both ends of a media test and the means to inspect it. A generated tone file feeds the
 * factory's audio device, and PushFrame injects synthetic pictures straight into a peer's video
 * source. On the far side FrameSink counts what arrives, while StatsOfType and FindKind pick one
 * statistics object out of a report.
 */
#include "tests/integration/media/media_test_helpers.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "api/audio_codecs/builtin_audio_decoder_factory.h"
#include "api/audio_codecs/builtin_audio_encoder_factory.h"
#include "api/stats/rtcstats_objects.h"
#include "api/video/i420_buffer.h"
#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "gtest/gtest.h"
#include "media/base/remote_video_track_source.h"
#include "modules/audio_device/audio_device_dummy.h"
#include "pc/peer_connection_factory.h"
#include "rtc_base/time_utils.h"

namespace webrtc {
namespace test {
namespace {

// Only luma carries the pattern; chroma stays as SetBlack left it. Each index alters the picture:
// at x=3, y=5 the value is 3^5=6 for index 0 and 8^6=14 for index 1. The cast keeps the low byte.
rtc::scoped_refptr<I420Buffer> MakePicture(int index) {
  rtc::scoped_refptr<I420Buffer> buffer =
      I420Buffer::Create(kTestWidth, kTestHeight);
  I420Buffer::SetBlack(buffer.get());
  for (int y = 0; y < kTestHeight; ++y) {
    uint8_t* row = buffer->MutableDataY() + y * buffer->StrideY();
    for (int x = 0; x < kTestWidth; ++x)
      row[x] = static_cast<uint8_t>((x + 5 * index) ^ (y + index));
  }
  return buffer;
}

}  // namespace

void FrameSink::OnFrame(const VideoFrame& frame) {
  int64_t none = -1;
  // Succeeds only while the field is still -1, so later frames leave the first time alone.
  first_frame_ms_.compare_exchange_strong(none, rtc::TimeMillis());
  width_ = frame.width();
  // Equality rather than >= signals the event once, at the exact count.
  if (++frames_ == enough_count_)
    enough_.Set();
}

std::string WriteToneFile(const std::string& name) {
  // Test programs of several checkouts share the temporary folder: one that
  // rewrote or removed another's file would leave that one capturing silence.
  const std::string path =
      ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
  FILE* file = fopen(path.c_str(), "wb");
  // 192000 samples: i/2 gives both channels of a stereo pair the same value.
  for (int i = 0; i < 2 * 48000 * 2; ++i) {
    const int16_t sample = static_cast<int16_t>(
        8000 * std::sin(2 * M_PI * 440 * (i / 2) / 48000.0));
    fwrite(&sample, sizeof(sample), 1, file);
  }
  fclose(file);
  return path;
}

rtc::scoped_refptr<PeerConnectionFactoryInterface> MediaFactory(
    const std::string& tone) {
  return CreatePeerConnectionFactory(
      nullptr, nullptr, nullptr, AudioDeviceDummy::Create(tone, ""),
      CreateBuiltinAudioEncoderFactory(), CreateBuiltinAudioDecoderFactory(),
      CreateBuiltinVideoEncoderFactory(), CreateBuiltinVideoDecoderFactory(),
      nullptr, nullptr);
}

void PushFrame(TestPeer* peer, int index) {
  auto* source =
      static_cast<RemoteVideoTrackSource*>(peer->video_track->GetSource());
  const int64_t now_ms = rtc::TimeMillis();
  // RTP video time runs at 90 kHz, 90 ticks a millisecond, so frames 33 ms apart differ by 2970.
  // The cast wraps modulo 2^32.
  source->sink()->OnFrame(VideoFrame(MakePicture(index),
                                     static_cast<uint32_t>(now_ms * 90), now_ms,
                                     kVideoRotation_0));
}

// Without a report the result is an empty array, in which FindKind finds nothing.
Json::Value StatsOfType(PeerConnectionInterface* pc, const std::string& type) {
  rtc::scoped_refptr<const RTCStatsReport> report = GetStats(pc);
  Json::Value objects(Json::arrayValue);
  if (!report)
    return objects;
  for (const RTCStats& stats : *report) {
    if (stats.type() != type)
      continue;
    Json::Value value;
    Json::Reader().parse(stats.ToJson(), value);
    objects.append(value);
  }
  return objects;
}

// The first match wins. The pointer refers into `objects`, so the caller must keep that array
// alive and unchanged while using it.
const Json::Value* FindKind(const Json::Value& objects, const char* kind) {
  for (const Json::Value& object : objects) {
    if (object["kind"].asString() == kind)
      return &object;
  }
  return nullptr;
}

}  // namespace test
}  // namespace webrtc
