#include "src/qos/qos_manager.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/common/base64.h"
#include "src/common/json_parse.h"
#include "src/common/platform_event.h"
#include "src/common/settings.h"
#include "src/qos/qos_json.h"
#include "src/qos/qos_redaction.h"

namespace zelvo {

namespace {

constexpr int kIdleWaitMs = 500;
constexpr char kQosVersion[] = "2.0";
constexpr char kSdkVersion[] = "5.0.0-75ce501";

std::string MakeManagerId() {
  return std::to_string(rtc::TimeMillis()) + std::to_string(std::rand());
}

bool HasUrgentItem(const QosManager::ItemList& items) {
  for (const auto& item : items) {
    if (item->urgent)
      return true;
  }
  return false;
}

// A log line holds one line of text.
std::string WithoutTrailingNewline(std::string text) {
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

}  // namespace

QosManager& QosManager::GetInstance() {
  // Never destroyed: objects whose destructors run after it at exit may still
  // report. Exit only shuts it down, which keeps later items in the file.
  static QosManager* instance = [] {
    auto* manager = new QosManager(DefaultConfig());
    manager->process_instance_ = true;
    std::atexit(&ShutdownAtExit);
    return manager;
  }();
  return *instance;
}

void QosManager::ShutdownAtExit() {
  GetInstance().Shutdown();
}

QosManager::Config QosManager::DefaultConfig() {
  Config config;
  config.endpoint = Settings::Get().qos_endpoint;
  config.ca_file = Settings::Get().ca_file;
  return config;
}

QosManager::QosManager(const Config& config)
    : config_(config),
      uploader_(config.endpoint, config.ca_file),
      manager_id_(MakeManagerId()) {
  upload_thread_ = rtc::Thread::Create();
  upload_thread_->SetName("QosUploadThread");
  upload_thread_->Start();
  upload_thread_->PostTask([this] { UploadThreadWorker(); });
  RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::QosManager QosManager";

  std::lock_guard<std::mutex> lock(lock_);
  ReopenFileLocked(false);
  size_t item_count = 0;
  std::string recovered = ReadReportFromFileLocked(&item_count);
  if (!recovered.empty()) {
    EnqueueReportLocked(std::move(recovered), false, item_count);
    wake_event_.Set();
  }
}

QosManager::~QosManager() {
  Shutdown();
  std::lock_guard<std::mutex> lock(lock_);
  if (cache_file_) {
    std::fclose(cache_file_);
    cache_file_ = nullptr;
  }
}

void QosManager::Shutdown() {
  if (stop_.exchange(true))
    return;
  stop_event_.Set();
  wake_event_.Set();
  {
    std::lock_guard<std::mutex> lock(lock_);
    ReopenFileLocked(true);
    SyncReportToFileLocked();
  }
  upload_thread_->Stop();
  std::lock_guard<std::mutex> lock(lock_);
  if (!upload_queue_.empty()) {
    RTC_LOG(LS_INFO) << "zelvo::QosManager::Shutdown dropped "
                     << upload_queue_.size() << " unsent reports";
  }
}

std::shared_ptr<QosItem> QosManager::NewItem(QosEventId event) const {
  std::string session_id;
  {
    std::lock_guard<std::mutex> lock(lock_);
    session_id = session_id_;
  }
  return std::make_shared<QosItem>(std::move(session_id), event,
                                   rtc::TimeUTCMillis());
}

void QosManager::HandleReport(std::shared_ptr<QosItem> item) {
  if (!item)
    return;
  item->Seal();  // Outside the lock: the costly part of an item.
  std::lock_guard<std::mutex> lock(lock_);
  const bool urgent = item->urgent;
  pending_.push_back(std::move(item));
  if (stop_) {
    // Nothing uploads any more: every item stays in the file for the next
    // process.
    ReopenFileLocked(true);
    SyncReportToFileLocked();
    return;
  }
  if (cached_.size() + pending_.size() >= kReportItemCount || urgent) {
    ItemList batch = std::move(pending_);
    batch.insert(batch.end(), cached_.begin(), cached_.end());
    pending_.clear();
    cached_.clear();
    const bool urgent_batch = HasUrgentItem(batch);
    EnqueueReportLocked(BuildReportTextLocked(batch, false), urgent_batch,
                        batch.size());
    RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::HandleReport report and "
                           "reset file";
    ReopenFileLocked(true);
    wake_event_.Set();
  } else if (pending_.size() >= kSyncItemCount) {
    RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::HandleReport sync file";
    ReopenFileLocked(true);
    SyncReportToFileLocked();
  }
}

void QosManager::SetSessionId(const std::string& session_id) {
  std::lock_guard<std::mutex> lock(lock_);
  session_id_ = session_id;
}

void QosManager::SetUserBase(const std::string& app_id,
                             const std::string& user_id,
                             const std::string& room_name) {
  std::lock_guard<std::mutex> lock(lock_);
  user_base_["app_id"] = app_id;
  user_base_["user_id"] = user_id;
  user_base_["room_name"] = room_name;
  user_base_text_ = MakeHeaderText(user_base_);
}

void QosManager::SetBaseInfo(const PlatformInfo& info) {
  std::lock_guard<std::mutex> lock(lock_);
  base_["qos_version"] = kQosVersion;
  base_["bundle_id"] = info.bundle_id;
  base_["app_version"] = info.app_version;
  base_["sdk_version"] = info.sdk_version;
  base_["components_version"] = info.components + ";" + kSdkVersion;
  base_["device_id"] = info.device_id;
  base_["device_model"] = info.device_model;
  base_["os_platform"] = info.os_platform;
  base_["os_version"] = info.os_version;
  base_text_ = MakeHeaderText(base_);
}

std::string QosManager::BuildReportJson(const ItemList& items) const {
  std::lock_guard<std::mutex> lock(lock_);
  return BuildReportTextLocked(items, false);
}

std::string QosManager::BuildReportTextLocked(const ItemList& items,
                                              bool redacted) const {
  // The compact writer's form of {"base", "items", "user_base"}, keys in
  // order, joined from texts made once per item and per header.
  std::string text = "{\"base\":";
  text += redacted ? base_text_.redacted : base_text_.plain;
  text += ",\"items\":";
  if (items.empty()) {
    text += "null";
  } else {
    text += '[';
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0)
        text += ',';
      text += items[i]->ReportText(redacted);
    }
    text += ']';
  }
  text += ",\"user_base\":";
  text += redacted ? user_base_text_.redacted : user_base_text_.plain;
  text += "}\n";
  return text;
}

