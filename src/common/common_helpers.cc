#include "src/common/common_helpers.h"

#include <atomic>
#include <cctype>

#include "rtc_base/logging.h"
#include "src/common/zv_track_info.h"

namespace zelvo {
namespace {

constexpr double kBitrateHeadroom = 1.3;
constexpr int64_t kFullHdPixels = 1920 * 1080;
constexpr int64_t kHdPixels = 1280 * 720;
constexpr int32_t kFullHdLowerLayersKbps = 1350;
constexpr int32_t kHdLowerLayersKbps = 900;

// Written on the application's thread, read on the signalling threads.
std::atomic<bool> g_bitrate_headroom{false};

int Flag(bool value) {
  return value ? 1 : 0;
}

}  // namespace

void EnableBitrateHeadroom(bool enable) {
  g_bitrate_headroom.store(enable);
}

int32_t FindSimulcastLowAndMediumBps(int32_t width, int32_t height) {
  const int64_t pixels = static_cast<int64_t>(width) * height;
  if (pixels >= kFullHdPixels)
    return kFullHdLowerLayersKbps;
  if (pixels >= kHdPixels)
    return kHdLowerLayersKbps;
  RTC_LOG(LS_WARNING) << "zelvo::FindSimulcastLowAndMediumBps "
                      << "unexpected resolution for multistream " << width
                      << "x" << height;
  return 0;
}

int32_t GetTrackTotalBitrateKbps(const ZVTrackInfo& record) {
  if (!IsVideoKind(record.kind))
    return record.audio_bitrate_kbps;
  int64_t total = record.encode_bitrate_kbps;
  if (record.multi_stream) {
    total +=
        FindSimulcastLowAndMediumBps(record.encode_width, record.encode_height);
  }
  if (g_bitrate_headroom.load()) {
    // In double: 1000 * 1.3 is 1300 exactly, where float would give 1299.
    total = static_cast<int64_t>(static_cast<double>(total) * kBitrateHeadroom);
  }
  return static_cast<int32_t>(total);
}

bool IsVideoKind(const std::string& kind) {
  static constexpr char kVideo[] = "video";
  if (kind.size() < sizeof(kVideo) - 1)
    return false;
  for (size_t i = 0; i < sizeof(kVideo) - 1; ++i) {
    if (std::tolower(static_cast<unsigned char>(kind[i])) != kVideo[i])
      return false;
  }
  return true;
}

std::string SourceTypeName(int32_t source_type) {
  switch (source_type) {
    case 0:
      return "Microphone";
    case 1:
      return "ExternalPCM";
    case 2:
      return "Camera";
    case 3:
      return "ScreenCasts";
    case 4:
      return "ExternalYUV";
    default:
      return "Invalid type : " + std::to_string(source_type);
  }
}

void DumpTrackInfo(const char* prefix, const ZVTrackInfo* record) {
  if (!record) {
    RTC_LOG(LS_WARNING) << prefix << " track info ptr is NULL!";
    return;
  }
  const bool video = IsVideoKind(record->kind);
  RTC_LOG(LS_INFO) << prefix << " ptr:" << record
                   << " kind:" << (video ? std::string("video") : record->kind)
                   << ", track id:" << record->track_id
                   << ", local id:" << record->local_id
                   << ", user id:" << record->user_id << ", tag:" << record->tag
                   << ", master:" << Flag(record->master)
                   << ", muted:" << Flag(record->muted)
                   << ", max_bitrate:" << record->encode_bitrate_kbps
                   << ", current state:" << record->state
                   << ", connected state:" << Flag(record->connected)
                   << (video ? ", type:" + SourceTypeName(record->source_type)
                             : std::string());
}

std::string GetPlatformName() {
  return "Linux";
}

}  // namespace zelvo
