#include "modules/rtp_rtcp/include/rtp_header_extension_map.h"

#include "modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "rtc_base/logging.h"

namespace webrtc {
namespace {

struct ExtensionInfo {
  RTPExtensionType type;
  const char* uri;
};

constexpr ExtensionInfo kExtensions[] = {
    {TransmissionOffset::kId, TransmissionOffset::kUri},
    {AudioLevel::kId, AudioLevel::kUri},
    {AbsoluteSendTime::kId, AbsoluteSendTime::kUri},
    {VideoOrientation::kId, VideoOrientation::kUri},
    {TransportSequenceNumber::kId, TransportSequenceNumber::kUri},
    {PlayoutDelayLimits::kId, PlayoutDelayLimits::kUri},
    {VideoContentTypeExtension::kId, VideoContentTypeExtension::kUri},
    {VideoTimingExtension::kId, VideoTimingExtension::kUri},
    {RtpMid::kId, RtpMid::kUri},
};

}  // namespace

RtpHeaderExtensionMap::RtpHeaderExtensionMap() {
  for (auto& id : ids_)
    id = kInvalidId;
}

RtpHeaderExtensionMap::RtpHeaderExtensionMap(
    rtc::ArrayView<const RtpExtension> extensions)
    : RtpHeaderExtensionMap() {
  for (const RtpExtension& extension : extensions)
    RegisterByUri(extension.id, extension.uri);
}

bool RtpHeaderExtensionMap::RegisterByType(int id, RTPExtensionType type) {
  for (const ExtensionInfo& info : kExtensions) {
    if (info.type == type)
      return Register(id, info.type, info.uri);
  }
  return false;
}

bool RtpHeaderExtensionMap::RegisterByUri(int id, const std::string& uri) {
  for (const ExtensionInfo& info : kExtensions) {
    if (uri == info.uri)
      return Register(id, info.type, info.uri);
  }
  RTC_LOG(LS_WARNING) << "Unknown extension uri:'" << uri << "', id: " << id
                      << '.';
  return false;
}

RTPExtensionType RtpHeaderExtensionMap::GetType(int id) const {
  if (id < RtpExtension::kMinId || id > RtpExtension::kMaxId)
    return kRtpExtensionNone;
  for (int type = kRtpExtensionNone + 1; type < kRtpExtensionNumberOfExtensions;
       ++type) {
    if (ids_[type] == id)
      return static_cast<RTPExtensionType>(type);
  }
  return kRtpExtensionNone;
}

int32_t RtpHeaderExtensionMap::Deregister(RTPExtensionType type) {
  if (type > kRtpExtensionNone && type < kRtpExtensionNumberOfExtensions)
    ids_[type] = kInvalidId;
  return 0;
}

const char* RtpHeaderExtensionMap::UriOf(RTPExtensionType type) {
  for (const ExtensionInfo& info : kExtensions) {
    if (info.type == type)
      return info.uri;
  }
  return "";
}

bool RtpHeaderExtensionMap::Register(int id,
                                     RTPExtensionType type,
                                     const char* uri) {
  if (id < RtpExtension::kMinId || id > RtpExtension::kMaxId) {
    RTC_LOG(LS_WARNING) << "Failed to register extension uri:'" << uri
                        << "' with invalid id:" << id << ".";
    return false;
  }
  RTPExtensionType registered = GetType(id);
  if (registered == type) {
    return true;
  }
  if (registered != kRtpExtensionNone) {
    RTC_LOG(LS_WARNING) << "Failed to register extension uri:'" << uri
                        << "', id:" << id
                        << ". Id already in use by extension type "
                        << static_cast<int>(registered);
    return false;
  }
  ids_[type] = static_cast<uint8_t>(id);
  return true;
}

}  // namespace webrtc
