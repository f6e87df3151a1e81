#ifndef ZVRTC_ZVRTC_H_
#define ZVRTC_ZVRTC_H_

// The whole public interface of libZVRTCStreaming.
#include "zvrtc/zv_error_codes.h"
#include "zvrtc/zv_export.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"
#include "zvrtc/zv_rtc.h"
#include "zvrtc/zv_rtc_client.h"
#include "zvrtc/zv_tracks.h"
#include "zvrtc/zv_types.h"

#endif  // ZVRTC_ZVRTC_H_
