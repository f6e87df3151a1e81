// RS-FEC end to end through the local room server: a publisher's camera
// reaches a subscriber whose leg of the forwarder loses packets at random
// and in bursts. With RS-FEC negotiated the subscriber's receiver rebuilds
// lost packets from the FEC stream and frames keep coming; without it no
// FEC packet travels and retransmission alone repairs the loss.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/event.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/room/room_manager.h"
#include "tests/fixtures/local_room_server.h"
#include "tests/integration/room/media_room_client.h"
#include "tools/localroom/media/media_forwarder.h"

namespace zelvo {
namespace {

using test::FrameFeeder;
using test::MediaRoomClient;
using test::PublishResults;
using test::VideoFrames;
using test::WaitUntil;

class LocalRoomEnvironment : public ::testing::Environment {
 public:
  static LocalRoomEnvironment* instance;
  void SetUp() override {
    server = std::make_unique<test::LocalRoomServer>();
    ASSERT_TRUE(server->started());
    server->PointLibraryAtIt();
  }
  void TearDown() override { server.reset(); }
  std::unique_ptr<test::LocalRoomServer> server;
};
LocalRoomEnvironment* LocalRoomEnvironment::instance =
    static_cast<LocalRoomEnvironment*>(
        ::testing::AddGlobalTestEnvironment(new LocalRoomEnvironment()));

localroom::SignalServer& Signal() {
  return LocalRoomEnvironment::instance->server->signal();
}

// Counts the log lines that contain a text; log sinks are called from every
// thread.
class LogCounter : public rtc::LogSink {
 public:
  explicit LogCounter(std::string text) : text_(std::move(text)) {
    rtc::LogMessage::AddLogToStream(this, rtc::LS_VERBOSE);
  }
  ~LogCounter() override { rtc::LogMessage::RemoveLogToStream(this); }
  void OnLogMessage(const std::string& message) override {
    if (message.find(text_) == std::string::npos)
      return;
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
  }
  int count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

