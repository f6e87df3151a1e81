/*
 * Drives PeerConnectionManager against a fake kit whose outcomes can be failed, delayed or
 * withheld. The fixture owns one Behaviour that the factory and its connections share by pointer:
 * a test sets it, then makes a request, and the connection reads it at that moment and posts the
 * outcome to the signalling thread. The manager waits for that outcome up to a limit that some
 * tests shorten. An outcome already posted keeps the settings it was posted with, so a test may
 * change the Behaviour while a late one is still pending. Counters on the fake connection show
 * which kit calls were made.
 */
#include "src/rtc/peer_connection_manager.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/event.h"
#include "rtc_base/logging.h"
#include "rtc_base/ref_counted_object.h"
#include "rtc_base/thread.h"
#include "src/common/peer_connection_callback.h"
#include "src/common/user_track_record_callback.h"

namespace zelvo {
namespace {

using webrtc::PeerConnectionInterface;

// Both sections say recvonly, so a test can see whether the manager rewrote the direction in each
// of them. The text also has to parse as a whole, since it serves as a remote description too; the
// names in the BUNDLE group must match the two mid lines.
constexpr char kOfferSdp[] =
    "v=0\r\n"
    "o=- 1 2 IN IP4 127.0.0.1\r\n"
    "s=-\r\n"
    "t=0 0\r\n"
    "a=group:BUNDLE audio video\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "a=rtcp-mux\r\n"
    "a=ice-ufrag:abcd\r\n"
    "a=ice-pwd:abcdefghijklmnopqrstuvwx\r\n"
    "a=fingerprint:sha-256 "
    "AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:"
    "22:33:44:55:66:77:88:99\r\n"
    "a=setup:actpass\r\n"
    "a=mid:audio\r\n"
    "a=recvonly\r\n"
    "a=rtpmap:111 opus/48000/2\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "a=rtcp-mux\r\n"
    "a=ice-ufrag:abcd\r\n"
    "a=ice-pwd:abcdefghijklmnopqrstuvwx\r\n"
    "a=fingerprint:sha-256 "
    "AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:"
    "22:33:44:55:66:77:88:99\r\n"
    "a=setup:actpass\r\n"
    "a=mid:video\r\n"
    "a=recvonly\r\n"
    "a=rtpmap:96 VP8/90000\r\n";

// How the fake connection answers: its observer callbacks come on its own
// "signalling" thread, after `delay_ms`, or never.
struct Behaviour {
  // The order of the fields matters: the case table in RemoteDescriptions fills them by position,
  // as in {true, false, 300}, and leaves sdp at its default.
  bool respond = true;
  bool fail = false;
  int delay_ms = 0;
  std::string sdp = kOfferSdp;
};

class FakePeerConnection : public PeerConnectionInterface {
 public:
  // Both pointers are borrowed. The thread and the behaviour have to outlive the connection, which
  // the order of the fixture's members provides.
  FakePeerConnection(rtc::Thread* signaling, const Behaviour* behaviour)
      : signaling_(signaling), behaviour_(behaviour) {}

