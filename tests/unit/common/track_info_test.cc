/*
 * Pins down what a ZVTrackInfo holds on to, what its copies share, and in which order it lets go.
 * The fakes append a line to one Journal when they are destroyed, and the tracks also when a sink
 * is removed, so a test can compare the whole sequence. AttachEverything and the two Fill helpers
 * load a record with recognisable values before it is cloned or copied. The fakes write to the
 * Journal from their destructors, so each test that uses one declares it before its records;
 * locals are destroyed in reverse order.
 */
#include "src/common/zv_track_info.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "api/media_stream_interface.h"
#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "rtc_base/ref_counted_object.h"
#include "src/common/render_interface.h"
#include "src/common/video_capture_interface.h"
#include "tests/unit/common/fake_renderer.h"

namespace zelvo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every fake writes what happens to it into one shared journal, so that a
// test sees which object was detached or freed, and in which order.
using Journal = std::vector<std::string>;

// Answers with fixed values. Only its destruction and RemoveSink reach the journal, so a call to
// AddSink leaves no trace.
class FakeAudioTrack : public webrtc::AudioTrackInterface {
 public:
  explicit FakeAudioTrack(Journal* journal) : journal_(journal) {}
  ~FakeAudioTrack() override { journal_->push_back("audio track freed"); }
  std::string kind() const override { return kAudioKind; }
  std::string id() const override { return "a"; }
  bool enabled() const override { return true; }
  bool set_enabled(bool enable) override { return false; }
  TrackState state() const override { return kLive; }
  void RegisterObserver(webrtc::ObserverInterface* observer) override {}
  void UnregisterObserver(webrtc::ObserverInterface* observer) override {}
  webrtc::AudioSourceInterface* GetSource() const override { return nullptr; }
  void AddSink(webrtc::AudioTrackSinkInterface* sink) override {}
  // Logs that a removal happened but not which sink was passed, so the tests check its place in
  // the sequence and not its argument.
  void RemoveSink(webrtc::AudioTrackSinkInterface* sink) override {
    journal_->push_back("audio sink removed");
  }

 private:
  // Not owned. The destructor writes through it, so it must stay valid until the last reference to
  // the track is gone.
  Journal* journal_;
};

// The video counterpart of FakeAudioTrack. It does not override AddOrUpdateSink, which keeps the
// library's default.
class FakeVideoTrack : public webrtc::VideoTrackInterface {
 public:
  explicit FakeVideoTrack(Journal* journal) : journal_(journal) {}
  ~FakeVideoTrack() override { journal_->push_back("video track freed"); }
  std::string kind() const override { return kVideoKind; }
  std::string id() const override { return "v"; }
  bool enabled() const override { return true; }
  bool set_enabled(bool enable) override { return false; }
  TrackState state() const override { return kLive; }
  void RegisterObserver(webrtc::ObserverInterface* observer) override {}
  void UnregisterObserver(webrtc::ObserverInterface* observer) override {}
  webrtc::VideoTrackSourceInterface* GetSource() const override {
    return nullptr;
  }
  void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override {
    journal_->push_back("video sink removed");
  }

 private:
  Journal* journal_;
};

// Owned through std::shared_ptr and not through a count of its own, which lets the tests read
// use_count to see how many records hold it.
class FakeAudioSink : public webrtc::AudioTrackSinkInterface {
 public:
  explicit FakeAudioSink(Journal* journal) : journal_(journal) {}
  ~FakeAudioSink() override { journal_->push_back("audio sink freed"); }
  void OnData(const void* audio_data,
              int bits_per_sample,
              int sample_rate,
              size_t number_of_channels,
              size_t number_of_frames) override {}

 private:
  Journal* journal_;
};

// Drops its frames; "video sink freed" marks the moment the last shared_ptr to it goes away.
class FakeVideoSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  explicit FakeVideoSink(Journal* journal) : journal_(journal) {}
  ~FakeVideoSink() override { journal_->push_back("video sink freed"); }
  void OnFrame(const webrtc::VideoFrame& frame) override {}

 private:
  Journal* journal_;
};

// Logs nothing but its destruction. Its RemoveSink is silent, so a "sink removed" line in the
// journal always comes from a track.
class FakeVideoSource : public webrtc::VideoTrackSourceInterface {
 public:
  explicit FakeVideoSource(Journal* journal) : journal_(journal) {}
  ~FakeVideoSource() override { journal_->push_back("video source freed"); }
  SourceState state() const override { return kLive; }
  bool remote() const override { return false; }
  void RegisterObserver(webrtc::ObserverInterface* observer) override {}
  void UnregisterObserver(webrtc::ObserverInterface* observer) override {}
  bool is_screencast() const override { return false; }
  absl::optional<bool> needs_denoising() const override {
    return absl::nullopt;
  }
  bool GetStats(Stats* stats) override { return false; }
  void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override {}
  void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override {}

