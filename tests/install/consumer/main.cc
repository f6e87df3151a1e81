// An application that only sees the installed SDK: it derives a listener from
// an exported class and calls the library's default body through it.
#include <cstdio>

#include "zvrtc/zvrtc.h"

namespace {

class DeviceListener : public zelvo::ZVRTCEventListener {};

}  // namespace

int main() {
  DeviceListener listener;
  zelvo::ZVRTCEventListener& base = listener;
  base.OnAudioRouteChanged(zelvo::kAudioRouteHeadset);
  std::printf("consumer linked against the installed SDK\n");
  return 0;
}