 private:
  const std::string text_;
  std::mutex mutex_;
  int count_ = 0;
};

struct LossCase {
  const char* name;
  double share;
  int burst_length;
  bool rsfec;
};

class RsFecLossTest : public ::testing::TestWithParam<LossCase> {
 protected:
  ~RsFecLossTest() override {
    RoomManager::SetFieldTrialRsFec(false);
    RoomManager::SetFieldTrialRsFecAdvertised(false);
  }
};

uint64_t FecPacketsReceived(ZVTrackInternal* track) {
  std::lock_guard<std::mutex> lock(track->shared_fields_mutex());
  return track->GetTrackInfo()->stats.video.fec_packets_received;
}

TEST_P(RsFecLossTest, SubscriberKeepsDecodingThroughALossyLeg) {
  const LossCase& c = GetParam();
  RoomManager::SetFieldTrialRsFec(c.rsfec);
  RoomManager::SetFieldTrialRsFecAdvertised(c.rsfec);
  // The receiver logs its first recovery at once, then at most every ten
  // seconds: each case has a receiver of its own.
  LogCounter recoveries("Recovered media packet with SSRC: ");
  // Outlive the clients, whose threads call them.
  VideoFrames frames;
  PublishResults result;
  MediaRoomClient alice("alice", LocalRoomEnvironment::instance->server.get());
  MediaRoomClient bob("bob", LocalRoomEnvironment::instance->server.get());
  const std::string room = std::string("rsfec-loss-") + c.name;
  alice.Join(room);
  bob.room->SetAutoSubscribe(false);
  bob.Join(room);
  ZVTrackInternal* camera = alice.Camera("cam", false);
  FrameFeeder feeder(alice.sources.back());
  alice.room->Publish({camera}, &result);
  ASSERT_EQ(std::vector<std::string>{"published"}, result.Wait(1));
  std::shared_ptr<ZVTrackInternal> remote = bob.WaitRemote("video");
  ASSERT_TRUE(remote);
  remote->GetTrackInfo()->video_frame_listener = &frames;
  bob.room->Subscribe({remote.get()});
  ASSERT_TRUE(WaitUntil([&] { return frames.frames >= 15; }, 20000))
      << frames.frames;

  localroom::LossPlan plan;
  plan.share = c.share;
  plan.burst_length = c.burst_length;
  ASSERT_TRUE(
      Signal().forwarder()->SetLoss(Signal().SubscribePcOf("bob"), plan));
  const int before = frames.frames;
  // Two seconds of the feed get through the loss, whatever repairs them.
  EXPECT_TRUE(WaitUntil([&] { return frames.frames >= before + 60; }, 30000))
      << frames.frames - before << " frames under loss";
  if (c.rsfec) {
    EXPECT_TRUE(WaitUntil([&] { return recoveries.count() > 0; }, 20000));
    EXPECT_TRUE(
        WaitUntil([&] { return FecPacketsReceived(remote.get()) > 0; }));
  } else {
    EXPECT_EQ(0, recoveries.count());
    EXPECT_EQ(0u, FecPacketsReceived(remote.get()));
  }
  localroom::LossPlan none;
  Signal().forwarder()->SetLoss(Signal().SubscribePcOf("bob"), none);
}

INSTANTIATE_TEST_SUITE_P(Losses,
                         RsFecLossTest,
                         ::testing::Values(LossCase{"Random5", 0.05, 0, true},
                                           LossCase{"Random10", 0.10, 0, true},
                                           LossCase{"Random20", 0.20, 0, true},
                                           LossCase{"BurstsOf2", 0.10, 2, true},
                                           LossCase{"BurstsOf4", 0.10, 4, true},
                                           LossCase{"Random10NackOnly", 0.10, 0,
                                                    false}),
                         [](const ::testing::TestParamInfo<LossCase>& info) {
                           return std::string(info.param.name);
                         });

// What arrived at a rate cap and what it dropped, for rates over windows.
struct CapSample {
  int64_t time_ms;
  uint64_t bytes_arrived;
  uint64_t packets_dropped;
};

CapSample SampleCap(const std::string& pc) {
  localroom::RateCappedQueue::Counters counters;
  EXPECT_TRUE(Signal().forwarder()->GetRateCapCounters(pc, &counters));
  return {rtc::TimeMillis(), counters.bytes_queued + counters.bytes_dropped,
          counters.packets_dropped};
}

int64_t RateBps(const CapSample& then, const CapSample& now) {
  const int64_t span_ms = std::max<int64_t>(now.time_ms - then.time_ms, 1);
  return static_cast<int64_t>(now.bytes_arrived - then.bytes_arrived) * 8 *
         1000 / span_ms;
}

// The cap's samples every 250 ms until `done` holds for the newest sample
// and one at least `window_ms` older, or `limit_ms` passed.
template <typename Done>
bool SampleCapUntil(const std::string& pc,
                    int64_t window_ms,
                    int64_t limit_ms,
                    std::vector<CapSample>* samples,
                    Done done) {
  const int64_t start_ms = rtc::TimeMillis();
  for (;;) {
    const CapSample& now = samples->back();
    for (const CapSample& then : *samples) {
      if (now.time_ms - then.time_ms < window_ms)
        break;
      if (done(then, now))
        return true;
    }
    if (rtc::TimeMillis() - start_ms > limit_ms)
      return false;
    rtc::Event().Wait(250);
    samples->push_back(SampleCap(pc));
  }
}

// A publisher whose uplink the forwarder caps below what it sends, behind
// a 200 ms queue, brings its send rate under the cap within 10 s and then
// stays there without overflowing the queue: the forwarder's delay-based
// estimate sees the queue build and its REMB holds the sender back before
// the queue is full. (With loss as the only signal the sender would find
// the cap by overflowing the queue, and again each time its estimate grew
// past it.)
TEST(CappedUplinkTest, PublisherSettlesUnderTheCapWithoutSustainedLoss) {
  // The 640x360 feed is sent at about 800 kbit/s here: a 1 Mbit/s cap
  // would never bind.
  constexpr int64_t kCapBps = 500000;
  constexpr int64_t kWindowMs = 2000;
  // Longer than the time the estimate takes to grow from its cut back to
  // the cap, so that a sender that overflows the queue on each approach
  // shows drops in every such window.
  constexpr int64_t kQuietWindowMs = 8000;
  PublishResults result;
  MediaRoomClient alice("capped-alice",
                        LocalRoomEnvironment::instance->server.get());
  alice.Join("capped-room");
  ZVTrackInternal* camera = alice.Camera("cam", false);
  FrameFeeder feeder(alice.sources.back());
  alice.room->Publish({camera}, &result);
  ASSERT_EQ(std::vector<std::string>{"published"}, result.Wait(1));
  // Only a sender above the cap has something to find.
  const bool above = WaitUntil(
      [&] {
        std::lock_guard<std::mutex> lock(camera->shared_fields_mutex());
        return camera->GetTrackInfo()->stats.bitrate_bps > kCapBps * 6 / 5;
      },
      15000);
  if (!above)
    GTEST_SKIP() << "the publisher never sent above " << kCapBps << " bit/s";
  const std::string pc = Signal().PublishPcOf("capped-alice");
  ASSERT_TRUE(Signal().forwarder()->SetRateCap(pc, kCapBps, 200));
  EXPECT_FALSE(Signal().forwarder()->SetRateCap("no-such-pc", kCapBps, 200));

  std::vector<CapSample> samples = {SampleCap(pc)};
  EXPECT_TRUE(SampleCapUntil(pc, kWindowMs, 10000, &samples,
                             [&](const CapSample& then, const CapSample& now) {
                               return RateBps(then, now) <= kCapBps;
                             }))
      << "no " << kWindowMs << " ms under " << kCapBps
      << " bit/s within 10 s of the cap";
  // Settled: a long window with no drop at all, the sender still using
  // most of the link.
  int64_t quiet_rate_bps = 0;
  const bool quiet = SampleCapUntil(
      pc, kQuietWindowMs, 30000, &samples,
      [&](const CapSample& then, const CapSample& now) {
        quiet_rate_bps = RateBps(then, now);
        return now.packets_dropped == then.packets_dropped &&
               quiet_rate_bps <= kCapBps && quiet_rate_bps >= kCapBps / 2;
      });
  EXPECT_TRUE(quiet) << "no " << kQuietWindowMs << " ms without drops at "
                     << kCapBps / 2 << ".." << kCapBps << " bit/s; "
                     << samples.back().packets_dropped << " dropped in all";

  ASSERT_TRUE(Signal().forwarder()->SetRateCap(pc, 0, 0));
  localroom::RateCappedQueue::Counters counters;
  EXPECT_FALSE(Signal().forwarder()->GetRateCapCounters(pc, &counters));
}
}  // namespace
}  // namespace zelvo
