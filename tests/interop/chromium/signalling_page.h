#ifndef TESTS_INTEROP_CHROMIUM_SIGNALLING_PAGE_H_
#define TESTS_INTEROP_CHROMIUM_SIGNALLING_PAGE_H_

#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "httplib.h"

namespace zelvo {
namespace test {

// Serves one page to Chromium on loopback and carries the page's side of an
// offer/answer exchange: "/mode" tells the page its role, "/remote" hands it
// our description, and the page posts its own description ("/local"), its
// statistics as JSON ("/stats") and any error ("/error"). "/round" counts
// the exchanges, for pages that answer new offers.
class SignallingPage {
 public:
  static constexpr std::chrono::seconds kTimeout{20};

  SignallingPage(std::string html, std::string mode);
  ~SignallingPage();
  SignallingPage(const SignallingPage&) = delete;
  SignallingPage& operator=(const SignallingPage&) = delete;

  std::string url() const;
  void SetRemote(const std::string& sdp);
  // A new offer for the page to answer in `mode`; WaitLocal then waits for
  // that answer.
  void Renegotiate(const std::string& mode, const std::string& sdp);
  // The page's description, or empty after the time limit (or an error).
  std::string WaitLocal();
  // The page's latest statistics once `done` accepts them, or the last ones
  // seen at the time limit (or an error).
  Json::Value WaitStats(const std::function<bool(const Json::Value&)>& done);
  std::string error();

 private:
  void Store(std::string* field, const std::string& body);
  static Json::Value ParseJson(const std::string& text);

  const std::string html_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string mode_;
  int round_ = 0;
  std::string remote_;
  std::string local_;
  std::string stats_;
  std::string error_;
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_INTEROP_CHROMIUM_SIGNALLING_PAGE_H_
