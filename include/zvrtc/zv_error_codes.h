#ifndef ZVRTC_ZV_ERROR_CODES_H_
#define ZVRTC_ZV_ERROR_CODES_H_

#include <cstdint>

namespace zelvo {

// Codes that reach the application as results, as listener codes or in
// ZVConnectionDisconnectedInfo. A failed room-service request reports its
// HTTP status instead; other signalling-server codes arrive unchanged.
constexpr int kZVOk = 0;
constexpr int kZVErrorRoomTokenUnreadable = 10001;
constexpr int kZVErrorRefusedForAudience = 10051;
constexpr int kZVErrorInvalidArgument = 10053;
constexpr int kZVErrorNotConnected = 21002;
constexpr int kZVErrorInternal = 21005;
constexpr int kZVErrorPublishTimeout = 21008;
constexpr int kZVErrorCameraBusy = 23002;
constexpr int kZVErrorRecordingDevice = 23006;
constexpr int kZVErrorPlaybackDevice = 23008;
constexpr int kZVErrorNotInRtcMode = 24006;
constexpr int kZVErrorRoleNotAllowed = 24007;
// The room service's certificate failed chain or host-name verification
// (the message says why); the join is not retried.
constexpr int kZVErrorServerUntrusted = 10061;
// ZVRTC::SetLogFile without a file name.
constexpr int kZVErrorEmptyFileName = static_cast<int>(0xF0000002u);
// ZVRTC::SetLogFile could not open its file; the log goes to the standard
// output only.
constexpr int kZVErrorLogFileUnopenable = static_cast<int>(0xF0000003u);

}  // namespace zelvo

#endif  // ZVRTC_ZV_ERROR_CODES_H_
