/*
 * Runs a WebRTC call between two peer connections in one page of a headless Chromium and measures
 * its latency, frame times and CPU use. A loopback HTTP server hands the browser the page, which
 * posts its figures back as JSON; the handlers store them under a mutex shared with the measuring
 * thread. Figures are kept only between StartMeasuring and StopMeasuring, and the browser's CPU
 * ticks are read from /proc at nearly the same moments, so both describe one window. The run waits
 * for the first frames, finds the browser's process group and warms up before that window opens. A
 * run that fails returns with its error text set.
 */
#include "bench/media/chromium_reference.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "httplib.h"
#include "json/json.h"
#include "tests/fixtures/headless_chromium.h"

namespace webrtc {
namespace {

// Covers loading the page, connecting the two peers and decoding the first frame.
constexpr auto kPageTimeout = std::chrono::seconds(30);

// The capture time (in 0.1 ms of the page's clock) is drawn as a row of
// black and white cells over the texture and read back from each frame the
// receiving element presents. Figures go to /frames four times a second.
constexpr char kPage[] = R"(<html><body><script>
const W = 1280, H = 720, FPS = 30, BITS = 24, CELL = 40;
// The kit's moving picture: the texture (x ^ y) & 255 moved 3 pixels left
// and 2 down each frame, drawn as a window into one picture that is a
// period larger each way, so the motion never jumps.
const PERIOD = 256, STEP_X = 3, STEP_Y = -2;
const sleep = (ms) => new Promise(r => setTimeout(r, ms));
const wrap = (v) => ((v % PERIOD) + PERIOD) % PERIOD;
function texture(ctx) {
  const w = W + PERIOD, h = H + PERIOD;
  const image = ctx.createImageData(w, h);
  const d = image.data;
  for (let y = 0; y < h; ++y) {
    for (let x = 0; x < w; ++x) {
      const v = (x ^ y) & 255;
      const o = (y * w + x) * 4;
      d[o] = d[o + 1] = d[o + 2] = v;
      d[o + 3] = 255;
    }
  }
  return image;
}
(async () => {
  try {
    const canvas = document.createElement('canvas');
    canvas.width = W;
    canvas.height = H;
    const ctx = canvas.getContext('2d');
    const picture = texture(ctx);
    let index = 0;
    const draw = () => {
      const x = wrap(wrap(index) * STEP_X), y = wrap(wrap(index) * STEP_Y);
      ++index;
      ctx.putImageData(picture, -x, -y, x, y, W, H);
      const t = Math.round(performance.now() * 10);
      for (let b = 0; b < BITS; ++b) {
        ctx.fillStyle = (t >> b) & 1 ? '#fff' : '#000';
        ctx.fillRect(b * CELL, 0, CELL, CELL);
      }
    };
    draw();
    setInterval(draw, 1000 / FPS);
    const media = canvas.captureStream(FPS);
    const audio = new AudioContext();
    const tone = audio.createOscillator();
    tone.frequency.value = 440;
    const destination = audio.createMediaStreamDestination();
    tone.connect(destination);
    tone.start();
    media.addTrack(destination.stream.getAudioTracks()[0]);

    const sender = new RTCPeerConnection();
    const receiver = new RTCPeerConnection();
    sender.onicecandidate = e => e.candidate && receiver.addIceCandidate(e.candidate);
    receiver.onicecandidate = e => e.candidate && sender.addIceCandidate(e.candidate);
    const video = document.createElement('video');
    video.muted = true;
    video.autoplay = true;
    document.body.appendChild(video);
    receiver.ontrack = (e) => {
      if (e.track.kind === 'video') {
        video.srcObject = new MediaStream([e.track]);
        video.play().catch(() => {});
      } else {
        // Played, so the browser decodes it.
        const element = new Audio();
        element.srcObject = new MediaStream([e.track]);
        element.play().catch(() => {});
      }
    };
    media.getTracks().forEach(track => sender.addTrack(track, media));
    // The browser's own codec choice (VP8): its H.264 path holds 1280x720
    // only at a fraction of the frame rate here.
    await sender.setLocalDescription(await sender.createOffer());
    await receiver.setRemoteDescription(sender.localDescription);
    await receiver.setLocalDescription(await receiver.createAnswer());
    await sender.setRemoteDescription(receiver.localDescription);
    // The stream stays 1280x720 while the bandwidth estimate ramps up, as
    // the kit's does; the browser would otherwise scale it down.
    for (const rtp of sender.getSenders()) {
      if (rtp.track.kind !== 'video') continue;
      rtp.track.contentHint = 'detail';
      const parameters = rtp.getParameters();
      parameters.degradationPreference = 'maintain-resolution';
      await rtp.setParameters(parameters);
    }
    let codec = '';

    const probe = document.createElement('canvas');
    probe.width = BITS * CELL;
    probe.height = CELL;
    const reader = probe.getContext('2d', {willReadFrequently: true});
    let presented = [], displayed = [], times = [];
    const onFrame = (now, meta) => {
      const scale = video.videoWidth / W;
      reader.drawImage(video, 0, 0, BITS * CELL * scale, CELL * scale,
                       0, 0, BITS * CELL, CELL);
      const d = reader.getImageData(0, 0, BITS * CELL, CELL).data;
      let t = 0;
      for (let b = 0; b < BITS; ++b) {
        const o = ((CELL / 2) * BITS * CELL + b * CELL + CELL / 2) * 4;
        if (d[o] > 128) t |= 1 << b;
      }
      times.push(meta.presentationTime);
      presented.push(meta.presentationTime - t / 10);
      displayed.push(meta.expectedDisplayTime - t / 10);
      video.requestVideoFrameCallback(onFrame);
    };
    video.requestVideoFrameCallback(onFrame);
    for (;;) {
      await sleep(250);
      if (!codec) {
        (await receiver.getStats()).forEach((report, id, all) => {
          if (report.type === 'inbound-rtp' && report.kind === 'video' &&
              all.get(report.codecId))
            codec = all.get(report.codecId).mimeType;
        });
      }
      const body = JSON.stringify({presented, displayed, times,
          now: performance.now(), width: video.videoWidth, codec});
      presented = [];
      displayed = [];
      times = [];
      await fetch('/frames', {method: 'POST', body});
    }
  } catch (e) {
    await fetch('/error', {method: 'POST', body: String(e)});
  }
})();
</script></body></html>)";

// Latencies outside this range mean the cells were not read back right.
bool Plausible(double latency_ms) {
  // Bit 20 of the cells is worth 104857.6 ms, so misreading it in either direction throws the
  // latency far outside the range.
  return latency_ms >= 0 && latency_ms < 5000;
}

// Serves the page and gathers what it posts. The handlers run on the server's threads, so the
// state they share with the caller is touched only under mutex_. The caller is expected to go
// through WaitFrames, StartMeasuring and StopMeasuring in that order.
class ReferencePage {
 public:
  ReferencePage() {
    server_.Get("/", [](const httplib::Request&, httplib::Response& out) {
      out.set_content(kPage, "text/html");
    });
    server_.Post("/frames", [this](const httplib::Request& in,
                                   httplib::Response&) { OnFrames(in.body); });
    // Posted when the page's script throws. The notification lets WaitFrames give up at once
    // instead of sitting out its timeout.
    server_.Post("/error",
                 [this](const httplib::Request& in, httplib::Response&) {
                   std::lock_guard<std::mutex> lock(mutex_);
                   error_ = in.body;
                   changed_.notify_all();
                 });
    // Binding here, before the thread starts, means the port is known and url() is usable as soon
    // as the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~ReferencePage() {
    // listen_after_bind returns only after the stop, so joining first would hang.
    server_.stop();
    thread_.join();
  }

  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
  }

