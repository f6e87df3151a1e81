/*
 * Runs one background thread that reads a file unit by unit and passes each unit to the push
 * callback. Start ends the previous thread before launching a new one, and Run opens the file and
 * picks the YUV or PCM loop. Both loops do their sleeping in WaitStop, so a stop request
 * interrupts a pause instead of waiting it out. The stop flag is the state shared between the
 * threads, guarded by the mutex.
 */
#include "demo/core/file_feeder.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "demo/core/media_files.h"

namespace zvdemo {
namespace {

constexpr int kFramePauseMs = 33;
constexpr int kPcmStepMs = 10;
// Must stay the playing time of kPcmChunkBytes: 3528 bytes / 4 bytes per stereo sample = 882
// samples, 20 ms at 44100 Hz.
constexpr int64_t kPcmChunkUs = 20000;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

FileFeeder::FileFeeder(Kind kind) : kind_(kind) {}

FileFeeder::~FileFeeder() {
  Stop();
}

void FileFeeder::Start(const std::string& path,
                       Push push,
                       std::function<void()> on_open_failure) {
  // The old thread must be joined before stop_ is cleared, or it could miss its stop and run on;
  // assigning to a still joinable std::thread would also terminate the program.
  Stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }
  thread_ = std::thread([this, path, push = std::move(push),
                         on_open_failure = std::move(on_open_failure)] {
    pthread_setname_np(pthread_self(),
                       kind_ == Kind::kYuv ? "YuvFeeder" : "PcmFeeder");
    Run(path, push, on_open_failure);
  });
}

void FileFeeder::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
}

// Must not be reached from the push or failure callback, because the feeder thread cannot join
// itself.
void FileFeeder::Stop() {
  RequestStop();
  if (thread_.joinable())
    thread_.join();
}

bool FileFeeder::WaitStop(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate absorbs spurious wake-ups and catches a stop requested before the wait began;
  // with 0 ms this is a plain poll of the flag.
  return wake_.wait_for(lock, std::chrono::milliseconds(ms),
                        [this] { return stop_; });
}

void FileFeeder::Run(const std::string& path,
                     const Push& push,
                     const std::function<void()>& on_open_failure) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (on_open_failure)
      on_open_failure();
    return;
  }
  if (kind_ == Kind::kYuv)
    RunYuv(file, push);
  else
    RunPcm(file, push);
  std::fclose(file);
}

void FileFeeder::RunYuv(std::FILE* file, const Push& push) {
  std::vector<uint8_t> frame(kYuvFrameBytes);
  const int64_t start = NowUs();
  bool at_start = true;
  while (!WaitStop(0)) {
    // With 2.5 frames of 153360 bytes in the file, the third read gives 76680 bytes, and the
    // fourth gives 0 and rewinds.
    const size_t read = std::fread(frame.data(), 1, frame.size(), file);
    if (read == 0) {
      if (at_start)
        break;  // an empty file has nothing to loop over
      std::rewind(file);
      at_start = true;
      continue;
    }
    at_start = false;
    // A partial last frame goes out whole, with the rest of the previous one.
    push(frame.data(), frame.size(), NowUs() - start);
    if (WaitStop(kFramePauseMs))
      break;
  }
}

void FileFeeder::RunPcm(std::FILE* file, const Push& push) {
  std::vector<uint8_t> chunk(kPcmChunkBytes);
  const int64_t start = NowUs();
  int64_t sent_us = 0;
  bool at_start = true;
  while (!WaitStop(0)) {
    // sent_us is the audio time handed out so far. After the first chunk it is 20000, so the loop
    // waits in 10 ms steps until 20 ms have passed; after a 100 ms stall it pushes chunks without
    // waiting until it has caught up.
    if (NowUs() - start < sent_us) {
      if (WaitStop(kPcmStepMs))
        break;
      continue;
    }
    const size_t read = std::fread(chunk.data(), 1, chunk.size(), file);
    if (read < chunk.size()) {
      if (at_start)
        break;  // shorter than one chunk: nothing to loop over
      std::rewind(file);
      at_start = true;
      continue;
    }
    at_start = false;
    // The timestamp is the position in the audio, not the clock, and keeps rising across rewinds.
    push(chunk.data(), chunk.size(), sent_us);
    sent_us += kPcmChunkUs;
  }
}

}  // namespace zvdemo
