#include "src/signal/signal_manager.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/common/field_trial_switches.h"
#include "src/common/signal_callback.h"
#include "src/common/user_track_record_callback.h"

namespace zelvo {
namespace {

// Records the peer-connection calls the manager makes.
class FakePeerConnection : public ISignalCallback {
 public:
  int CreatePeerConnection(bool force) override {
    calls.push_back(std::string("CreatePeerConnection:") + (force ? "1" : "0"));
    return 0;
  }
  void OnDeletePeerConnection() override {}
  bool HasLocalSdp() override {
    calls.push_back("HasLocalSdp");
    return has_local_sdp;
  }
  std::string OnRequestOffer(bool ice_restart, bool multi_stream) override {
    calls.push_back("OnRequestOffer");
    return "v=0\n";
  }
  std::string OnRequestAnswer(bool) override { return std::string(); }
  bool OnSetOfferSdp(const std::string&) override { return true; }
  bool OnSetAnswerSdp(const std::string&) override { return true; }
  int OnCreateSourceTrack(const std::string&) override { return 0; }
  void OnRemoveSourceTrack(const std::string&) override {}
  void OnRemoveRemoteTrack(const std::string&) override {}
  void OnRequestStats() override {}
  int OnUpdateSourceTrackParameters(const std::string&) override { return 0; }

  bool has_local_sdp = false;
  std::vector<std::string> calls;
};

class SignalManagerTest : public ::testing::Test {
 protected:
  FakePeerConnection peer_connection_;
  IUserTrackRecordCallback records_;
};

TEST_F(SignalManagerTest, KeepsItsDefaultsAndTexts) {
  SignalManager manager(nullptr, &peer_connection_, &records_, nullptr, true);
  EXPECT_EQ("forceUdp", manager.transport_policy());
  const std::pair<int, const char*> policies[] = {{1, "forceTcp"},
                                                  {5, "forceTcp"},
                                                  {2, "preferUdp"},
                                                  {-1, "preferUdp"},
                                                  {0, "forceUdp"}};
  for (const auto& c : policies) {
    manager.SetTransportPolicy(c.first);
    EXPECT_EQ(c.second, manager.transport_policy()) << c.first;
  }
  EXPECT_EQ("1", manager.NextRpcId());
  EXPECT_EQ("2", manager.NextRpcId());
  EXPECT_EQ(7, manager.GetIceConnectionState());
  EXPECT_FALSE(manager.IsRestartingIce());
  EXPECT_FALSE(manager.HasPCId());
  manager.SetPCId("pc1");
  EXPECT_TRUE(manager.HasPCId());
  EXPECT_EQ("pc1", manager.GetPCId());
  manager.SetPCId("");
  EXPECT_FALSE(manager.HasPCId());
  manager.SetUserId("u");
  EXPECT_EQ("u", manager.GetUserId());
  EXPECT_STREQ("Connected", SignalManager::IceStateName(2));
  EXPECT_STREQ("Max", SignalManager::IceStateName(7));
  EXPECT_STREQ("", SignalManager::IceStateName(8));
  EXPECT_STREQ("", SignalManager::IceStateName(-1));
}

TEST_F(SignalManagerTest, SwitchesRsFecOffWithoutServerPayloadType) {
  SignalManager manager(nullptr, &peer_connection_, &records_, nullptr, true);
  FieldTrialSwitches::Set(FieldTrialSwitches::kRsFec, true);
  FieldTrialSwitches::Set(FieldTrialSwitches::kRsFecAdvertised, true);
  manager.UpdateRtpCaps("{\"x\":\"sendRsFecPayloadType\"}");
  EXPECT_NE(std::string::npos,
            FieldTrialSwitches::Text().find("WebRTC-RSFEC-01/Enabled/"));
  manager.UpdateRtpCaps("");
  const std::string text = FieldTrialSwitches::Text();
  EXPECT_NE(std::string::npos, text.find("WebRTC-RSFEC-01/Disabled/"));
  EXPECT_NE(std::string::npos,
            text.find("WebRTC-RSFEC-01-Advertised/Disabled/"));
}

TEST_F(SignalManagerTest, PreparesThePeerConnectionBeforeTheSdp) {
  SignalManager publisher(nullptr, &peer_connection_, &records_, nullptr, true);
  // Unparsable parameters: the SDP is empty, the preparation still ran.
  publisher.SetRemoteParameters("{}", "", "", "");
  EXPECT_EQ("", publisher.CreateOfferAnswerSdp());
  EXPECT_EQ((std::vector<std::string>{"HasLocalSdp", "OnRequestOffer"}),
            peer_connection_.calls);

  peer_connection_.calls.clear();
  SignalManager subscriber(nullptr, &peer_connection_, &records_, nullptr,
                           false);
  // No remote records: the offer is the plain one.
  EXPECT_EQ("", subscriber.CreateOffer());
  EXPECT_EQ((std::vector<std::string>{"CreatePeerConnection:0"}),
            peer_connection_.calls);
}

}  // namespace
}  // namespace zelvo
