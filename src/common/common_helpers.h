#ifndef SRC_COMMON_COMMON_HELPERS_H_
#define SRC_COMMON_COMMON_HELPERS_H_

#include <cstdint>
#include <string>

namespace zelvo {

struct ZVTrackInfo;

// The bitrate in kbps that a local track announces to the server. Audio: its
// own bitrate. Video: the encoder bitrate, plus the two lower simulcast layers
// of a multi-stream track, times 1.3 while the headroom is on.
int32_t GetTrackTotalBitrateKbps(const ZVTrackInfo& record);

// Switches the 1.3 headroom of announced video bitrates; off until the engine
// starts.
void EnableBitrateHeadroom(bool enable);

// kbps of the two lower simulcast layers of a multi-stream track of this
// size: 1350 from 1920 x 1080 pixels on, 900 from 1280 x 720, else 0 with a
// warning.
int32_t FindSimulcastLowAndMediumBps(int32_t width, int32_t height);

// True when the first five characters of `kind` are "video", ignoring case.
bool IsVideoKind(const std::string& kind);

// "Microphone", "ExternalPCM", "Camera", "ScreenCasts", "ExternalYUV", or
// "Invalid type : " and the value.
std::string SourceTypeName(int32_t source_type);

// Logs one line describing the record, starting with `prefix`, the caller's
// qualified name.
void DumpTrackInfo(const char* prefix, const ZVTrackInfo* record);

// The platform name the library reports to the room service and the
// signalling servers.
std::string GetPlatformName();

}  // namespace zelvo

#endif  // SRC_COMMON_COMMON_HELPERS_H_