  // True once frames reach the receiving element.
  bool WaitFrames() {
    // The condition is tested before the first wait, so frames that came earlier count. An error
    // gives false even if frames have been seen.
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPageTimeout, [this] {
      return frames_seen_ || !error_.empty();
    }) && error_.empty();
  }

  void StartMeasuring() {
    // The window is kept in the page's clock, like the frame times, and starts at the last post.
    // Until another post arrives its end equals its start.
    std::lock_guard<std::mutex> lock(mutex_);
    measuring_ = true;
    // Frames of the posts from now on were presented after this.
    window_start_ms_ = window_end_ms_ = last_post_ms_;
  }
  void StopMeasuring(ChromiumFigures* figures) {
    // Clearing the flag and copying under one lock means no post can slip in between. The window
    // ends at the last post, not at this call: posts at 10000 and 20000 ms give 10000 ms.
    std::lock_guard<std::mutex> lock(mutex_);
    measuring_ = false;
    figures->presented_ms = presented_ms_;
    figures->displayed_ms = displayed_ms_;
    figures->received_width = width_;
    figures->codec = codec_;
    figures->frame_times_ms = frame_times_ms_;
    figures->window_start_ms = window_start_ms_;
    figures->window_ms = window_end_ms_ - window_start_ms_;
  }
  std::string error() {
    // Returns a copy, since a handler may write the string at any time.
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }

 private:
  // Parsing is done before the lock is taken, so the measuring thread is not held up by it. A body
  // that does not parse is dropped whole.
  void OnFrames(const std::string& body) {
    Json::Value json;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(
        Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(body.data(), body.data() + body.size(), &json,
                       &errors)) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The page posts every 250 ms or so even with nothing to show, so a post alone does not prove
    // that a frame arrived.
    if (!json["presented"].empty())
      frames_seen_ = true;
    // Kept up to date outside the window too, because StartMeasuring takes its start from it.
    last_post_ms_ = json["now"].asDouble();
    if (measuring_) {
      // These times are not filtered as the latencies are, so the lists can differ in length and
      // must not be paired by index.
      for (const Json::Value& time : json["times"])
        frame_times_ms_.push_back(time.asDouble());
      window_end_ms_ = last_post_ms_;
      Append(json["presented"], &presented_ms_);
      Append(json["displayed"], &displayed_ms_);
      width_ = json["width"].asInt();
      codec_ = json["codec"].asString();
      // The page sends a MIME type: "video/VP8" becomes "VP8". It is empty until the browser's
      // statistics name the codec.
      if (codec_.rfind("video/", 0) == 0)
        codec_.erase(0, 6);
    }
    changed_.notify_all();
  }
  // JSON turns a NaN from the page into null, which the numeric test drops before the range is
  // checked.
  static void Append(const Json::Value& values, std::vector<double>* out) {
    for (const Json::Value& value : values) {
      if (value.isNumeric() && Plausible(value.asDouble()))
        out->push_back(value.asDouble());
    }
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool frames_seen_ = false;
  bool measuring_ = false;
  std::vector<double> presented_ms_;
  std::vector<double> displayed_ms_;
  int width_ = 0;
  std::string codec_;
  std::string error_;
  std::vector<double> frame_times_ms_;
  // The page's performance.now() at its latest post, in milliseconds.
  double last_post_ms_ = 0;
  double window_start_ms_ = 0;
  double window_end_ms_ = 0;
};

