#ifndef TOOLS_LOCALROOM_TELEMETRY_TELEMETRY_ENDPOINT_H_
#define TOOLS_LOCALROOM_TELEMETRY_TELEMETRY_ENDPOINT_H_

#include <json/value.h>

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace zelvo {
namespace localroom {

// The local room server's telemetry endpoint: POST "/v1/rtcevent" with one
// gzip-compressed JSON report document. It keeps the reports it accepts, so
// that tests can look at what the library uploaded, and can be told to
// refuse uploads. Safe to use from any thread.
class TelemetryEndpoint {
 public:
  static constexpr char kPath[] = "/v1/rtcevent";
  // The oldest reports are forgotten beyond this many.
  static constexpr size_t kMaxStoredReports = 1000;

  TelemetryEndpoint() = default;
  TelemetryEndpoint(const TelemetryEndpoint&) = delete;
  TelemetryEndpoint& operator=(const TelemetryEndpoint&) = delete;

  // Adds the upload path to `server` (HTTP or HTTPS); this endpoint must
  // outlive the server.
  void Register(httplib::Server* server);

  // One upload whose body the HTTP server has already un-gzipped. Returns
  // the HTTP status: 200 accepted, 415 not "application/x-gzip", 400 not
  // gzip-encoded or not a report document, or the refusal status.
  int HandleUpload(const std::string& content_type,
                   const std::string& content_encoding,
                   const std::string& body);

  // Answers every upload with `status` (not 200) and keeps nothing; 0 ends
  // the refusal.
  void SetRefusalStatus(int status);

  // Accepted reports, oldest first.
  std::vector<Json::Value> reports() const;
  // The items of every accepted report, in upload order.
  std::vector<Json::Value> items() const;
  size_t refused_count() const;

 private:
  mutable std::mutex mutex_;
  std::deque<Json::Value> reports_;  // Guarded by mutex_.
  int refusal_status_ = 0;           // Guarded by mutex_.
  size_t refused_count_ = 0;         // Guarded by mutex_.
};

}  // namespace localroom
}  // namespace zelvo

#endif  // TOOLS_LOCALROOM_TELEMETRY_TELEMETRY_ENDPOINT_H_
