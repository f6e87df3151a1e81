#ifndef SRC_SIGNAL_SIGNAL_ERROR_CODES_H_
#define SRC_SIGNAL_SIGNAL_ERROR_CODES_H_

#include <cstdint>

namespace zelvo {

// Results of the signalling session's senders that are not server codes.
constexpr int kSignalNotConnected = static_cast<int>(0xF0000000u);
constexpr int kSignalNotSignedIn = static_cast<int>(0xF0000001u);
constexpr int kSignalEmptyInput = static_cast<int>(0xF0000002u);

// Translates a signalling server's reply code into the SDK's error code;
// codes without a translation pass unchanged. Pure, callable from any thread.
int SignalErrorToSdkError(int code);

}  // namespace zelvo

#endif  // SRC_SIGNAL_SIGNAL_ERROR_CODES_H_