QosManager::HeaderText QosManager::MakeHeaderText(const Json::Value& header) {
  Json::Value redacted = header;
  RedactSecrets(&redacted);
  HeaderText text;
  text.plain = WithoutTrailingNewline(WriteCompactJson(header));
  text.redacted = WithoutTrailingNewline(WriteCompactJson(redacted));
  return text;
}

void QosManager::EnqueueReportLocked(std::string text,
                                     bool urgent,
                                     size_t item_count) {
  size_t dropped_items = 0;
  size_t dropped_reports = 0;
  while (!upload_queue_.empty() &&
         upload_queue_.size() >= config_.max_queued_reports) {
    auto victim = upload_queue_.begin();
    for (auto it = upload_queue_.begin(); it != upload_queue_.end(); ++it) {
      if (!it->urgent) {
        victim = it;
        break;
      }
    }
    dropped_items += victim->item_count;
    ++dropped_reports;
    upload_queue_.erase(victim);
  }
  if (dropped_reports > 0) {
    RTC_LOG(LS_WARNING) << "zelvo::QosManager::EnqueueReport upload queue "
                           "full, dropped "
                        << dropped_items << " items in " << dropped_reports
                        << " reports";
  }
  QueuedReport report;
  report.id = next_report_id_++;
  report.text = std::move(text);
  report.urgent = urgent;
  report.item_count = item_count;
  upload_queue_.push_back(std::move(report));
}

int QosManager::ReopenFileLocked(bool truncate) {
  if (!cache_path_logged_) {
    cache_path_logged_ = true;
    RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::ReopenFile cache file "
                        << config_.cache_file;
  }
  // A handle already open for writing is emptied in place: closing and
  // truncating a file by name makes the file system flush it, which would
  // stall the reporting thread on every tenth item.
  if (truncate && cache_file_writable_ && cache_file_) {
    std::rewind(cache_file_);
    if (ftruncate(fileno(cache_file_), 0) == 0)
      return 0;
  }
  if (cache_file_) {
    std::fclose(cache_file_);
    cache_file_ = nullptr;
  }
  cache_file_ = std::fopen(config_.cache_file.c_str(), truncate ? "w+" : "r");
  cache_file_writable_ = truncate && cache_file_;
  return cache_file_ ? 0 : -1;
}

void QosManager::SyncReportToFileLocked() {
  cached_.insert(cached_.end(), pending_.begin(), pending_.end());
  pending_.clear();
  if (cached_.empty())
    return;
  std::string text = Base64Encode(BuildReportTextLocked(cached_, true));
  if (!cache_file_)
    return;
  size_t written = std::fwrite(text.data(), 1, text.size(), cache_file_);
  std::fflush(cache_file_);
  RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::SyncReportToFile sync file with "
                      << text.size() << " open "
                      << static_cast<const void*>(cache_file_) << " ret "
                      << written;
}

