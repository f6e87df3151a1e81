#ifndef BENCH_MEDIA_CHROMIUM_REFERENCE_H_
#define BENCH_MEDIA_CHROMIUM_REFERENCE_H_

#include <string>
#include <vector>

namespace webrtc {

// What headless Chromium spends on the same call as the kit peers: one
// loopback page, two peer connections, a 1280x720 30 fps canvas stream of
// the same moving texture plus an oscillator sent from one to the other.
struct ChromiumFigures {
  bool ok = false;
  std::string error;
  double cpu_per_media_s = 0;
  // Frame presented at the receiving element minus the capture time drawn
  // on the canvas, and the same to the display time the browser expects.
  std::vector<double> presented_ms;
  std::vector<double> displayed_ms;
  int received_width = 0;
  std::string codec;
  // The measurement ran (`ok` also asks for enough frames).
  bool measured = false;
  // When each frame was presented, and the window they fall in, on the
  // page's clock in milliseconds.
  std::vector<double> frame_times_ms;
  double window_start_ms = 0;
  double window_ms = 0;
};

// Runs the page for `warm_up_ms`, then measures over `media_ms`.
ChromiumFigures RunChromiumReference(int warm_up_ms, int media_ms);

}  // namespace webrtc

#endif  // BENCH_MEDIA_CHROMIUM_REFERENCE_H_
