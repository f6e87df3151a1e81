#ifndef MODULES_VIDEO_CODING_NACK_MODULE_H_
#define MODULES_VIDEO_CODING_NACK_MODULE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "absl/types/optional.h"
#include "modules/video_coding/sequence_number_unwrapper.h"

namespace webrtc {
namespace video_coding {

// Tracks missing sequence numbers of a video stream and says which to ask
// for again. A missing packet is asked for when the gap is seen and again
// every round trip, at most |kMaxRetries| times, and no longer than
// |kMaxNackAgeMs| after it went missing: by then the sender has let the
// packet go from its history. Losses before a key frame's first packet
// are forgotten when it arrives, and those of frames the frame buffer gave
// up on when it says so (ClearUpTo). Bounded: the list keeps at most
// |kMaxNackPackets| entries and forgets packets |kMaxPacketAge| behind the
// newest; when it overflows, it asks for a key frame instead. One thread.
class NackModule {
 public:
  static constexpr size_t kMaxNackPackets = 1000;
  static constexpr int64_t kMaxPacketAge = 10000;
  static constexpr int kMaxRetries = 10;
  static constexpr int64_t kDefaultRttMs = 100;
  // How long a sender keeps what it sent for retransmission.
  static constexpr int64_t kMaxNackAgeMs = 3000;

  struct Result {
    std::vector<uint16_t> nack_batch;
    bool key_frame_needed = false;
    // The packet filled a gap that was on the list: a repair.
    bool recovered = false;
  };

  NackModule();
  ~NackModule();

  // New gaps are in the batch at once.
  Result OnReceivedPacket(uint16_t seq_num, bool is_keyframe, int64_t now_ms);
  // Entries due again.
  Result Process(int64_t now_ms);
  // |seq_num| left its frame unfinished (no marker) and nothing newer came
  // since: the packet after it, the frame's last one most likely, went
  // missing where no later packet shows the gap until the next frame.
  // Lists it as missing when |seq_num| is still the newest; the batch is
  // what is due then.
  Result OnUnfinishedFrameStalled(uint16_t seq_num, int64_t now_ms);
  // Nothing before |seq_num| is of use any more (a key frame starts there,
  // or the frames before it were given up).
  void ClearUpTo(uint16_t seq_num);
  void UpdateRtt(int64_t rtt_ms);

  size_t list_size() const { return nack_list_.size(); }

 private:
  struct NackInfo {
    int64_t missing_since_ms = 0;
    int64_t sent_at_ms = -1;
    int retries = 0;
  };

  void AddMissing(int64_t from, int64_t to, int64_t now_ms);
  std::vector<uint16_t> DueEntries(int64_t now_ms);

  SequenceNumberUnwrapper unwrapper_;
  absl::optional<int64_t> newest_seq_;
  std::map<int64_t, NackInfo> nack_list_;
  int64_t rtt_ms_ = kDefaultRttMs;
};

}  // namespace video_coding
}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_NACK_MODULE_H_