  bool AddStream(webrtc::MediaStreamInterface*) override {
    ++streams_added;
    return true;
  }
  void RemoveStream(webrtc::MediaStreamInterface*) override {
    ++streams_removed;
  }
  std::vector<rtc::scoped_refptr<webrtc::RtpSenderInterface>> GetSenders()
      const override {
    return {};
  }
  std::vector<rtc::scoped_refptr<webrtc::RtpReceiverInterface>> GetReceivers()
      const override {
    return {};
  }
  void GetStats(webrtc::RTCStatsCollectorCallback*) override { ++stats_calls; }
  void CreateOffer(webrtc::CreateSessionDescriptionObserver* observer,
                   const RTCOfferAnswerOptions& options) override {
    last_layers = options.num_simulcast_layers;
    Describe(observer);
  }
  void CreateAnswer(webrtc::CreateSessionDescriptionObserver* observer,
                    const RTCOfferAnswerOptions& options) override {
    last_layers = options.num_simulcast_layers;
    Describe(observer);
  }
  void SetLocalDescription(webrtc::SetSessionDescriptionObserver* observer,
                           webrtc::SessionDescriptionInterface* desc) override {
    // The kit's interface passes ownership of the description with the call, so the fake has to
    // delete it.
    delete desc;
    ++local_sets;
    rtc::scoped_refptr<webrtc::SetSessionDescriptionObserver> ref(observer);
    // Posted directly and not through Respond: setting a local description succeeds whatever the
    // behaviour says, and it does not count in delivered_.
    signaling_->PostTask([ref] { ref->OnSuccess(); });
  }
  void SetRemoteDescription(
      webrtc::SetSessionDescriptionObserver* observer,
      webrtc::SessionDescriptionInterface* desc) override {
    delete desc;
    ++remote_sets;
    // Held the way the kit holds it: by reference, until the task ran.
    rtc::scoped_refptr<webrtc::SetSessionDescriptionObserver> ref(observer);
    Respond([ref](bool fail) {
      if (fail)
        ref->OnFailure(std::string("refused"));
      else
        ref->OnSuccess();
    });
  }
  std::unique_ptr<webrtc::SessionDescriptionInterface> local_description_copy()
      const override {
    return nullptr;
  }
  std::unique_ptr<webrtc::SessionDescriptionInterface> remote_description_copy()
      const override {
    return nullptr;
  }
  SignalingState signaling_state() override { return kStable; }
  IceConnectionState ice_connection_state() override {
    return kIceConnectionNew;
  }
  IceGatheringState ice_gathering_state() override { return kIceGatheringNew; }
  void Close() override { ++closes; }

  std::atomic<int> streams_added{0};
  std::atomic<int> streams_removed{0};
  std::atomic<int> stats_calls{0};
  std::atomic<int> remote_sets{0};
  std::atomic<int> local_sets{0};
  std::atomic<int> closes{0};
  std::atomic<int> last_layers{0};

 private:
  void Describe(webrtc::CreateSessionDescriptionObserver* observer) {
    rtc::scoped_refptr<webrtc::CreateSessionDescriptionObserver> ref(observer);
    // Copied when the request is made, so a test that changes the sdp afterwards does not alter
    // the text of an outcome still on its way.
    const std::string sdp = behaviour_->sdp;
    Respond([ref, sdp](bool fail) {
      if (fail) {
        ref->OnFailure(std::string("no codecs"));
        return;
      }
      // The new description belongs to the observer from here on. Its type is "offer" even when
      // CreateAnswer asked for it.
      ref->OnSuccess(webrtc::CreateSessionDescription("offer", sdp, nullptr));
    });
  }
  template <typename Fn>
  void Respond(Fn fn) {
    // Nothing is posted, so the observer hears nothing, its reference is dropped with fn, and
    // delivered_ stays as it was.
    if (!behaviour_->respond)
      return;
    // Taken by value now, because tests reset the shared behaviour while a delayed task is still
    // waiting.
    const bool fail = behaviour_->fail;
    // The task holds a plain pointer into this connection and no reference to it. The factory's
    // list keeps the connection alive, and the fixture stops the thread before that list goes.
    std::atomic<int>* delivered = &delivered_;
    signaling_->PostDelayedTask(
        [fn, fail, delivered] {
          fn(fail);
          // Counted after the observer returned: a test that sees the new count knows that the
          // outcome has been handled completely.
          ++*delivered;
        },
        behaviour_->delay_ms);
  }

 public:
  // Outcomes handed to an observer so far.
  std::atomic<int> delivered_{0};

