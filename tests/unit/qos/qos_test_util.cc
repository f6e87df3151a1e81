/*
 * These helpers give the QoS tests scratch directories, file access, a config without a reachable
 * server, and captured log lines. A test usually makes a TempDir first, passes it to
 * OfflineConfig, and later reads the manager's cache file back through ReadCacheDocument.
 * LogCapture receives messages between its construction and destruction.
 */
#include "tests/unit/qos/qos_test_util.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "src/common/base64.h"
#include "src/common/json_parse.h"
#include "src/qos/qos_json.h"

namespace zelvo {
namespace test {

TempDir::TempDir() {
  // mkdtemp overwrites the X's in place, so the pattern has to be a writable array.
  char pattern[] = "/tmp/zv_qos_test_XXXXXX";
  const char* made = mkdtemp(pattern);
  path_ = made ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

Json::Value ReadCacheDocument(const std::string& path) {
  bool complete = false;
  std::string decoded =
      Base64Decode(ReadFileText(path), Base64Alphabet::kStandard,
                   Base64Reading::kStrict, &complete);
  // Returned only after a full parse, so callers never see a half-filled value.
  Json::Value document;
  if (!complete || !ParseJson(decoded, &document))
    return Json::Value();
  return document;
}

Json::Value ParseOrDie(const std::string& text) {
  Json::Value value;
  // A parse failure marks the test as failed but doesn't stop it; the value is still returned.
  EXPECT_TRUE(ParseJson(text, &value)) << text;
  return value;
}

QosManager::Config OfflineConfig(const TempDir& dir) {
  QosManager::Config config;
  config.endpoint = "127.0.0.1:9";  // Nothing listens on the discard port.
  config.cache_file = dir.File("zv_rtc_qos.log");
  return config;
}

LogCapture::LogCapture(std::string filter) : filter_(std::move(filter)) {
  rtc::LogMessage::AddLogToStream(this, rtc::LS_VERBOSE);
}

LogCapture::~LogCapture() {
  rtc::LogMessage::RemoveLogToStream(this);
}

void LogCapture::OnLogMessage(const std::string& message) {
  if (message.find(filter_) == std::string::npos)
    return;
  // Messages may arrive from other threads while a test calls lines(), which therefore returns a
  // copy.
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(message);
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

}  // namespace test
}  // namespace zelvo
