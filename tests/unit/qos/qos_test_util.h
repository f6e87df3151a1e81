#ifndef TESTS_UNIT_QOS_QOS_TEST_UTIL_H_
#define TESTS_UNIT_QOS_QOS_TEST_UTIL_H_

#include <json/value.h>

#include <mutex>
#include <string>
#include <vector>

#include "rtc_base/logging.h"
#include "src/qos/qos_manager.h"

namespace zelvo {
namespace test {

// A fresh directory under /tmp, removed with its content at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);

// The report document held by a cache file; null when the file is empty or
// does not decode.
Json::Value ReadCacheDocument(const std::string& path);
Json::Value ParseOrDie(const std::string& text);

// A manager whose cache file lives in `dir` and whose endpoint refuses
// connections, so that every report stays queued.
QosManager::Config OfflineConfig(const TempDir& dir);

// Collects log lines that contain `filter`.
class LogCapture : public rtc::LogSink {
 public:
  explicit LogCapture(std::string filter);
  ~LogCapture() override;
  void OnLogMessage(const std::string& message) override;
  std::vector<std::string> lines() const;

 private:
  const std::string filter_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_UNIT_QOS_QOS_TEST_UTIL_H_
