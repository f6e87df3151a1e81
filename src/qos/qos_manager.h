#ifndef SRC_QOS_QOS_MANAGER_H_
#define SRC_QOS_QOS_MANAGER_H_

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rtc_base/event.h"
#include "rtc_base/thread.h"
#include "src/qos/qos_event_id.h"
#include "src/qos/qos_item.h"
#include "src/qos/qos_uploader.h"

namespace zelvo {

struct PlatformInfo;
struct NetworkInfo;
struct ZVTrackInfo;
struct ZVTrackStatistics;
struct ZVRTCSetting;
struct ZVCameraVideoTrackConfig;
struct ZVScreenVideoTrackConfig;
struct ZVCustomVideoTrackConfig;
struct ZVMicrophoneAudioTrackConfig;
struct ZVCustomAudioTrackConfig;
struct ZVMediaRelayConfiguration;
struct ZVDirectLiveStreamingConfig;
struct ZVTranscodingLiveStreamingConfig;
struct ZVTranscodingLiveStreamingTrack;

// The process-wide collector of quality telemetry. Reporters on any thread
// hand it items; it stamps them, keeps up to 29 of them unbatched (mirrored
// in a Base64 cache file so that they survive an exit), batches them into
// report documents and uploads the documents from its own thread
// "QosUploadThread". Report operations never fail towards their callers.
class QosManager {
 public:
  using ItemList = std::vector<std::shared_ptr<QosItem>>;

  struct Config {
    std::string endpoint;  // host[:port] of the telemetry endpoint.
    std::string ca_file;   // Extra trusted CA certificate (PEM), optional.
    std::string cache_file = "zv_rtc_qos.log";
    int retry_pause_ms = 500;  // Pause after a failed upload attempt.
    // A report the endpoint answers with another status than 200 this many
    // times is dropped, so that it cannot hold back the reports queued
    // behind it. Attempts that get no answer at all do not count.
    int max_refusals = 10;
    // Reports waiting for upload; when full, the oldest reports without an
    // urgent item are dropped first.
    size_t max_queued_reports = 50;
  };

  static constexpr size_t kReportItemCount = 30;
  static constexpr size_t kSyncItemCount = 10;
  // A cache file holds at most 20 items; anything far larger is not ours.
  static constexpr long kMaxCacheFileBytes = 16 * 1024 * 1024;

  // The one instance of the process, configured from the settings.
  static QosManager& GetInstance();
  // Shuts the process-wide instance down; an exit handler.
  static void ShutdownAtExit();
  static Config DefaultConfig();

  // Separate instances are for tests; the library uses GetInstance.
  explicit QosManager(const Config& config);
  QosManager(const QosManager&) = delete;
  QosManager& operator=(const QosManager&) = delete;
  ~QosManager();

  // Writes the unbatched items into the cache file and stops the upload
  // thread; reports still queued are dropped. Items reported afterwards go
  // straight into the cache file. Runs at process exit for the instance of
  // GetInstance, and on destruction.
  void Shutdown();

  // Takes one finished item (the last step of every report operation).
  void HandleReport(std::shared_ptr<QosItem> item);

  void SetSessionId(const std::string& session_id);
  void SetUserBase(const std::string& app_id,
                   const std::string& user_id,
                   const std::string& room_name);
  void SetBaseInfo(const PlatformInfo& info);

  // The report document of the current header objects and `items`.
  std::string BuildReportJson(const ItemList& items) const;

  const std::string& manager_id() const { return manager_id_; }

