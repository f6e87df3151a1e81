#ifndef TESTS_DEMO_MOCK_CLIENT_H_
#define TESTS_DEMO_MOCK_CLIENT_H_

#include <list>
#include <map>
#include <string>

#include "gmock/gmock.h"
#include "zvrtc/zv_rtc_client.h"

namespace zvdemo_test {

// The public client interface as a gmock object. The getters return the
// values that a test stores in the public members below.
class MockClient : public zelvo::ZVRTCClient {
 public:
  MockClient();
  ~MockClient();

  std::list<zelvo::ZVRemoteUser> remote_users;
  std::map<std::string, zelvo::ZVLocalAudioTrackStats> local_audio_stats;
  std::map<std::string, std::list<zelvo::ZVLocalVideoTrackStats>>
      local_video_stats;
  std::map<std::string, zelvo::ZVRemoteAudioTrackStats> remote_audio_stats;
  std::map<std::string, zelvo::ZVRemoteVideoTrackStats> remote_video_stats;

  MOCK_METHOD(void,
              SetClientRole,
              (zelvo::ZVClientRole, zelvo::ZVClientRoleListener*),
              (override));
  MOCK_METHOD(void, SetAutoSubscribe, (bool), (override));
  MOCK_METHOD(void, Join, (const std::string&, const std::string&), (override));
  MOCK_METHOD(void, Leave, (), (override));
  MOCK_METHOD(zelvo::ZVConnectionState, GetConnectionState, (), (override));
  MOCK_METHOD(void,
              Publish,
              (const std::list<zelvo::ZVLocalTrack*>&,
               zelvo::ZVPublishResultCallback*),
              (override));
  MOCK_METHOD(void,
              UnPublish,
              (const std::list<zelvo::ZVLocalTrack*>&),
              (override));
  MOCK_METHOD(void,
              Subscribe,
              (const std::list<zelvo::ZVRemoteTrack*>&),
              (override));
  MOCK_METHOD(void,
              UnSubscribe,
              (const std::list<zelvo::ZVRemoteTrack*>&),
              (override));
  MOCK_METHOD(void,
              SendMessage,
              (const std::list<std::string>&,
               const std::string&,
               const std::string&),
              (override));
  MOCK_METHOD(void,
              SetLiveStreamingListener,
              (zelvo::ZVLiveStreamingListener*),
              (override));
  MOCK_METHOD(void,
              StartLiveStreaming,
              (const zelvo::ZVTranscodingLiveStreamingConfig&),
              (override));
  MOCK_METHOD(void,
              StartLiveStreaming,
              (const zelvo::ZVDirectLiveStreamingConfig&),
              (override));
  MOCK_METHOD(void,
              StopLiveStreaming,
              (const zelvo::ZVTranscodingLiveStreamingConfig&),
              (override));
  MOCK_METHOD(void,
              StopLiveStreaming,
              (const zelvo::ZVDirectLiveStreamingConfig&),
              (override));
  MOCK_METHOD(void,
              SetTranscodingLiveStreamingTracks,
              (const std::string&,
               const std::list<zelvo::ZVTranscodingLiveStreamingTrack>&),
              (override));
  MOCK_METHOD(void,
              RemoveTranscodingLiveStreamingTracks,
              (const std::string&,
               const std::list<zelvo::ZVTranscodingLiveStreamingTrack>&),
              (override));
  MOCK_METHOD(void,
              SetRemoteAudioMixedFrameListener,
              (zelvo::ZVRemoteAudioMixedFrameListener*),
              (override));
  MOCK_METHOD(const std::list<zelvo::ZVLocalTrack*>&,
              GetPublishedTracks,
              (),
              (override));
  MOCK_METHOD(const std::list<zelvo::ZVRemoteUser>&,
              GetRemoteUsers,
              (),
              (override));
  MOCK_METHOD(const zelvo::ZVRemoteUser&,
              GetRemoteUsers,
              (const std::string&),
              (override));
  MOCK_METHOD((const std::map<std::string, zelvo::ZVLocalAudioTrackStats>&),
              GetLocalAudioTrackStats,
              (),
              (override));
  MOCK_METHOD((const std::map<std::string, zelvo::ZVRemoteAudioTrackStats>&),
              GetRemoteAudioTrackStats,
              (),
              (override));
  MOCK_METHOD(
      (const std::map<std::string, std::list<zelvo::ZVLocalVideoTrackStats>>&),
      GetLocalVideoTrackStats,
      (),
      (override));
  MOCK_METHOD((const std::map<std::string, zelvo::ZVRemoteVideoTrackStats>&),
              GetRemoteVideoTrackStats,
              (),
              (override));
  MOCK_METHOD(void,
              SetNetworkQualityListener,
              (zelvo::ZVNetworkQualityListener*),
              (override));
  MOCK_METHOD((const std::map<std::string, zelvo::ZVNetworkQuality>&),
              GetUserNetworkQuality,
              (),
              (override));
  MOCK_METHOD(void,
              StartMediaRelay,
              (const zelvo::ZVMediaRelayConfiguration&,
               zelvo::ZVMediaRelayListener*),
              (override));
  MOCK_METHOD(void,
              UpdateMediaRelay,
              (const zelvo::ZVMediaRelayConfiguration&,
               zelvo::ZVMediaRelayListener*),
              (override));
  MOCK_METHOD(void, StopMediaRelay, (zelvo::ZVMediaRelayListener*), (override));

 private:
  std::list<zelvo::ZVLocalTrack*> published_;
  zelvo::ZVRemoteUser no_user_;
  std::map<std::string, zelvo::ZVNetworkQuality> quality_;
};

}  // namespace zvdemo_test

#endif  // TESTS_DEMO_MOCK_CLIENT_H_
