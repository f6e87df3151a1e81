/*
 * Serves one test page over loopback HTTP and passes session descriptions, statistics and errors
 * between the page's script and the test. The handlers run on the server's threads and the test
 * calls from its own, so the values that change are guarded by one mutex. What the page posts is
 * stored under that lock and wakes the waiting calls, which also end when the page reports an
 * error. What the page fetches is whatever the test set last.
 */
#include "tests/interop/chromium/signalling_page.h"

#include <memory>
#include <utility>

namespace zelvo {
namespace test {

// wait_for() takes the duration by reference, and before C++17 that requires a definition outside
// the class.
constexpr std::chrono::seconds SignallingPage::kTimeout;

SignallingPage::SignallingPage(std::string html, std::string mode)
    : html_(std::move(html)), mode_(std::move(mode)) {
  server_.Get("/", [this](const httplib::Request&, httplib::Response& out) {
    out.set_content(html_, "text/html");
  });
  server_.Get("/mode", [this](const httplib::Request&, httplib::Response& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    out.set_content(mode_, "text/plain");
  });
  server_.Get("/round",
              [this](const httplib::Request&, httplib::Response& out) {
                std::lock_guard<std::mutex> lock(mutex_);
                out.set_content(std::to_string(round_), "text/plain");
              });
  server_.Get("/remote",
              [this](const httplib::Request&, httplib::Response& out) {
                std::lock_guard<std::mutex> lock(mutex_);
                // The page's poll() takes only status 200 as an answer, so 204 makes it ask again.
                if (remote_.empty())
                  out.status = 204;
                else
                  out.set_content(remote_, "text/plain");
              });
  server_.Post("/local",
               [this](const httplib::Request& in, httplib::Response&) {
                 Store(&local_, in.body);
               });
  server_.Post("/stats",
               [this](const httplib::Request& in, httplib::Response&) {
                 Store(&stats_, in.body);
               });
  server_.Post("/error",
               [this](const httplib::Request& in, httplib::Response&) {
                 Store(&error_, in.body);
               });
  // Binding before the thread starts means url() has its port as soon as the constructor returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

SignallingPage::~SignallingPage() {
  // Ends the listening call, without which join() would not return.
  server_.stop();
  thread_.join();
}

std::string SignallingPage::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void SignallingPage::SetRemote(const std::string& sdp) {
  std::lock_guard<std::mutex> lock(mutex_);
  remote_ = sdp;
}

void SignallingPage::Renegotiate(const std::string& mode,
                                 const std::string& sdp) {
  // One lock covers all four changes, so a page that sees the new round also finds its mode and
  // offer. Clearing local_ keeps WaitLocal() from returning the previous round's answer.
  std::lock_guard<std::mutex> lock(mutex_);
  mode_ = mode;
  remote_ = sdp;
  local_.clear();
  ++round_;
}

std::string SignallingPage::WaitLocal() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, kTimeout,
                    [this] { return !local_.empty() || !error_.empty(); });
  // Empty if the time ran out or the page failed before posting a description.
  return local_;
}

Json::Value SignallingPage::WaitStats(
    const std::function<bool(const Json::Value&)>& done) {
  Json::Value stats;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, kTimeout, [&] {
    // Parsed again at each wake-up, so the caller gets the latest statistics even when the
    // condition was never met.
    stats = ParseJson(stats_);
    return done(stats) || !error_.empty();
  });
  return stats;
}

std::string SignallingPage::error() {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void SignallingPage::Store(std::string* field, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  *field = body;
  changed_.notify_all();
}

Json::Value SignallingPage::ParseJson(const std::string& text) {
  Json::Value json(Json::objectValue);
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(
      Json::CharReaderBuilder().newCharReader());
  // Text such as "[1]" parses but has no members to look up, so it becomes an empty object, as
  // does text that fails to parse.
  if (!reader->parse(text.data(), text.data() + text.size(), &json, &errors) ||
      !json.isObject())
    return Json::Value(Json::objectValue);
  return json;
}

}  // namespace test
}  // namespace zelvo
