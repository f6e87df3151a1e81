#include "tests/demo/mock_client.h"

namespace zvdemo_test {

using ::testing::_;
using ::testing::ReturnRef;

MockClient::MockClient() {
  ON_CALL(*this, GetPublishedTracks()).WillByDefault(ReturnRef(published_));
  ON_CALL(*this, GetRemoteUsers()).WillByDefault(ReturnRef(remote_users));
  ON_CALL(*this, GetRemoteUsers(_)).WillByDefault(ReturnRef(no_user_));
  ON_CALL(*this, GetLocalAudioTrackStats())
      .WillByDefault(ReturnRef(local_audio_stats));
  ON_CALL(*this, GetLocalVideoTrackStats())
      .WillByDefault(ReturnRef(local_video_stats));
  ON_CALL(*this, GetRemoteAudioTrackStats())
      .WillByDefault(ReturnRef(remote_audio_stats));
  ON_CALL(*this, GetRemoteVideoTrackStats())
      .WillByDefault(ReturnRef(remote_video_stats));
  ON_CALL(*this, GetUserNetworkQuality()).WillByDefault(ReturnRef(quality_));
}

MockClient::~MockClient() = default;

}  // namespace zvdemo_test
