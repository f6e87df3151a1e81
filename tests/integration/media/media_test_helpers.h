#ifndef TESTS_INTEGRATION_MEDIA_MEDIA_TEST_HELPERS_H_
#define TESTS_INTEGRATION_MEDIA_MEDIA_TEST_HELPERS_H_

#include <json/json.h>

#include <atomic>
#include <memory>
#include <string>

#include "api/peer_connection_interface.h"
#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "rtc_base/event.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {

constexpr int kTestWidth = 640;
constexpr int kTestHeight = 360;

// Counts decoded frames and notes when the first came (rtc::TimeMillis);
// `enough` is set at the `enough`th.
class FrameSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  explicit FrameSink(int enough = 30) : enough_count_(enough) {}
  void OnFrame(const VideoFrame& frame) override;
  std::atomic<int> frames_{0};
  std::atomic<int> width_{0};
  std::atomic<int64_t> first_frame_ms_{-1};
  rtc::Event enough_;

 private:
  const int enough_count_;
};

// Two seconds of a 440 Hz tone, 48 kHz 16-bit, for the capture side, in a
// file of this process named after `name`; the caller removes the file.
std::string WriteToneFile(const std::string& name);

// A factory with the kit's audio and video engines, capturing `tone`.
rtc::scoped_refptr<PeerConnectionFactoryInterface> MediaFactory(
    const std::string& tone);

// Frame `index` of a moving test picture into the peer's video track.
void PushFrame(TestPeer* peer, int index);

// The statistics objects of one type, as parsed JSON.
Json::Value StatsOfType(PeerConnectionInterface* pc, const std::string& type);
const Json::Value* FindKind(const Json::Value& objects, const char* kind);

}  // namespace test
}  // namespace webrtc

#endif  // TESTS_INTEGRATION_MEDIA_MEDIA_TEST_HELPERS_H_