 private:
  rtc::Thread* const signaling_;
  const Behaviour* const behaviour_;
};

class FakeFactory : public webrtc::PeerConnectionFactoryInterface {
 public:
  FakeFactory(rtc::Thread* signaling, const Behaviour* behaviour)
      : signaling_(signaling), behaviour_(behaviour) {}
  rtc::scoped_refptr<PeerConnectionInterface> CreatePeerConnection(
      const PeerConnectionInterface::RTCConfiguration& config,
      webrtc::PeerConnectionDependencies) override {
    last_tcp_policy = config.tcp_candidate_policy;
    // A refusal leaves `last` and `connections` as they were, so `last` then still names the
    // previous connection.
    if (refuse)
      return nullptr;
    last =
        new rtc::RefCountedObject<FakePeerConnection>(signaling_, behaviour_);
    // Keeps replaced and closed connections alive, so tests can still read their counters.
    connections.push_back(last);
    return last;
  }
  rtc::scoped_refptr<webrtc::MediaStreamInterface> CreateLocalMediaStream(
      const std::string&) override {
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::AudioSourceInterface> CreateAudioSource(
      const cricket::AudioOptions&) override {
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::VideoTrackInterface> CreateVideoTrack(
      const std::string&,
      webrtc::VideoTrackSourceInterface*) override {
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::AudioTrackInterface> CreateAudioTrack(
      const std::string&,
      webrtc::AudioSourceInterface*) override {
    return nullptr;
  }

  bool refuse = false;
  PeerConnectionInterface::TcpCandidatePolicy last_tcp_policy =
      PeerConnectionInterface::kTcpCandidatePolicyEnabled;
  rtc::scoped_refptr<FakePeerConnection> last;
  std::vector<rtc::scoped_refptr<FakePeerConnection>> connections;

 private:
  rtc::Thread* const signaling_;
  const Behaviour* const behaviour_;
};

class LineCounter : public rtc::LogSink {
 public:
  // The logger keeps a bare pointer to the sink, so the destructor has to take it out again. The
  // verbose level lets messages of lower severity through too.
  LineCounter() { rtc::LogMessage::AddLogToStream(this, rtc::LS_VERBOSE); }
  ~LineCounter() override { rtc::LogMessage::RemoveLogToStream(this); }
  void OnLogMessage(const std::string& message) override {
    // The match is on the manager's exact wording; a change to that log line makes the count stay
    // at 0.
    if (message.find(" peerconnection already created:") != std::string::npos)
      ++already_created;
  }
  std::atomic<int> already_created{0};
};

class PeerConnectionManagerTest : public ::testing::Test {
 protected:
  PeerConnectionManagerTest() : signaling_(rtc::Thread::Create()) {
    // The name has to be set before Start; rtc::Thread does not accept one while it runs.
    signaling_->SetName("signaling_thread", nullptr);
    signaling_->Start();
    factory_ =
        new rtc::RefCountedObject<FakeFactory>(signaling_.get(), &behaviour_);
  }
  ~PeerConnectionManagerTest() override {
    // The manager goes while the signalling thread still runs. Stopping the thread next ensures
    // that no pending task touches the connections or the behaviour, which are destroyed after
    // this body.
    manager_.reset();
    signaling_->Stop();
  }
  PeerConnectionManager& Make(bool publish,
                              IUserTrackRecordCallback* records = nullptr) {
    // Replaces an earlier manager, so a reference from a previous call ends here. The one returned
    // is valid until the next Make or until manager_ is reset.
    manager_ =
        std::make_unique<PeerConnectionManager>(factory_, records, publish);
    return *manager_;
  }

  // Declared first and so destroyed last: the factory and its connections point to it.
  Behaviour behaviour_;
  std::unique_ptr<rtc::Thread> signaling_;
  rtc::scoped_refptr<FakeFactory> factory_;
  std::unique_ptr<PeerConnectionManager> manager_;
};

TEST_F(PeerConnectionManagerTest, OfferIsMungedAndTheConnectionReused) {
  LineCounter log;
  PeerConnectionManager& manager = Make(false);
  EXPECT_FALSE(manager.HasLocalSdp());
  const std::string offer = manager.OnRequestOffer(false, false);
  ASSERT_FALSE(offer.empty());
  EXPECT_EQ(std::string::npos, offer.find("recvonly"));
  // The first and the last match differ only if there are at least two. With no match both would
  // be npos, and the check would fail as well.
  EXPECT_NE(offer.find("sendonly"), offer.rfind("sendonly"));  // both
  EXPECT_EQ(1, factory_->last->last_layers.load());
  EXPECT_TRUE(manager.HasLocalSdp());

  // The simulcast flag changes the layer count from 1 to 3. The text stays the same because the
  // fake ignores the options when it answers.
  EXPECT_EQ(offer, manager.OnRequestOffer(false, true));
  EXPECT_EQ(3, factory_->last->last_layers.load());
  EXPECT_EQ(1u, factory_->connections.size());
  // Only the second request found a connection in place; the first one made it.
  EXPECT_EQ(1, log.already_created.load());

  // Deleting keeps the last text; the next request makes a new connection.
  manager.OnDeletePeerConnection();
  EXPECT_EQ(1, factory_->connections[0]->closes.load());
  EXPECT_TRUE(manager.HasLocalSdp());
  EXPECT_EQ(nullptr, manager.GetPeerConnection());
  manager.OnRequestAnswer(false);
  EXPECT_EQ(2u, factory_->connections.size());
}

// Each request waits for its own outcome: a late, failed or missing one is a
// failure of that request and never gives the text of an earlier one.
TEST_F(PeerConnectionManagerTest, EachRequestReportsItsOwnOutcome) {
  PeerConnectionManager& manager = Make(false);
  // The limit has to stay well below the 300 ms delay used further down, or the late answer would
  // arrive in time.
  manager.set_kit_wait_ms_for_testing(100);
  const std::string first = manager.OnRequestOffer(false, false);
  ASSERT_FALSE(first.empty());

  behaviour_.fail = true;
  // An empty text marks the failure, although the manager still has the text of the first offer.
  EXPECT_EQ("", manager.OnRequestAnswer(false));
  behaviour_ = Behaviour();
  behaviour_.respond = false;
  EXPECT_EQ("", manager.OnRequestOffer(false, false));

  // A late answer arrives after its caller gave up; the next request,
  // answered in time with other text, gets its own text.
  behaviour_ = Behaviour();
  behaviour_.delay_ms = 300;
  // Taken before the late request as a base. The first offer and the failed answer were delivered
  // and the unanswered one was not, so this is 2 and the loop below waits for 4: the late outcome
  // and the one after it.
  const int delivered = factory_->last->delivered_;
  EXPECT_EQ("", manager.OnRequestOffer(false, false));
  behaviour_ = Behaviour();
  std::string second = kOfferSdp;
  // The pattern is 7 characters long and so is its replacement. Only the session version changes,
  // from 2 to 3, which is enough to tell the two texts apart.
  second.replace(second.find("o=- 1 2"), 7, "o=- 1 3");
  behaviour_.sdp = second;
  const std::string text = manager.OnRequestOffer(false, false);
  EXPECT_NE(std::string::npos, text.find("o=- 1 3")) << text;
  for (int i = 0; i < 200 && factory_->last->delivered_ < delivered + 2; ++i)
    rtc::Event().Wait(5);
  // The late description was never applied.
  EXPECT_EQ(2, factory_->last->local_sets.load());
}

TEST_F(PeerConnectionManagerTest, RemoteDescriptions) {
  PeerConnectionManager& manager = Make(false);
  manager.set_kit_wait_ms_for_testing(100);
  // Without a connection: parsed, then refused without a kit call.
  EXPECT_FALSE(manager.OnSetOfferSdp(kOfferSdp));
  ASSERT_EQ(0, manager.CreatePeerConnection(false));
  FakePeerConnection* connection = factory_->last.get();

  struct Case {
    Behaviour behaviour;
    bool offer;
    std::string sdp;
    bool expected;
    int kit_calls;
  } cases[] = {
      {{true, false, 0}, true, kOfferSdp, true, 1},
      {{true, true, 0}, true, kOfferSdp, false, 1},
      {{false, false, 0}, true, kOfferSdp, false, 1},    // never confirmed
      {{true, false, 300}, false, kOfferSdp, false, 1},  // confirmed too late
      {{true, false, 0}, false, kOfferSdp, true, 1},     // not the late one's
      {{true, false, 0}, false, "not sdp", false, 0},
  };
  // The cases share one connection and depend on their order. The fourth gives up after 100 ms
  // with its outcome due at 300 ms, so the fifth starts while that one is pending and has to wait
  // for its own.
  for (const Case& c : cases) {
    behaviour_ = c.behaviour;
    const int before = connection->remote_sets;
    const bool result =
        c.offer ? manager.OnSetOfferSdp(c.sdp) : manager.OnSetAnswerSdp(c.sdp);
    EXPECT_EQ(c.expected, result) << c.sdp.size() << " " << c.offer;
    // Counted as a difference, since the connection is shared. The last case expects 0: text that
    // does not parse is turned down before the kit is asked.
    EXPECT_EQ(c.kit_calls, connection->remote_sets - before);
  }
}

// The kit holds each observer by reference: an outcome delivered after the
// manager has gone touches nothing of it (ASan checks).
TEST_F(PeerConnectionManagerTest, LateOutcomeAfterTheManagerWent) {
  PeerConnectionManager& manager = Make(false);
  manager.set_kit_wait_ms_for_testing(20);
  ASSERT_EQ(0, manager.CreatePeerConnection(false));
  // The counter is read after the manager is gone, so the test holds its own reference to the
  // connection.
  rtc::scoped_refptr<FakePeerConnection> connection = factory_->last;
  behaviour_.delay_ms = 150;
  EXPECT_EQ("", manager.OnRequestOffer(false, false));
  EXPECT_FALSE(manager.OnSetOfferSdp(kOfferSdp));
  // Both requests gave up after 20 ms each, while their outcomes are due 150 ms after each was
  // made. The manager is therefore destroyed with two outcomes pending.
  manager_.reset();
  for (int i = 0; i < 400 && connection->delivered_ < 2; ++i)
    rtc::Event().Wait(5);
  EXPECT_EQ(2, connection->delivered_.load());
}

class RecordingCallback : public IPeerConnectionCallback {
 public:
  void OnIceConnectionChangeNotify(int state) override {
    states.push_back(state);
  }
  std::vector<int> states;
};

TEST_F(PeerConnectionManagerTest, IceStatesReachTheCallbackWhileItIsSet) {
  PeerConnectionManager& manager = Make(false);
  RecordingCallback callback;
  manager.SetPeerConnectionCallback(&callback);
  manager.OnIceConnectionChange(PeerConnectionInterface::kIceConnectionFailed);
  manager.SetPeerConnectionCallback(nullptr);
  manager.OnIceConnectionChange(
      PeerConnectionInterface::kIceConnectionDisconnected);
  // 4 is the value of kIceConnectionFailed. The later change is missing here because the callback
  // was cleared first, yet the manager still keeps it as its state.
  EXPECT_EQ(std::vector<int>({4}), callback.states);
  EXPECT_EQ(PeerConnectionInterface::kIceConnectionDisconnected,
            manager.ice_connection_state());
}

TEST_F(PeerConnectionManagerTest, CreationPolicyStreamAndStats) {
  IUserTrackRecordCallback records;
  PeerConnectionManager& manager = Make(true, &records);
  // The factory gives no stream here: the connection is made all the same.
  ASSERT_EQ(0, manager.CreatePeerConnection(false));
  EXPECT_EQ(PeerConnectionInterface::kTcpCandidatePolicyDisabled,
            factory_->last_tcp_policy);
  manager.SetTransportPolicy(2);
  // A direct call makes a new connection even though one exists, unlike OnRequestOffer, which
  // reuses it.
  ASSERT_EQ(0, manager.CreatePeerConnection(true));
  EXPECT_EQ(PeerConnectionInterface::kTcpCandidatePolicyEnabled,
            factory_->last_tcp_policy);
  // A replaced connection is closed.
  EXPECT_EQ(1, factory_->connections[0]->closes.load());

  manager.OnRequestStats();  // no local record yet
  EXPECT_EQ(0, factory_->last->stats_calls.load());
  // An empty record is enough; its presence in the local store is what lets the statistics request
  // through.
  records.AddTrackRecord(kLocalRecords, "1",
                         std::make_shared<ZVTrackInternal>());
  manager.OnRequestStats();
  EXPECT_EQ(1, factory_->last->stats_calls.load());

  factory_->refuse = true;
  EXPECT_EQ(PeerConnectionManager::kCreateFailed,
            manager.CreatePeerConnection(true));
  // The failed attempt leaves no connection at all; the earlier one is not kept as a fallback.
  EXPECT_EQ(nullptr, manager.GetPeerConnection());

  // Without a factory, creation and offer have to fail through their return values, and deleting a
  // connection that was never made has to do nothing harmful.
  PeerConnectionManager no_factory(nullptr, nullptr, false);
  EXPECT_EQ(PeerConnectionManager::kCreateFailed,
            no_factory.CreatePeerConnection(false));
  EXPECT_EQ("", no_factory.OnRequestOffer(false, false));
  no_factory.OnDeletePeerConnection();
}

TEST_F(PeerConnectionManagerTest, IceStateIsKept) {
  PeerConnectionManager& manager = Make(false);
  // Before any connection exists the state is closed, not new.
  EXPECT_EQ(PeerConnectionInterface::kIceConnectionClosed,
            manager.ice_connection_state());
  manager.OnIceConnectionChange(
      PeerConnectionInterface::kIceConnectionChecking);
  EXPECT_EQ(PeerConnectionInterface::kIceConnectionChecking,
            manager.ice_connection_state());
}

}  // namespace
}  // namespace zelvo