std::string QosManager::ReadReportFromFileLocked(size_t* item_count) {
  if (!cache_file_) {
    RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::ReadReportFromFile No cache "
                           "file exist";
    return std::string();
  }
  std::string content;
  if (std::fseek(cache_file_, 0, SEEK_END) == 0) {
    long size = std::ftell(cache_file_);
    if (size > kMaxCacheFileBytes) {
      RTC_LOG(LS_WARNING) << "zelvo::QosManager::ReadReportFromFile ignored a "
                             "cache file of "
                          << size << " bytes";
      return std::string();
    }
    if (size > 0 && std::fseek(cache_file_, 0, SEEK_SET) == 0) {
      content.resize(static_cast<size_t>(size));
      content.resize(std::fread(&content[0], 1, content.size(), cache_file_));
    }
  }
  return RecoverReport(content, item_count);
}

std::string QosManager::RecoverReport(const std::string& content,
                                      size_t* item_count) {
  *item_count = 0;
  std::string decoded =
      Base64Decode(content, Base64Alphabet::kStandard, Base64Reading::kStrict);
  RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::ReadReportFromFile recovery: "
                      << decoded;
  if (content.empty())
    return std::string();  // The normal state right after a batch.
  Json::Value document;
  if (!ParseJson(decoded, &document) || !document.isObject()) {
    RTC_LOG(LS_WARNING) << "zelvo::QosManager::ReadReportFromFile parse json "
                           "string failed. json string:"
                        << decoded;
    return std::string();
  }
  const Json::Value& items = document["items"];
  if (!items.isArray() || items.empty())
    return std::string();
  RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::ReadReportFromFile json array "
                         "size "
                      << items.size();
  *item_count = items.size();
  return decoded;
}

bool QosManager::DoReport() {
  uint64_t id = 0;
  std::string text;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (upload_queue_.empty())
      return true;
    id = upload_queue_.front().id;
    text = upload_queue_.front().text;
  }
  QosUploadResult result = uploader_.Post(text);
  // The HTTPS client makes function-local statics on its first request,
  // which exit destroys before the handlers registered earlier run. Once
  // more after them, the handler stops this thread before they go, so an
  // upload in flight at exit never uses a destroyed one.
  if (process_instance_) {
    std::call_once(exit_handler_after_upload_,
                   [] { std::atexit(&ShutdownAtExit); });
  }
  if (!result.responded) {
    RTC_LOG(LS_WARNING) << "zelvo::QosManager::DoReport http timeout with no "
                           "response ("
                        << result.error << ")";
    return false;
  }
  RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::DoReport res:" << result.status;
  std::lock_guard<std::mutex> lock(lock_);
  auto report = upload_queue_.begin();
  while (report != upload_queue_.end() && report->id != id)
    ++report;
  if (result.status == 200) {
    if (report != upload_queue_.end())
      upload_queue_.erase(report);
    return true;
  }
  RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::DoReport http result: "
                      << result.status << " http body: " << result.body
                      << " data body: "
                      << WithoutTrailingNewline(RedactSecretsInText(text));
  Json::Value answer;
  if (!ParseJson(result.body, &answer)) {
    RTC_LOG(LS_WARNING) << "zelvo::QosManager::DoReport Json parse failed, "
                           "str:"
                        << result.body;
  }
  RTC_LOG(LS_INFO) << "zelvo::QosManager::DoReport info:"
                   << WithoutTrailingNewline(WriteCompactJson(answer));
  if (report != upload_queue_.end() &&
      ++report->refusals >= config_.max_refusals) {
    RTC_LOG(LS_WARNING) << "zelvo::QosManager::DoReport dropped a report of "
                        << report->item_count << " items refused "
                        << report->refusals << " times, last status "
                        << result.status;
    upload_queue_.erase(report);
  }
  return false;
}

void QosManager::UploadThreadWorker() {
  while (!stop_) {
    bool idle;
    {
      std::lock_guard<std::mutex> lock(lock_);
      idle = upload_queue_.empty();
    }
    if (idle) {
      wake_event_.Wait(kIdleWaitMs);
      continue;
    }
    if (DoReport())
      continue;
    stop_event_.Wait(config_.retry_pause_ms);
    RTC_LOG(LS_VERBOSE) << "zelvo::QosManager::UploadThreadWorker Report fail "
                           "wait a moment";
  }
}

QosManager::ItemList QosManager::UnbatchedItemsForTesting() const {
  std::lock_guard<std::mutex> lock(lock_);
  ItemList items = cached_;
  items.insert(items.end(), pending_.begin(), pending_.end());
  return items;
}

std::vector<std::string> QosManager::QueuedReportsForTesting() const {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<std::string> texts;
  for (const QueuedReport& report : upload_queue_)
    texts.push_back(report.text);
  return texts;
}

}  // namespace zelvo