// What the CPU accounting needs from /proc/<pid>/stat. Ticks are in units of sysconf(_SC_CLK_TCK).
struct ProcStat {
  pid_t parent = 0;
  pid_t group = 0;
  long ticks = 0;  // user and system
};

// False when the process has gone or its line cannot be parsed; stat is then left untouched.
bool ReadProcStat(pid_t pid, ProcStat* stat) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* file = fopen(path.c_str(), "r");
  if (!file)
    return false;
  char line[1024];
  const bool read = fgets(line, sizeof(line), file) != nullptr;
  fclose(file);
  if (!read)
    return false;
  // The command name may hold spaces and parentheses: fields follow the
  // last ')'.
  const char* rest = strrchr(line, ')');
  if (!rest)
    return false;
  char state;
  unsigned long utime = 0, stime = 0;
  int parent = 0, group = 0;
  // Skipping ") " lands on the state letter: "42 (a b) S 1 42" is read from "S 1 42". Three fields
  // after the group and five more are passed over to reach user and system time. Skipped fields
  // are not counted by sscanf, so success is 5.
  if (sscanf(rest + 2, "%c %d %d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
             &state, &parent, &group, &utime, &stime) != 5) {
    return false;
  }
  stat->parent = parent;
  stat->group = group;
  stat->ticks = static_cast<long>(utime + stime);
  return true;
}

