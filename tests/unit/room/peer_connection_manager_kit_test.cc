// The peer-connection objects over the kit's real peer connections: a
// publishing and a subscribing connection negotiate with each other.
#include <memory>
#include <string>

#include "api/rtp_sender_interface.h"
#include "gtest/gtest.h"
#include "pc/peer_connection_factory.h"
#include "rtc_base/event.h"
#include "src/common/peer_connection_callback.h"
#include "src/common/user_track_record_callback.h"
#include "src/rtc/peer_connection_manager.h"
#include "src/rtc/peer_connection_publish.h"
#include "src/rtc/peer_connection_subscribe.h"
#include "src/rtc/video_track_source.h"

namespace zelvo {
namespace {

using webrtc::PeerConnectionInterface;

// The subscribe manager's answer to "is this one of my tracks?".
class StoreCallback : public IPeerConnectionCallback {
 public:
  explicit StoreCallback(IUserTrackRecordCallback* store) : store_(store) {}
  bool HasRemoteTrack(const std::string& track_id) override {
    // Looks in the remote records only, so an id that exists just among the local ones counts as
    // unknown.
    return store_->GetTrackRecord(kRemoteRecords, track_id) != nullptr;
  }

 private:
  IUserTrackRecordCallback* const store_;
};

// The one id fills both local_id and track_id, so a test can use the same string as store key, as
// kit track name and in the manager calls.
std::shared_ptr<ZVTrackInternal> Record(const std::string& id,
                                        const std::string& kind) {
  auto record = std::make_shared<ZVTrackInternal>();
  ZVTrackInfo* info = record->GetTrackInfo();
  info->local_id = id;
  info->track_id = id;
  info->kind = kind;
  return record;
}

class PeerConnectionKitTest : public ::testing::Test {
 protected:
  PeerConnectionKitTest()
      : factory_(
            webrtc::CreatePeerConnectionFactory(nullptr, nullptr, nullptr)) {}

  // A local audio track "a1" and a local video track "v1" of 800 kbps.
  void AddLocalTracks() {
    auto audio = Record("a1", "audio");
    audio->GetTrackInfo()->audio_track = factory_->CreateAudioTrack(
        "a1", factory_->CreateAudioSource(cricket::AudioOptions()).get());
    local_.AddTrackRecord(kLocalRecords, "a1", audio);
    auto video = Record("v1", "video");
    video_source_ = VideoTrackSource::Create(false);
    video->GetTrackInfo()->video_track =
        factory_->CreateVideoTrack("v1", video_source_.get());
    video->GetTrackInfo()->encode_bitrate_kbps = 800;
    local_.AddTrackRecord(kLocalRecords, "v1", video);
  }

