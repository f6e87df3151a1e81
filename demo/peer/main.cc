// zvrtc-demo-peer: the headless second client of the demo.
//
//   zvrtc-demo-peer --room NAME [--user ID] [--app-id ID]
//
// Joins NAME as ID (default "peer") and publishes the demo's generated clip
// and PCM (made in the working directory when absent) until SIGINT or
// SIGTERM; reports on standard output (see DemoPeer). The application
// server is ZVRTC_DEMO_APP_SERVER, else ZVRTC_ROOM_SERVICE, else the local
// room server's default address.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "demo/core/media_files.h"
#include "demo/core/task_loop.h"
#include "demo/peer/demo_peer.h"
#include "demo/zvrtc_sdk.h"

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  zvdemo::DemoPeer::Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--room")
      options.room = argv[i + 1];
    else if (option == "--user")
      options.user = argv[i + 1];
    else if (option == "--app-id")
      options.app_id = argv[i + 1];
  }
  if (options.room.empty() || argc % 2 == 0) {
    std::fprintf(stderr,
                 "usage: zvrtc-demo-peer --room NAME [--user ID] "
                 "[--app-id ID]\n");
    return 2;
  }
  options.app_server = EnvOr("ZVRTC_DEMO_APP_SERVER",
                             EnvOr("ZVRTC_ROOM_SERVICE", options.app_server));
  if (!zvdemo::EnsureMediaFiles(".")) {
    std::fprintf(stderr, "zvrtc-demo-peer: cannot write the media files\n");
    return 1;
  }

  // Every thread, the library's included, leaves the stop signals to the
  // waiter below.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  zvdemo::TaskLoop loop;
  std::thread waiter([&] {
    int received = 0;
    sigwait(&stop_signals, &received);
    loop.Quit();
  });

  zvdemo::ZvrtcSdk sdk;
  int status = 0;
  {
    zvdemo::DemoPeer peer(&sdk, &loop, stdout, options);
    if (peer.Start())
      loop.Run();
    else
      status = 1;
    peer.Stop();
  }
  if (status != 0)
    pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return status;
}
