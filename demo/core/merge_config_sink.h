#ifndef DEMO_CORE_MERGE_CONFIG_SINK_H_
#define DEMO_CORE_MERGE_CONFIG_SINK_H_

#include "demo/core/merge_streaming_config.h"

namespace zvdemo {

// Where the merge settings dialog hands its results: a confirmed
// configuration, and each tick or clear of its four layout check boxes at
// once. Called on the UI thread.
class MergeConfigSink {
 public:
  enum class Member { kLocalAudio, kLocalVideo, kRemoteAudio, kRemoteVideo };

  virtual ~MergeConfigSink() = default;

  virtual void SetMergeConfig(const MergeStreamingConfig& config) = 0;
  virtual void SetMergeMember(Member member, bool included) = 0;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_MERGE_CONFIG_SINK_H_