 private:
  Journal* journal_;
};

class FakeAudioSource : public webrtc::AudioSourceInterface {
 public:
  explicit FakeAudioSource(Journal* journal) : journal_(journal) {}
  ~FakeAudioSource() override { journal_->push_back("audio source freed"); }
  SourceState state() const override { return kLive; }
  bool remote() const override { return false; }
  void RegisterObserver(webrtc::ObserverInterface* observer) override {}
  void UnregisterObserver(webrtc::ObserverInterface* observer) override {}

 private:
  Journal* journal_;
};

// Captures nothing and serves as a counted object whose release can be seen. The base constructor
// needs an id, which the track tests do not read.
class FakeCapturer : public VideoCaptureInterface {
 public:
  explicit FakeCapturer(Journal* journal)
      : VideoCaptureInterface("1"), journal_(journal) {}
  ~FakeCapturer() override { journal_->push_back("capturer freed"); }
  void StartCapture() override {}
  void StopCapture() override {}

 private:
  Journal* journal_;
};

// Fills every handle, sink and listener slot of the record with fakes that
// report into `journal`.
void AttachEverything(ZVTrackInfo* record, Journal* journal) {
  // RefCountedObject adds the reference count that the interfaces leave abstract. The record's
  // handle takes the first reference, so after this function the record is the sole owner and the
  // fake deletes itself when the last handle lets go.
  record->video_source = new rtc::RefCountedObject<FakeVideoSource>(journal);
  record->audio_source = new rtc::RefCountedObject<FakeAudioSource>(journal);
  record->video_track = new rtc::RefCountedObject<FakeVideoTrack>(journal);
  record->audio_track = new rtc::RefCountedObject<FakeAudioTrack>(journal);
  record->video_sink = std::make_shared<FakeVideoSink>(journal);
  record->audio_sink = std::make_shared<FakeAudioSink>(journal);
  record->capturer = new rtc::RefCountedObject<FakeCapturer>(journal);
  record->renderer = new rtc::RefCountedObject<FakeRenderer>(journal);
}

// Related fields get different numbers, such as 1280 x 720 for encoding against 1920 x 1080 for
// capture, so mixing them up in a copy shows as well as leaving one out.
void FillIdentity(ZVTrackInfo* record) {
  record->track_id = "track-7";
  record->local_id = "3";
  record->user_id = "alice";
  record->kind = "video";
  record->tag = "camera";
  record->ssrcs = {111, 222, 333};
  record->rtp_params = "{\"codecs\":[]}";
  record->master = true;
  record->muted = true;
  record->source_type = 2;
  record->encode_width = 1280;
  record->encode_height = 720;
  record->encode_frame_rate = 30;
  record->encode_bitrate_kbps = 1500;
  record->capture_width = 1920;
  record->capture_height = 1080;
  record->capture_frame_rate = 25;
  record->sample_rate = 48000;
  record->channel_count = 2;
  record->bits_per_sample = 16;
  record->audio_bitrate_kbps = 64;
  record->side = 2;
  record->state = 3;
  record->connected = true;
  record->multi_stream = true;
  record->destroyed = true;
  record->result_reported = true;
}

// The profile is a parameter because it is the one statistic the clone test expects to carry over.
// The rest differ from a new record, for example 900000 against 0 for bitrate_bps and 2 against -1
// for uplink_grade, so a reset can be told from a copy.
void FillStatistics(ZVTrackStatistics* stats, int profile) {
  stats->bitrate_bps = 900000;
  stats->rtt_ms = 42;
  stats->send_loss_rate = 3;
  stats->packets_sent = 1000;
  stats->video_profile = profile;
  stats->codec_name = "H264";
  stats->video.width = 640;
  stats->uplink_grade = 2;
  stats->downlink_grade = 3;
}

