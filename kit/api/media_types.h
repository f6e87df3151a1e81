#ifndef API_MEDIA_TYPES_H_
#define API_MEDIA_TYPES_H_

#include <string>

namespace cricket {

enum MediaType { MEDIA_TYPE_AUDIO, MEDIA_TYPE_VIDEO, MEDIA_TYPE_DATA };

// "audio", "video" or "data": the media name of an SDP m-line.
inline std::string MediaTypeToString(MediaType type) {
  switch (type) {
    case MEDIA_TYPE_AUDIO:
      return "audio";
    case MEDIA_TYPE_VIDEO:
      return "video";
    case MEDIA_TYPE_DATA:
      return "data";
  }
  return "";
}

}  // namespace cricket

namespace webrtc {

inline constexpr char kMediaTypeAudio[] = "audio";
inline constexpr char kMediaTypeVideo[] = "video";
inline constexpr char kMediaTypeData[] = "data";

}  // namespace webrtc

#endif  // API_MEDIA_TYPES_H_
