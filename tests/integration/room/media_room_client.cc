/*
 * Gives the room tests a client that joins a local room, publishes generated media and waits for
 * what other members publish. Each client wraps its own room manager and factory. Camera and
 * Microphone build unpublished tracks, a FrameFeeder thread pushes pictures into a camera's
 * source, and WaitRemote finds the track on the other side. Callbacks arrive on the clients'
 * threads, so the recorders guard their state with mutexes or atomics, and they must outlive the
 * clients.
 */
#include "tests/integration/room/media_room_client.h"

#include <chrono>

#include "api/video/i420_buffer.h"
#include "gtest/gtest.h"
#include "rtc_base/time_utils.h"
#include "tests/fixtures/dummy_device_factory.h"

namespace zelvo {
namespace test {

void SubscriptionListener::OnSubscribed(
    const std::string& user_id,
    const std::list<ZVRemoteAudioTrack*>& audio,
    const std::list<ZVRemoteVideoTrack*>& video) {
  // Tests take this same mutex before they read the two lists.
  std::lock_guard<std::mutex> lock(mutex_);
  for (ZVRemoteAudioTrack* track : audio)
    subscribed_audio.push_back(track->GetTrackID());
  for (ZVRemoteVideoTrack* track : video)
    subscribed_video.push_back(track->GetTrackID());
}

// The predicate also covers results that came before the call. On timeout the list is shorter than
// `n`; it is returned whole, so a surplus answer already in shows up when a test compares it.
std::vector<std::string> PublishResults::Wait(size_t n, int wait_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  cond_.wait_for(lock, std::chrono::milliseconds(wait_ms),
                 [&] { return results_.size() >= n; });
  return results_;
}

void PublishResults::Add(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  results_.push_back(line);
  cond_.notify_all();
}

void VideoFrames::OnVideoFrame(const std::string&,
                               const std::string&,
                               const uint8_t*,
                               int size,
                               int width,
                               int height,
                               int) {
  const int64_t now = rtc::TimeMillis();
  // The old count is 0 only for the first frame, which starts the span that Rate() divides by: 31
  // frames over 1000 ms give 30 * 1000 / 1001, about 29.97.
  if (frames++ == 0)
    first_ms = now;
  last_ms = now;
  this->width = width;
  this->height = height;
  this->size = size;
}

FrameFeeder::FrameFeeder(rtc::scoped_refptr<VideoTrackSource> source)
    : source_(source), thread_([this] { Run(); }) {}

// Run reads the flag once a round, so the join can last a frame's sleep; after it nothing touches
// the source from this thread.
FrameFeeder::~FrameFeeder() {
  stop_ = true;
  thread_.join();
}

void FrameFeeder::Run() {
  for (int index = 0; !stop_; ++index) {
    const int64_t now_us = rtc::TimeMicros();
    int width, height, crop_width, crop_height, crop_x, crop_y;
    // Only the verdict is used: a refused frame is skipped, an accepted one goes out at full feed
    // size whatever size or crop comes back.
    if (source_->AdaptFrame("", kFeedWidth, kFeedHeight, now_us, &width,
                            &height, &crop_width, &crop_height, &crop_x,
                            &crop_y)) {
      rtc::scoped_refptr<webrtc::I420Buffer> buffer =
          webrtc::I420Buffer::Create(kFeedWidth, kFeedHeight);
      // Sets the chroma planes to neutral; the loop below overwrites just the luma.
      webrtc::I420Buffer::SetBlack(buffer.get());
      for (int y = 0; y < kFeedHeight; ++y) {
        uint8_t* row = buffer->MutableDataY() + y * buffer->StrideY();
        // The pattern shifts with `index`, so successive frames differ. The cast keeps the low
        // eight bits: x 10, y 3, index 2 gives 20 ^ 5 = 17.
        for (int x = 0; x < kFeedWidth; ++x)
          row[x] = static_cast<uint8_t>((x + 5 * index) ^ (y + index));
      }
      source_->OnVideoFrame(
          "", webrtc::VideoFrame(buffer, webrtc::kVideoRotation_0, now_us));
    }
    // The capture clock of the feed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kFeedFps));
  }
}

MediaRoomClient::MediaRoomClient(const std::string& user,
                                 LocalRoomServer* server,
                                 const std::string& tone_file,
                                 ZVClientMode mode)
    : user(user), server(server) {
  factory = CreateDummyDeviceFactory(tone_file);
  room = std::make_unique<RoomManager>(ZVRTCSetting());
  room->CreatePeerConnectionObjects(factory);
  ZVRTCClientConfig config;
  config.mode = mode;
  room->SetClientConfig(config);
  room->SetClientEventListener(&listener);
}

MediaRoomClient::~MediaRoomClient() {
  room->Leave();
  // Destroyed here, while the listener, factory and sources still exist.
  room.reset();
}

void MediaRoomClient::Join(const std::string& room_name) {
  room->Join(server->service().MakeRoomToken("app", room_name, user), "");
  // A failed assertion returns from Join only; the caller's next lines still run.
  ASSERT_TRUE(listener.WaitForLine("state 2")) << user;
}

ZVTrackInternal* MediaRoomClient::Camera(const std::string& local_id,
                                         bool multi_stream) {
  auto* track = new ZVTrackInternal(room.get());
  ZVTrackInfo* info = track->GetTrackInfo();
  info->local_id = local_id;
  info->kind = "video";
  info->multi_stream = multi_stream;
  info->encode_bitrate_kbps = 1200;
  rtc::scoped_refptr<VideoTrackSource> source = VideoTrackSource::Create(false);
  source->SetOutputFormat(kFeedWidth, kFeedHeight, kFeedFps);
  info->video_source = source;
  info->video_track = factory->CreateVideoTrack(local_id, source.get());
  // Lets a test hand `sources.back()` to a FrameFeeder; Microphone adds no entry, so the newest
  // camera stays last.
  sources.push_back(source);
  return track;
}

ZVLocalTrackInternal* MediaRoomClient::Microphone(const std::string& local_id) {
  auto* track = new ZVLocalTrackInternal(room.get());
  ZVTrackInfo* info = track->GetTrackInfo();
  info->local_id = local_id;
  info->kind = "audio";
  info->audio_bitrate_kbps = 32;
  info->audio_source = factory->CreateAudioSource(cricket::AudioOptions());
  info->audio_track =
      factory->CreateAudioTrack(local_id, info->audio_source.get());
  return track;
}

std::shared_ptr<ZVTrackInternal> MediaRoomClient::WaitRemote(
    const std::string& kind,
    const std::string& track_id) {
  std::shared_ptr<ZVTrackInternal> found;
  WaitUntil([&] {
    for (const auto& entry : room->GetTrackRecords(kRemoteRecords)) {
      const ZVTrackInfo* info = entry.second->GetTrackInfo();
      if (info->kind == kind &&
          (track_id.empty() || info->track_id == track_id)) {
        found = entry.second;
        return true;
      }
    }
    return false;
  });
  // Null if no record matched within WaitUntil's default 10 s, so callers check it first.
  return found;
}

}  // namespace test
}  // namespace zelvo
