// An application that only sees the installed SDK: it derives a listener from
// an exported class and calls the library's default body through it. The
// README's example is linked in; it runs only when asked, since it needs a
// room server.
#include <cstdio>

#include "zvrtc/zvrtc.h"

void RunReadmeExample();

namespace {

class DeviceListener : public zelvo::ZVRTCEventListener {};

}  // namespace

int main(int argc, char**) {
  DeviceListener listener;
  zelvo::ZVRTCEventListener& base = listener;
  base.OnAudioRouteChanged(zelvo::kAudioRouteHeadset);
  if (argc > 1)
    RunReadmeExample();
  std::printf("consumer linked against the installed SDK\n");
  return 0;
}