// Processes come and go while the directory is read, so one that ends before its stat file is
// opened is simply left out.
std::map<pid_t, ProcStat> AllProcesses() {
  std::map<pid_t, ProcStat> processes;
  DIR* proc = opendir("/proc");
  if (!proc)
    return processes;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = strtol(entry->d_name, &end, 10);
    ProcStat stat;
    // A name such as "self" is not a number: strtol stops at its first letter and the entry is
    // passed over.
    if (*end == '\0' && pid > 0 && ReadProcStat(pid, &stat))
      processes[pid] = stat;
  }
  closedir(proc);
  return processes;
}

// The browser is our child that leads a process group of its own.
pid_t BrowserGroup() {
  // A group leader's pid equals its group id. Helper processes inherit the group, which is how
  // GroupTicks finds them. Returns 0 when no child fits.
  for (const auto& process : AllProcesses()) {
    if (process.second.parent == getpid() &&
        process.second.group == process.first) {
      return process.first;
    }
  }
  return 0;
}

// Keyed by pid so that each process is later compared with its own earlier count.
std::map<pid_t, long> GroupTicks(pid_t group) {
  std::map<pid_t, long> ticks;
  for (const auto& process : AllProcesses()) {
    if (process.second.group == group)
      ticks[process.first] = process.second.ticks;
  }
  return ticks;
}

// Processes that started within the window count from zero; those that
// ended within it are lost, which the browser rarely does mid-call.
double CpuSecondsBetween(const std::map<pid_t, long>& start,
                         const std::map<pid_t, long>& end) {
  // With start {10: 100, 11: 50} and end {10: 160, 12: 30} the sum is 60 + 30 = 90 ticks, or 0.9 s
  // at 100 ticks a second.
  long ticks = 0;
  for (const auto& process : end) {
    auto before = start.find(process.first);
    ticks += process.second - (before == start.end() ? 0 : before->second);
  }
  return static_cast<double>(ticks) / sysconf(_SC_CLK_TCK);
}

}  // namespace

// Blocks for the warm-up and the media time on top of the browser's start. The warm-up gives the
// bandwidth estimate time to rise before anything is recorded.
ChromiumFigures RunChromiumReference(int warm_up_ms, int media_ms) {
  ChromiumFigures figures;
  if (zelvo::test::HeadlessChromium::Find().empty()) {
    figures.error = "chromium is not installed";
    return figures;
  }
  // Declared before the browser, so the server outlives it on every return path.
  ReferencePage page;
  zelvo::test::HeadlessChromium chromium;
  // The switches allow peer connections over loopback, keep local addresses from being hidden
  // behind mDNS names, and let audio and video play without a user's click.
  if (!chromium.Start(page.url(),
                      {"--allow-loopback-in-peer-connection",
                       "--disable-features=WebRtcHideLocalIpsWithMdns",
                       "--autoplay-policy=no-user-gesture-required"})) {
    figures.error = "chromium did not start";
    return figures;
  }
  // The page's own error is empty when the wait merely timed out.
  if (!page.WaitFrames()) {
    figures.error = "no frame reached the receiving element: " + page.error();
    return figures;
  }
  const pid_t group = BrowserGroup();
  if (group == 0) {
    figures.error = "the browser's process group was not found";
    return figures;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(warm_up_ms));
  page.StartMeasuring();
  const std::map<pid_t, long> start = GroupTicks(group);
  std::this_thread::sleep_for(std::chrono::milliseconds(media_ms));
  // Must be read before the browser is stopped, since ended processes vanish from /proc and take
  // their ticks with them.
  const std::map<pid_t, long> end = GroupTicks(group);
  page.StopMeasuring(&figures);
  chromium.Stop();
  // Set even if too few frames came, so a caller can tell a poor run from one that never measured;
  // ok also requires enough frames.
  figures.measured = true;
  // CPU seconds per second of media: 5 s of CPU over 10000 ms gives 0.5, half a core.
  figures.cpu_per_media_s = CpuSecondsBetween(start, end) / (media_ms / 1000.0);
  // Asks for half of the page's 30 fps, counting only frames with a plausible latency. The
  // division drops part seconds: 10000 ms needs 150 frames, 2500 ms needs 30.
  if (figures.presented_ms.size() < static_cast<size_t>(media_ms / 1000 * 15))
    figures.error = "too few frames were presented (" +
                    std::to_string(figures.presented_ms.size()) + ", " +
                    figures.codec + ")";
  else
    figures.ok = true;
  return figures;
}

}  // namespace webrtc