  // Events.
  void ReportInit(bool default_tarvo_dns);
  void ReportUnInit();
  void ReportJoinRoom(const std::string& room_token,
                      const std::string& user_data,
                      int room_type,
                      int user_role,
                      int audience_latency_level);
  void ReportMCSAuth(int64_t start_ms,
                     int64_t dns_time_ms,
                     const std::string& agent,
                     const std::string& url,
                     int error_code,
                     int network_code,
                     const std::string& error_message,
                     const std::string& room_token,
                     const std::string& access_token,
                     int fire_times);
  void ReportSignalAuth(int64_t start_ms,
                        int64_t dns_time_ms,
                        const std::string& server_ip,
                        const std::string& server_info,
                        int error_code,
                        const std::string& error_message,
                        const std::string& access_token);
  void ReportLeaveRoom(int reason_code);
  void ReportPublisherPC(int64_t start_ms,
                         int result_code,
                         const std::string& up_stream_ip,
                         const std::list<ZVTrackInfo*>& tracks,
                         int event_reason);
  void ReportPublishTracks(int64_t start_ms,
                           int result_code,
                           const std::list<ZVTrackInfo*>& tracks,
                           int event_reason);
  void ReportUnPublishTracks(const std::list<std::string>& track_ids,
                             int event_reason);
  void ReportSubscriberPC(int64_t start_ms,
                          int result_code,
                          const std::string& down_stream_ip,
                          int event_reason,
                          const std::list<ZVTrackInfo*>& tracks);
  void ReportSubscribeTracks(int64_t start_ms,
                             int result_code,
                             const std::list<ZVTrackInfo*>& tracks,
                             int event_reason);
  void ReportFirstFrameDecoded(const std::string& track_id);
  void ReportUnSubscribeTracks(int64_t start_ms,
                               int result_code,
                               const std::list<std::string>& track_ids,
                               int event_reason);
  void ReportMuteTracks(int64_t start_ms,
                        int result_code,
                        const ZVTrackInfo& track);
  void ReportICEConnectionState(bool publishing_side,
                                int state,
                                const std::string& state_name,
                                const std::string& connection_id);
  void ReportKickoutUser(const std::string& user_id,
                         int64_t start_ms,
                         int result_code);
  void ReportRoomStateChanged(int state, const std::string& reason, int code);
  void ReportCreateMergeJob(const std::string& job_id,
                            int64_t start_ms,
                            int result_code);
  void ReportStopMerge(const std::string& job_id);
  // The stream id is not reported.
  void ReportUpdateMergeTracks(
      const std::string& stream_id,
      const std::list<ZVTranscodingLiveStreamingTrack>& add_tracks,
      const std::list<std::string>& remove_track_ids);
  void ReportDeviceChanged(int type, const std::string& desc);
  void ReportDefaultSetting(const ZVRTCSetting& setting);
  // One item for the track's own block, then one per layer block.
  void ReportMediaStatistics(const ZVTrackInfo& track);
  void ReportMediaStatisticsItem(const ZVTrackInfo& track,
                                 const ZVTrackStatistics& stats);
  void ReportAbnormalDisconnect(int reason_code,
                                const std::string& reason,
                                const std::string& description,
                                const std::string& node_info);
  void ReportCreateForwardJob(const std::string& job_id,
                              int64_t start_ms,
                              int result_code);
  void ReportStopForwardJob(const std::string& job_id);
  void ReportSubscribeProfileResponse(const std::string& track_id,
                                      int64_t start_ms,
                                      int result_code,
                                      bool status,
                                      const std::string& profile);
  void ReportSubscribeProfileChangedNotify(const std::string& track_id,
                                           const std::string& profile);
  void ReportWebsocketConnect(int dns_time_ms,
                              bool dns_took_effect,
                              const std::string& resolved_ip,
                              const std::string& node_info,
                              int64_t connect_time_ms,
                              bool success,
                              int result_code,
                              const std::string& error_message);
  void ReportWebsocketHandshake(int64_t handshake_time_ms, bool success);
  void ReportNetworkChange(const NetworkInfo& info);
  void ReportNetworkGrade(int grade);
  void ReportFirstFrameCaptured(const std::string& capturer_name,
                                int width,
                                int height);
  void ReportVideoPlayQuality(const std::string& track_id,
                              int freeze_ms,
                              int total_ms);
  void ReportAudioPlayQuality(const std::string& track_id,
                              int freeze_ms,
                              int total_ms);
  void ReportJoinRoomResult(int64_t start_ms,
                            int result_code,
                            const std::string& error_message,
                            const std::string& node_info);
  void ReportSetClientRole(int role, int audience_latency_level);
  void ReportStartMediaRelay(const ZVMediaRelayConfiguration& config);
  void ReportUpdateMediaRelay(const ZVMediaRelayConfiguration& config);
  void ReportStopMediaRelay();