  // Members go in reverse order, so this reference to the factory is dropped last, after the
  // stores whose records hold tracks it made.
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory_;
  IUserTrackRecordCallback local_;
  IUserTrackRecordCallback remote_;
  rtc::scoped_refptr<VideoTrackSource> video_source_;
};

TEST_F(PeerConnectionKitTest, CapabilityOfferCarriesBothKinds) {
  PeerConnectionManager capability(factory_, nullptr, false);
  // No connection was made before: the request makes one itself. The store is null and no track
  // was added, yet the text has to list an audio and a video section.
  const std::string capabilities = capability.OnRequestOffer(false, false);
  EXPECT_NE(std::string::npos, capabilities.find("m=audio")) << capabilities;
  EXPECT_NE(std::string::npos, capabilities.find("m=video"));
  EXPECT_EQ(PeerConnectionManager::kCreateFailed,
            capability.OnCreateSourceTrack("a1"));
}

TEST_F(PeerConnectionKitTest, PublishedTracksReachTheSubscribersSinks) {
  ASSERT_TRUE(factory_);
  AddLocalTracks();
  PeerConnectionPublish publisher(factory_, &local_);
  PeerConnectionSubscribe subscriber(factory_, &remote_);
  StoreCallback callback(&remote_);
  subscriber.SetPeerConnectionCallback(&callback);

  // Source tracks: unknown, added, added twice.
  EXPECT_EQ(PeerConnectionManager::kCreateFailed,
            publisher.OnCreateSourceTrack("a1"));  // no connection, no stream
  ASSERT_EQ(0, publisher.CreatePeerConnection(false));
  EXPECT_EQ(PeerConnectionManager::kCreateFailed,
            publisher.OnCreateSourceTrack("none"));
  EXPECT_EQ(0, publisher.OnCreateSourceTrack("a1"));
  EXPECT_EQ(0, publisher.OnCreateSourceTrack("v1"));
  EXPECT_EQ(PeerConnectionManager::kCreateFailed,
            publisher.OnCreateSourceTrack("v1"));

  // The second argument asks for simulcast, which is why the checks below expect three encodings
  // and three SSRCs for "v1".
  const std::string offer = publisher.OnRequestOffer(false, true);
  ASSERT_FALSE(offer.empty());
  EXPECT_EQ(std::string::npos, offer.find("recvonly"));

  // The subscriber knows "v1" and "a1"; a receiver of another id gets no
  // sink.
  remote_.AddTrackRecord(kRemoteRecords, "a1", Record("a1", "audio"));
  remote_.AddTrackRecord(kRemoteRecords, "v1", Record("v1", "video"));
  ASSERT_EQ(0, subscriber.CreatePeerConnection(false));
  // The steps build on each other: the subscriber can answer only an offer it has applied, and the
  // publisher needs that answer to finish its own negotiation.
  ASSERT_TRUE(subscriber.OnSetOfferSdp(offer));
  const std::string answer = subscriber.OnRequestAnswer(false);
  ASSERT_FALSE(answer.empty());
  ASSERT_TRUE(publisher.OnSetAnswerSdp(answer));
  auto remote_video = remote_.GetTrackRecord(kRemoteRecords, "v1");
  auto remote_audio = remote_.GetTrackRecord(kRemoteRecords, "a1");
  EXPECT_TRUE(remote_video->GetTrackInfo()->video_sink);
  EXPECT_TRUE(remote_video->GetTrackInfo()->video_track);
  EXPECT_TRUE(remote_audio->GetTrackInfo()->audio_sink);
  EXPECT_TRUE(remote_audio->GetTrackInfo()->audio_track);

  // The bitrate goes on the top layer only, and the SSRCs of all three
  // layers are recorded.
  EXPECT_EQ(0, publisher.OnUpdateSourceTrackParameters("v1"));
  auto video = local_.GetTrackRecord(kLocalRecords, "v1");
  EXPECT_EQ(3u, video->GetTrackInfo()->ssrcs.size());
  for (const auto& sender : publisher.GetPeerConnection()->GetSenders()) {
    if (sender->id() != "v1")
      continue;
    const webrtc::RtpParameters parameters = sender->GetParameters();
    ASSERT_EQ(3u, parameters.encodings.size());
    // 800 kbps in the record becomes 800 * 1000 = 800000 bps on the last encoding. value_or(0)
    // turns a missing limit into a failed comparison instead of an access to an empty optional.
    EXPECT_EQ(800000, parameters.encodings.back().max_bitrate_bps.value_or(0));
    // The first encoding may have no limit or a different one; only the track's full 800000 is
    // ruled out.
    EXPECT_FALSE(parameters.encodings.front().max_bitrate_bps.has_value() &&
                 parameters.encodings.front().max_bitrate_bps == 800000);
  }
  EXPECT_EQ(0, publisher.OnUpdateSourceTrackParameters("a1"));
  EXPECT_EQ(
      1u,
      local_.GetTrackRecord(kLocalRecords, "a1")->GetTrackInfo()->ssrcs.size());

  // Removing: a record kept unless destroyed; a remote record goes with its
  // sinks.
  publisher.OnRemoveSourceTrack("v1");
  // The record's destroyed flag is still unset, so "v1" stays in the store after its removal as a
  // source. "a1" gets the flag first and is erased by the same call.
  EXPECT_TRUE(local_.GetTrackRecord(kLocalRecords, "v1"));
  local_.GetTrackRecord(kLocalRecords, "a1")->GetTrackInfo()->destroyed = true;
  publisher.OnRemoveSourceTrack("a1");
  EXPECT_FALSE(local_.GetTrackRecord(kLocalRecords, "a1"));
  publisher.OnRemoveSourceTrack("unknown");
  subscriber.OnRemoveRemoteTrack("v1");
  EXPECT_FALSE(remote_.GetTrackRecord(kRemoteRecords, "v1"));

  // Statistics are asked for once the side has a record.
  publisher.OnRequestStats();
  // The report comes asynchronously, so this polls for at most 100 * 20 ms = 2 s. Waiting on a
  // fresh event that nobody sets is a plain sleep. The "v1" record kept above is the one the
  // publisher needs for asking.
  for (int i = 0; i < 100 && !publisher.last_stats_report(); ++i)
    rtc::Event().Wait(20);
  EXPECT_TRUE(publisher.last_stats_report());

  // The callback was declared after the subscriber and is destroyed before it, so the pointer is
  // cleared while both still exist.
  subscriber.SetPeerConnectionCallback(nullptr);
  publisher.OnDeletePeerConnection();
  subscriber.OnDeletePeerConnection();
  EXPECT_EQ(nullptr, publisher.GetPeerConnection());
  EXPECT_TRUE(publisher.HasLocalSdp());
}

TEST_F(PeerConnectionKitTest, UnknownReceiversGetNoSink) {
  AddLocalTracks();
  PeerConnectionPublish publisher(factory_, &local_);
  PeerConnectionSubscribe subscriber(factory_, &remote_);
  StoreCallback callback(&remote_);
  subscriber.SetPeerConnectionCallback(&callback);
  ASSERT_EQ(0, publisher.CreatePeerConnection(false));
  ASSERT_EQ(0, publisher.OnCreateSourceTrack("a1"));
  // The store knows only "x9" while the offer carries "a1". HasRemoteTrack("a1") is false, so the
  // receiver gets no sink, and it must not be attached to the other audio record either.
  auto other = Record("x9", "audio");
  remote_.AddTrackRecord(kRemoteRecords, "x9", other);
  ASSERT_EQ(0, subscriber.CreatePeerConnection(false));
  ASSERT_TRUE(subscriber.OnSetOfferSdp(publisher.OnRequestOffer(false, false)));
  EXPECT_FALSE(other->GetTrackInfo()->audio_sink);
  subscriber.SetPeerConnectionCallback(nullptr);
}

}  // namespace
}  // namespace zelvo
