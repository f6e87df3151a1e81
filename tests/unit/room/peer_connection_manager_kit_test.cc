// The peer-connection manager over the kit's real peer connections: two
// managers negotiate as a publishing and a subscribing side.
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "pc/peer_connection_factory.h"
#include "rtc_base/event.h"
#include "src/rtc/peer_connection_manager.h"
#include "src/common/user_track_record_callback.h"

namespace zelvo {
namespace {

using webrtc::PeerConnectionInterface;

class TestManager : public PeerConnectionManager {
 public:
  using PeerConnectionManager::media_stream;
  using PeerConnectionManager::PeerConnectionManager;
};

TEST(PeerConnectionManagerKitTest, PublisherAndSubscriberNegotiate) {
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory =
      webrtc::CreatePeerConnectionFactory(nullptr, nullptr, nullptr);
  ASSERT_TRUE(factory);
  IUserTrackRecordCallback records;

  // The capability offer of a track-less connection.
  PeerConnectionManager capability(factory, nullptr, false);
  const std::string capabilities = capability.OnRequestOffer(false, false);
  EXPECT_NE(std::string::npos, capabilities.find("m=audio")) << capabilities;
  EXPECT_NE(std::string::npos, capabilities.find("m=video"));

  TestManager publisher(factory, &records, true);
  TestManager subscriber(factory, &records, false);
  ASSERT_EQ(0, publisher.CreatePeerConnection(false));
  ASSERT_TRUE(publisher.media_stream());
  auto audio = factory->CreateAudioTrack(
      "1", factory->CreateAudioSource(cricket::AudioOptions()).get());
  publisher.media_stream()->AddTrack(audio.get());

  const std::string offer = publisher.OnRequestOffer(false, false);
  ASSERT_FALSE(offer.empty());
  EXPECT_EQ(std::string::npos, offer.find("recvonly"));
  ASSERT_EQ(0, subscriber.CreatePeerConnection(false));
  ASSERT_TRUE(subscriber.OnSetOfferSdp(offer));
  const std::string answer = subscriber.OnRequestAnswer(false);
  ASSERT_FALSE(answer.empty());
  ASSERT_TRUE(publisher.OnSetAnswerSdp(answer));

  // Candidates travel with the server's descriptions only (its side is
  // ICE-lite), so two clients never connect to each other: the ICE state has
  // left "closed" and that is all.
  EXPECT_NE(PeerConnectionInterface::kIceConnectionClosed,
            publisher.ice_connection_state());

  // Statistics are asked for once the side has a record.
  records.AddTrackRecord(kLocalRecords, "1",
                         std::make_shared<ZVTrackInternal>());
  publisher.OnRequestStats();
  for (int i = 0; i < 100 && !publisher.last_stats_report(); ++i)
    rtc::Event().Wait(20);
  EXPECT_TRUE(publisher.last_stats_report());

  publisher.OnDeletePeerConnection();
  subscriber.OnDeletePeerConnection();
  EXPECT_EQ(nullptr, publisher.GetPeerConnection());
}

}  // namespace
}  // namespace zelvo