  // "APIFired" records of the public operations.
  void ReportAPIFired(const std::string& api_name);
  void ReportAPIFiredWithParams(const std::string& api_name,
                                const Json::Value& params);
  void ReportAPIFiredWithSetting(const std::string& api_name,
                                 const ZVRTCSetting& setting);
  void ReportAPIFiredWithCameraConfig(const std::string& api_name,
                                      const ZVCameraVideoTrackConfig& config);
  void ReportAPIFiredWithScreenConfig(const std::string& api_name,
                                      const ZVScreenVideoTrackConfig& config);
  void ReportAPIFiredWithCustomVideoConfig(
      const std::string& api_name,
      const ZVCustomVideoTrackConfig& config);
  void ReportAPIFiredWithAudioConfig(
      const std::string& api_name,
      const ZVMicrophoneAudioTrackConfig& config);
  void ReportAPIFiredWithAudioConfig(const std::string& api_name,
                                     const ZVCustomAudioTrackConfig& config);
  // One element per track; no "parameters" for an empty list.
  void ReportAPIFiredWithLocalTracks(const std::string& api_name,
                                     const std::list<ZVTrackInfo*>& tracks);
  void ReportAPIFiredWithRemoteTracks(const std::string& api_name,
                                      const std::list<ZVTrackInfo*>& tracks);
  void ReportAPIFiredWithMediaRelayConfig(
      const std::string& api_name,
      const ZVMediaRelayConfiguration& config);
  void ReportAPIFiredWithDirectLiveConfig(
      const std::string& api_name,
      const ZVDirectLiveStreamingConfig& config);
  void ReportAPIFiredWithTranscodingLiveConfig(
      const std::string& api_name,
      const ZVTranscodingLiveStreamingConfig& config);
  void ReportAPIFiredWithTranscodingTracks(
      const std::string& api_name,
      const std::string& stream_id,
      const std::list<ZVTranscodingLiveStreamingTrack>& tracks);

  // The settings object of the Init and DefaultSetting items.
  static Json::Value SettingToJson(const ZVRTCSetting& setting);

  // The report document held by the text of a cache file, or empty when
  // the text does not decode to a document with items; `item_count` gets
  // their number.
  static std::string RecoverReport(const std::string& content,
                                   size_t* item_count);

  // The items not yet batched, cached ones first.
  ItemList UnbatchedItemsForTesting() const;
  // The report texts waiting for upload, oldest first.
  std::vector<std::string> QueuedReportsForTesting() const;

 private:
  struct QueuedReport {
    uint64_t id = 0;
    std::string text;
    bool urgent = false;
    size_t item_count = 0;
    int refusals = 0;
  };
  struct LastNetwork {
    int type = 0;
    std::string name;
  };

  // A new item of `event` stamped with the session id and the time.
  std::shared_ptr<QosItem> NewItem(QosEventId event) const;
  // An "APIFired" item whose "parameters" is `parameters` (left out when
  // null).
  void ReportAPIFiredItem(const std::string& api_name, Json::Value parameters);
  // The fields of a NetworkChange item: the last network and grade.
  Json::Value NetworkStateFieldsLocked() const;
  void ReportNetworkState(Json::Value fields);
  void ReportRelay(QosEventId event, const ZVMediaRelayConfiguration& config);

  struct HeaderText {
    std::string plain = "null";
    std::string redacted = "null";
  };
  static HeaderText MakeHeaderText(const Json::Value& header);
  // The report document of `items`, secrets redacted or not.
  std::string BuildReportTextLocked(const ItemList& items, bool redacted) const;
  void EnqueueReportLocked(std::string text, bool urgent, size_t item_count);
  int ReopenFileLocked(bool truncate);
  void SyncReportToFileLocked();
  std::string ReadReportFromFileLocked(size_t* item_count);
  bool DoReport();
  void UploadThreadWorker();

  const Config config_;
  const QosUploader uploader_;
  const std::string manager_id_;

  rtc::Event wake_event_;               // Auto-reset; a report was queued.
  rtc::Event stop_event_{true, false};  // Manual-reset; set once at exit.
  std::atomic<bool> stop_{false};
  // Set on the process-wide instance, whose uploads register its exit
  // handler once more (see DoReport).
  std::atomic<bool> process_instance_{false};
  std::once_flag exit_handler_after_upload_;
  std::unique_ptr<rtc::Thread> upload_thread_;

  mutable std::mutex lock_;
  Json::Value base_;           // Guarded by lock_; null until SetBaseInfo.
  Json::Value user_base_;      // Guarded by lock_; null until SetUserBase.
  HeaderText base_text_;       // Guarded by lock_; base_ written out.
  HeaderText user_base_text_;  // Guarded by lock_; user_base_ written out.
  std::string session_id_;     // Guarded by lock_.
  ItemList pending_;           // Guarded by lock_; not yet in the file.
  ItemList cached_;            // Guarded by lock_; written to the file.
  std::deque<QueuedReport> upload_queue_;    // Guarded by lock_.
  uint64_t next_report_id_ = 1;              // Guarded by lock_.
  FILE* cache_file_ = nullptr;               // Guarded by lock_.
  bool cache_file_writable_ = false;         // Guarded by lock_.
  bool cache_path_logged_ = false;           // Guarded by lock_.
  std::optional<LastNetwork> last_network_;  // Guarded by lock_.
  std::optional<int> last_grade_;            // Guarded by lock_.
};

}  // namespace zelvo

#endif  // SRC_QOS_QOS_MANAGER_H_
