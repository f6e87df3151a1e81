/*
 * Uploads posted to the endpoint's path are checked by HandleUpload, which stores the parsed JSON
 * or counts a refusal, and its status picks the reply body. HTTP handlers and the accessors share
 * the stored reports, refusal setting and counter under one mutex, and the accessors return copies
 * that stay valid after the lock is released.
 */
#include "tools/localroom/telemetry/telemetry_endpoint.h"

#include <httplib.h>
#include <json/reader.h>

#include <memory>

#include "rtc_base/logging.h"

namespace zelvo {
namespace localroom {

namespace {

constexpr char kContentType[] = "application/x-gzip";

bool ParseReport(const std::string& body, Json::Value* report) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(body.data(), body.data() + body.size(), report, &errors))
    return false;
  // A missing "items" reads as null and passes, so {} is accepted but {"items":3} is not.
  // isObject() must come first because get() requires an object or null.
  return report->isObject() && (report->get("items", Json::Value()).isArray() ||
                                report->get("items", Json::Value()).isNull());
}

}  // namespace

void TelemetryEndpoint::Register(httplib::Server* server) {
  server->Post(kPath, [this](const httplib::Request& request,
                             httplib::Response& response) {
    response.status = HandleUpload(request.get_header_value("Content-Type"),
                                   request.get_header_value("Content-Encoding"),
                                   request.body);
    response.set_content(response.status == 200 ? "{\"code\":0}" : "{}",
                         "application/json");
  });
}

int TelemetryEndpoint::HandleUpload(const std::string& content_type,
                                    const std::string& content_encoding,
                                    const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  int status = 200;
  Json::Value report;
  // The first failing check decides the status, so a forced refusal hides a wrong content type.
  // The type must match exactly; added parameters give 415.
  if (refusal_status_ != 0)
    status = refusal_status_;
  else if (content_type != kContentType)
    status = 415;
  else if (content_encoding != "gzip" || !ParseReport(body, &report))
    status = 400;
  if (status != 200) {
    ++refused_count_;
    RTC_LOG(LS_INFO) << "zelvo::localroom::TelemetryEndpoint::HandleUpload "
                        "refused with "
                     << status;
    return status;
  }
  reports_.push_back(std::move(report));
  // Each call adds one report, so one pop restores the limit: 1001 becomes 1000.
  if (reports_.size() > kMaxStoredReports)
    reports_.pop_front();
  return status;
}

void TelemetryEndpoint::SetRefusalStatus(int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A stored 200 would skip parsing in HandleUpload and keep a null report, so it maps to 0.
  refusal_status_ = status == 200 ? 0 : status;
}

std::vector<Json::Value> TelemetryEndpoint::reports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<Json::Value>(reports_.begin(), reports_.end());
}

std::vector<Json::Value> TelemetryEndpoint::items() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Json::Value> all;
  for (const Json::Value& report : reports_) {
    // A report without "items" yields null here, which iterates as empty.
    for (const Json::Value& item : report["items"])
      all.push_back(item);
  }
  return all;
}

size_t TelemetryEndpoint::refused_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_count_;
}

}  // namespace localroom
}  // namespace zelvo