TEST(TrackInfoTest, NewRecordDefaults) {
  ZVTrackInfo record;
  EXPECT_TRUE(record.track_id.empty());
  EXPECT_TRUE(record.kind.empty());
  EXPECT_THAT(record.ssrcs, IsEmpty());
  EXPECT_EQ(record.source_type, -1);
  EXPECT_EQ(record.state, 0);
  EXPECT_EQ(record.side, 0);
  EXPECT_EQ(record.stats.video_profile, kProfileHigh);
  EXPECT_EQ(record.stats.uplink_grade, -1);
  EXPECT_EQ(record.stats.downlink_grade, -1);
  EXPECT_EQ(record.stats.bitrate_bps, 0);
  EXPECT_EQ(record.stats.video.frame_rate, 0);
  EXPECT_EQ(record.stats.audio.volume, 0.0);
  // No particular time is expected, only that a new record carries the same stamp in both fields.
  EXPECT_EQ(record.stats.created_at_ms, record.stats.updated_at_ms);
  EXPECT_FALSE(record.stats.smoothing);
  EXPECT_THAT(record.layer_stats, IsEmpty());
  EXPECT_FALSE(record.video_track);
  EXPECT_FALSE(record.audio_sink);
  EXPECT_FALSE(record.capturer);
  EXPECT_EQ(record.render_callback, nullptr);

  // Passing a profile replaces the kProfileHigh default seen above and leaves the grades at -1.
  ZVTrackStatistics low_layer(kProfileLow);
  EXPECT_EQ(low_layer.video_profile, kProfileLow);
  EXPECT_EQ(low_layer.uplink_grade, -1);
}

TEST(TrackInfoTest, DestructionDetachesSinksThenReleasesInOrder) {
  Journal journal;
  {
    // The destructor runs at the end of this inner scope, so the journal is complete when it is
    // compared below.
    ZVTrackInfo record;
    AttachEverything(&record, &journal);
  }
  // Both sinks are detached before anything is freed, because a WebRTC track keeps plain pointers
  // to its sinks and could otherwise call one that is gone. Then each track goes before its sink,
  // and the two sources go last.
  EXPECT_THAT(journal, ElementsAre("audio sink removed", "video sink removed",
                                   "audio track freed", "audio sink freed",
                                   "video track freed", "video sink freed",
                                   "capturer freed", "renderer freed",
                                   "video source freed", "audio source freed"));
}

TEST(TrackInfoTest, SinkWithoutTrackIsOnlyReleased) {
  Journal journal;
  // Watches the sink without owning it; a shared_ptr here would keep the sink alive beyond the
  // scope and hide its release.
  std::weak_ptr<webrtc::AudioTrackSinkInterface> audio_sink;
  {
    ZVTrackInfo record;
    // Each kind has only one half of its pair: an audio sink without a track and a video track
    // without a sink. Detaching needs both, so the journal must hold no "sink removed" line.
    record.audio_sink = std::make_shared<FakeAudioSink>(&journal);
    record.video_track = new rtc::RefCountedObject<FakeVideoTrack>(&journal);
    audio_sink = record.audio_sink;
  }
  EXPECT_TRUE(audio_sink.expired());
  EXPECT_THAT(journal, ElementsAre("audio sink freed", "video track freed"));
}

TEST(TrackInfoTest, CloneCopiesIdentityAndHandlesButNotStatistics) {
  Journal journal;
  ZVTrackInfo source;
  FillIdentity(&source);
  AttachEverything(&source, &journal);
  FillStatistics(&source.stats, kProfileMedium);
  // With two layers in the source, the empty layer_stats of the clone shows that layers were left
  // out and not merely absent.
  source.layer_stats.emplace_back(kProfileLow);
  source.layer_stats.emplace_back(kProfileMedium);
  // The address is made up and must never be called through. The test only compares it, to see
  // that the pointer itself is carried over.
  auto* listener = reinterpret_cast<ZVVideoFrameListener*>(0x10);
  source.video_frame_listener = listener;
  source.render_callback = source.renderer.get();

  // The caller owns the returned record and ends its life with DeleteTrackInfo. Stopping on null
  // here keeps the checks below from reading through it.
  ZVTrackInfo* clone = CloneTrackInfo(&source);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->track_id, "track-7");
  EXPECT_EQ(clone->local_id, "3");
  EXPECT_EQ(clone->user_id, "alice");
  EXPECT_EQ(clone->kind, "video");
  EXPECT_EQ(clone->tag, "camera");
  EXPECT_THAT(clone->ssrcs, ElementsAre(111u, 222u, 333u));
  EXPECT_EQ(clone->rtp_params, source.rtp_params);
  EXPECT_TRUE(clone->master);
  EXPECT_TRUE(clone->muted);
  EXPECT_EQ(clone->source_type, 2);
  EXPECT_EQ(clone->encode_width, 1280);
  EXPECT_EQ(clone->encode_bitrate_kbps, 1500);
  EXPECT_EQ(clone->capture_frame_rate, 25);
  EXPECT_EQ(clone->audio_bitrate_kbps, 64);
  EXPECT_EQ(clone->side, 2);
  EXPECT_EQ(clone->state, 3);
  EXPECT_TRUE(clone->connected);
  EXPECT_TRUE(clone->multi_stream);
  EXPECT_TRUE(clone->destroyed);
  EXPECT_TRUE(clone->result_reported);
  EXPECT_EQ(clone->video_frame_listener, listener);
  EXPECT_EQ(clone->render_callback, source.render_callback);
  // These comparisons go by address: the clone shares the source's objects and creates no second
  // track, sink, capturer or renderer.
  EXPECT_EQ(clone->video_track, source.video_track);
  EXPECT_EQ(clone->audio_sink, source.audio_sink);
  EXPECT_EQ(clone->capturer, source.capturer);
  EXPECT_EQ(clone->renderer, source.renderer);
  // One owner is the source and the other the clone; a count of 1 would mean that the clone held
  // no reference of its own.
  EXPECT_EQ(source.audio_sink.use_count(), 2);
  // Only the profile of the statistics travels; layers stay behind.
  EXPECT_EQ(clone->stats.video_profile, kProfileMedium);
  EXPECT_EQ(clone->stats.bitrate_bps, 0);
  EXPECT_EQ(clone->stats.rtt_ms, 0);
  EXPECT_TRUE(clone->stats.codec_name.empty());
  EXPECT_EQ(clone->stats.video.width, 0);
  EXPECT_EQ(clone->stats.uplink_grade, -1);
  EXPECT_THAT(clone->layer_stats, IsEmpty());

  // The clone holds its own reference on every handle: freeing it frees
  // nothing but detaches the shared sinks from the shared tracks.
  DeleteTrackInfo(clone);
  // No "freed" line may appear while the source still holds its references. More lines follow when
  // the source itself is destroyed at the end of the test, after this check.
  EXPECT_THAT(journal, ElementsAre("audio sink removed", "video sink removed"));
  EXPECT_EQ(source.audio_sink.use_count(), 1);
}

