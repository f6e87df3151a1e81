#ifndef DEMO_CORE_MERGE_CONTROLLER_H_
#define DEMO_CORE_MERGE_CONTROLLER_H_

#include <list>
#include <string>

#include "demo/core/demo_window_host.h"
#include "demo/core/merge_config_sink.h"
#include "demo/core/merge_streaming_config.h"
#include "zvrtc/zv_records.h"

namespace zvdemo {

// Starts and stops the merged live stream of the room and keeps its layout:
// the microphone and camera tracks and the first audio and video track of
// each remote user. Results arrive on the main dialog's live-streaming
// listener; nothing here waits for them. Lives on the UI thread.
class MergeController : public MergeConfigSink {
 public:
  MergeController(DemoWindowHost* host, const MergeStreamingConfig& config);

  // The merge check box was ticked (start and lay out) or cleared (stop).
  void OnMergeCheck(bool checked);
  // The layout check box: video entries stretch (mode 2) when set.
  void SetStretchEntries(bool stretch) { stretch_entries_ = stretch; }
  // Leaving the room forgets the remote entries of earlier starts.
  void OnLeave() { remote_layout_.clear(); }

  // MergeConfigSink: a new configuration takes effect at the next start or
  // layout change; members are added or removed only while merging.
  void SetMergeConfig(const MergeStreamingConfig& config) override;
  void SetMergeMember(Member member, bool included) override;

  const MergeStreamingConfig& config() const { return config_; }
  bool merging() const { return merging_; }
  const std::string& stream_id() const { return stream_id_; }
  const std::list<zelvo::ZVTranscodingLiveStreamingTrack>& remote_layout()
      const {
    return remote_layout_;
  }

 private:
  void ToggleMergeStreaming(bool start);
  std::list<zelvo::ZVTranscodingLiveStreamingTrack> InitialLayout();
  zelvo::ZVTranscodingLiveStreamingTrack LocalVideoEntry(zelvo::ZVTrack* track);
  zelvo::ZVTranscodingLiveStreamingTrack RemoteVideoEntry(
      zelvo::ZVTrack* track);
  int EntryStretchMode() const { return stretch_entries_ ? 2 : -1; }

  DemoWindowHost* const host_;
  MergeStreamingConfig config_;
  std::string stream_id_;
  bool merging_ = false;
  bool stretch_entries_ = false;
  // Remote entries of every start, kept until leave.
  std::list<zelvo::ZVTranscodingLiveStreamingTrack> remote_layout_;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_MERGE_CONTROLLER_H_
