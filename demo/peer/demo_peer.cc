/*
 * Joins a room, publishes two custom tracks fed from media files and prints one line for each
 * event it reports. Start initializes the SDK, creates the client, fetches a token and joins;
 * after that the library's callbacks drive the work by posting tasks through PostTask. A connected
 * state leads to PublishTracks, and the published result to StartFeeders, so no frame is pushed
 * before publishing has succeeded. Stop takes all this down again, feeders first and the engine
 * last.
 */
#include "demo/peer/demo_peer.h"

#include "demo/core/media_files.h"

namespace zvdemo {

DemoPeer::DemoPeer(DemoSdk* sdk,
                   UiPoster* poster,
                   FILE* out,
                   const Options& options)
    : sdk_(sdk), poster_(poster), out_(out), options_(options) {}

DemoPeer::~DemoPeer() {
  Stop();
}

// Tests stopped_ when the task runs, not when it is posted, so a callback queued before Stop
// cannot use the client or tracks that Stop has cleared. The task holds a plain this, so the
// poster must not run it once the peer is gone.
void DemoPeer::PostTask(std::function<void()> task) {
  poster_->Post([this, task = std::move(task)] {
    if (!stopped_)
      task();
  });
}

void DemoPeer::Report(const std::string& line) {
  std::fprintf(out_, "peer: %s\n", line.c_str());
  std::fflush(out_);
}

// A false return leaves the engine initialized and perhaps a client behind; Stop, which the
// destructor also calls, clears up both.
bool DemoPeer::Start() {
  zelvo::ZVRTCSetting setting;
  sdk_->Init(setting, nullptr);
  client_ = sdk_->CreateClient(this);
  if (!client_) {
    Report("error no client");
    return false;
  }
  // It only publishes: nothing to decode.
  client_->SetAutoSubscribe(false);
  std::string token;
  const int result =
      sdk_->GetRoomToken(options_.app_id, options_.room, options_.user,
                         options_.app_server, 5, &token);
  if (result != 0) {
    Report("error room token " + std::to_string(result));
    return false;
  }
  client_->Join(token, "");
  return true;
}

void DemoPeer::Stop() {
  // Makes a repeated call harmless: main calls Stop itself and the destructor calls it again.
  if (stopped_)
    return;
  stopped_ = true;
  // The feeders push into the tracks until they have ended.
  yuv_feeder_.Stop();
  pcm_feeder_.Stop();
  if (client_)
    client_->Leave();
  // The casts give both pointers their common base type, so that one list can hold them. A track
  // that was not created is null and skipped.
  for (zelvo::ZVLocalTrack* track :
       {static_cast<zelvo::ZVLocalTrack*>(video_),
        static_cast<zelvo::ZVLocalTrack*>(audio_)}) {
    if (track)
      sdk_->DestroyLocalTrack(track);
  }
  video_ = nullptr;
  audio_ = nullptr;
  if (client_)
    sdk_->DestroyClient(client_);
  client_ = nullptr;
  sdk_->DeInit();
  Report("left");
}

void DemoPeer::OnConnectionStateChanged(
    zelvo::ZVConnectionState state,
    const zelvo::ZVConnectionDisconnectedInfo* info) {
  // Reads info before posting, since the task may run after the callback has returned. With no
  // info the reason becomes -1.
  const int reason = info ? info->reason : -1;
  const int code = info ? info->error_code : 0;
  PostTask([this, state, reason, code] {
    switch (state) {
      case zelvo::ZVConnectionState::kConnected:
        Report("joined");
        PublishTracks();
        break;
      case zelvo::ZVConnectionState::kReconnected:
        Report("rejoined");
        break;
      case zelvo::ZVConnectionState::kDisconnected:
        // A reason of 0 or less, so also the -1 for missing info, prints nothing. Reason 3 with
        // code 7 prints "peer: error disconnected 3 7".
        if (reason > 0) {
          Report("error disconnected " + std::to_string(reason) + " " +
                 std::to_string(code));
        }
        break;
      default:
        break;
    }
  });
}

// Creates just the tracks that are missing, so a second connected state publishes the same ones
// again. If one cannot be created, the other is still published.
void DemoPeer::PublishTracks() {
  if (!video_) {
    zelvo::ZVCustomVideoTrackConfig config;
    config.encoder_config.width = kYuvWidth;
    config.encoder_config.height = kYuvHeight;
    config.encoder_config.frame_rate = 30;
    config.encoder_config.bitrate = 300;
    config.tag = "external_video";
    video_ = sdk_->CreateCustomVideoTrack(config);
  }
  if (!audio_) {
    zelvo::ZVCustomAudioTrackConfig config;
    config.audio_quality.sample_rate = kPcmSampleRate;
    config.audio_quality.channel_count = kPcmChannels;
    config.audio_quality.bits_per_sample = kPcmBitsPerSample;
    config.audio_quality.bitrate = 32;
    config.tag = "external_audio";
    audio_ = sdk_->CreateCustomAudioTrack(config);
  }
  std::list<zelvo::ZVLocalTrack*> tracks;
  if (video_)
    tracks.push_back(video_);
  if (audio_)
    tracks.push_back(audio_);
  if (tracks.empty()) {
    Report("error no tracks");
    return;
  }
  client_->Publish(tracks, this);
}

void DemoPeer::StartFeeders() {
  const std::string prefix = options_.media_dir + "/";
  // Captures the bare pointer, so name must outlive the feeder, as the file name constants do.
  auto report_missing = [this](const char* name) {
    return [this, name] {
      PostTask([this, name] { Report(std::string("error missing ") + name); });
    };
  };
  if (video_ && !yuv_feeder_.joinable()) {
    // The push callback works on its own copy of the pointer and does not read video_, which Stop
    // clears.
    zelvo::ZVCustomVideoTrack* track = video_;
    yuv_feeder_.Start(
        prefix + kYuvFileName,
        [track](const uint8_t* data, size_t size, int64_t time_us) {
          track->PushVideoFrame(data, static_cast<uint32_t>(size), kYuvWidth,
                                kYuvHeight, static_cast<uint64_t>(time_us),
                                zelvo::kVideoTypeI420, 0, false);
        },
        report_missing(kYuvFileName));
  }
  if (audio_ && !pcm_feeder_.joinable()) {
    zelvo::ZVCustomAudioTrack* track = audio_;
    pcm_feeder_.Start(
        prefix + kPcmFileName,
        [track](const uint8_t* data, size_t size, int64_t) {
          track->PushAudioFrame(data, static_cast<uint32_t>(size),
                                kPcmBitsPerSample, kPcmSampleRate,
                                kPcmChannels);
        },
        report_missing(kPcmFileName));
  }
}

void DemoPeer::OnMessageReceived(const zelvo::ZVCustomMessage& message) {
  PostTask([this, sender = message.user_id, content = message.content] {
    Report("message " + sender + " " + content);
  });
}

void DemoPeer::OnPublished() {
  PostTask([this] {
    Report("published");
    StartFeeders();
  });
}

void DemoPeer::OnPublishError(int error_code, const std::string& message) {
  PostTask([this, error_code, message] {
    Report("error publish " + std::to_string(error_code) + " " + message);
  });
}

}  // namespace zvdemo