// Null is accepted on both sides: cloning it yields a new default record that still has to be
// deleted, and deleting it simply returns.
TEST(TrackInfoTest, CloneOfNullIsDefaultRecord) {
  ZVTrackInfo* clone = CloneTrackInfo(nullptr);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->source_type, -1);
  EXPECT_EQ(clone->stats.video_profile, kProfileHigh);
  DeleteTrackInfo(clone);
  DeleteTrackInfo(nullptr);
}

TEST(TrackInfoTest, CopyTakesAllFieldsAndOwnReferences) {
  Journal journal;
  // Kept on the heap so that the source can be destroyed in the middle of the test while the copy
  // lives on.
  auto source = std::make_unique<ZVTrackInfo>();
  FillIdentity(source.get());
  AttachEverything(source.get(), &journal);
  FillStatistics(&source->stats, kProfileHigh);
  source->layer_stats.emplace_back(kProfileLow);

  ZVTrackInfo copy;
  // Assigning to a record that already exists runs operator=, whereas initialising it from *source
  // would run the copy constructor. Unlike CloneTrackInfo, this takes the statistics and the
  // layers along.
  copy = *source;
  EXPECT_EQ(copy.stats.bitrate_bps, 900000);
  EXPECT_EQ(copy.stats.codec_name, "H264");
  ASSERT_EQ(copy.layer_stats.size(), 1u);
  EXPECT_EQ(copy.layer_stats[0].video_profile, kProfileLow);
  EXPECT_THAT(copy.ssrcs, ElementsAre(111u, 222u, 333u));

  // Without its sinks the source's release leaves the copy's handles alive.
  source->audio_sink.reset();
  source->video_sink.reset();
  // The destructor finds no sinks to detach and so logs nothing. The copy still refers to each
  // fake, so none of them is freed either.
  source.reset();
  EXPECT_THAT(journal, IsEmpty());
  EXPECT_EQ(copy.audio_sink.use_count(), 1);
  EXPECT_TRUE(copy.capturer);
}

TEST(TrackInfoTest, ClearTrackInfoListFreesRecordsAndSkipsNulls) {
  Journal journal;
  std::list<ZVTrackInfo*> list;
  // An empty list is valid input and stays empty.
  ClearTrackInfoList(list);
  EXPECT_THAT(list, IsEmpty());

  list.push_back(new ZVTrackInfo());
  // A record leaves no trace of its own when deleted, so each one carries a fake whose line in the
  // journal proves it.
  list.back()->capturer = new rtc::RefCountedObject<FakeCapturer>(&journal);
  // Placed between two records, so "renderer freed" appears only if the function passes over the
  // null and carries on.
  list.push_back(nullptr);
  list.push_back(new ZVTrackInfo());
  list.back()->renderer = new rtc::RefCountedObject<FakeRenderer>(&journal);
  ClearTrackInfoList(list);
  EXPECT_THAT(list, IsEmpty());
  EXPECT_THAT(journal, ElementsAre("capturer freed", "renderer freed"));
}

}  // namespace
}  // namespace zelvo
