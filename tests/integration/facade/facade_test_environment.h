#ifndef TESTS_INTEGRATION_FACADE_FACADE_TEST_ENVIRONMENT_H_
#define TESTS_INTEGRATION_FACADE_FACADE_TEST_ENVIRONMENT_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/fixtures/pulse_daemon.h"
#include "tests/integration/facade/local_room_process.h"
#include "tests/unit/room/recording_client_listener.h"
#include "zvrtc/zvrtc.h"

namespace zelvo {
namespace test {

// What a program of these tests runs against, started before its first test:
// the local room server program on loopback (the library's settings point at
// it) and
// a private PulseAudio daemon with the null sink "zv_sink" and the null
// source "zv_source", which the engine's audio device module opens. The
// tests reach the library through its public headers only.
class FacadeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    pulse_ = std::make_unique<zvtest::PulseDaemon>();
    ASSERT_TRUE(pulse_->running());
    server_ = std::make_unique<LocalRoomProcess>(ZV_LOCALROOM_PROGRAM);
    ASSERT_TRUE(server_->started());
    server_->PointLibraryAtIt();
  }
  void TearDown() override {
    server_.reset();
    pulse_.reset();
  }

  // "127.0.0.1:port" of the room service.
  static std::string ServiceHost() { return instance->server_->service_host(); }
  static zvtest::PulseDaemon& Pulse() { return *instance->pulse_; }

  // A room token from the room service's application path, as an
  // application gets one.
  static std::string TokenFor(const std::string& room,
                              const std::string& user) {
    std::string token;
    EXPECT_EQ(0, GetRoomToken_s("", room, user, ServiceHost(), 3, &token));
    return token;
  }

  static FacadeEnvironment* const instance;

 private:
  std::unique_ptr<zvtest::PulseDaemon> pulse_;
  std::unique_ptr<LocalRoomProcess> server_;
};

inline FacadeEnvironment* const FacadeEnvironment::instance =
    static_cast<FacadeEnvironment*>(
        ::testing::AddGlobalTestEnvironment(new FacadeEnvironment()));

// Waits until `condition` holds or `timeout_ms` passed; the last answer.
template <typename Condition>
bool WaitUntil(Condition condition, int timeout_ms = 10000) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

// Results of the listeners that answer one request each, as lines.
class ResultLines {
 public:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ThreadName() != "ZVSignalEngine")
      all_on_engine = false;
    lines_.push_back(line);
    cond_.notify_all();
  }
  // The lines once `count` arrived, or after 10 s.
  std::vector<std::string> Wait(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait_for(lock, std::chrono::seconds(10),
                   [&] { return lines_.size() >= count; });
    return lines_;
  }
  // Whether every line came from a callback on the engine thread.
  std::atomic<bool> all_on_engine{true};

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<std::string> lines_;
};

class PublishResult : public ZVPublishResultCallback, public ResultLines {
 public:
  void OnPublished() override { Add("published"); }
  void OnPublishError(int code, const std::string&) override {
    Add("error " + std::to_string(code));
  }
};

class RoleResult : public ZVClientRoleListener, public ResultLines {
 public:
  void OnClientRoleChanged(ZVClientRole role) override {
    Add("role " + std::to_string(static_cast<int>(role)));
  }
  void OnClientRoleError(int code, const std::string&) override {
    Add("error " + std::to_string(code));
  }
};

class RelayResult : public ZVMediaRelayListener, public ResultLines {
 public:
  void OnMediaRelaySuccess(const std::map<std::string, int>&) override {
    Add("relayed");
  }
  void OnMediaRelayError(int code, const std::string&) override {
    Add("error " + std::to_string(code));
  }
};

class LiveResult : public ZVLiveStreamingListener, public ResultLines {
 public:
  void OnStarted(const std::string& id) override { Add("started " + id); }
  void OnStopped(const std::string& id) override { Add("stopped " + id); }
  void OnTranscodingTracksUpdated(const std::string& id) override {
    Add("updated " + id);
  }
  void OnError(const std::string& id,
               const ZVLiveStreamingErrorInfo& error) override {
    Add("error " + id + " " + std::to_string(error.code));
  }
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_INTEGRATION_FACADE_FACADE_TEST_ENVIRONMENT_H_
