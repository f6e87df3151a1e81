#ifndef SRC_COMMON_STRETCH_MODE_NAME_H_
#define SRC_COMMON_STRETCH_MODE_NAME_H_

namespace zelvo {

// The name under which the server and the telemetry endpoint know a merge
// or live-stream stretch mode: "aspectFill" (0), "aspectFit" (1),
// "scaleToFit" (2), or empty for any other value.
const char* StretchModeName(int stretch_mode);

}  // namespace zelvo

#endif  // SRC_COMMON_STRETCH_MODE_NAME_H_
