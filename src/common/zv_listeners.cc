#include "zvrtc/zv_listeners.h"

namespace zelvo {

// Exported empty defaults: an application overrides only the events it wants.

void ZVRTCEventListener::OnVideoDeviceStateChanged(ZVVideoDeviceState state,
                                                   const std::string& device) {}

void ZVRTCEventListener::OnAudioDeviceStateChanged(
    ZVAudioDeviceState state,
    const std::string& device_id) {}

void ZVRTCEventListener::OnAudioRouteChanged(ZVAudioDevice route) {}

void ZVCameraEventListener::OnCameraError(int code,
                                          const std::string& message) {}

void ZVScreenEventListener::OnSreenError(int code, const std::string& message) {
}

}  // namespace zelvo
