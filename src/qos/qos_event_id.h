#ifndef SRC_QOS_QOS_EVENT_ID_H_
#define SRC_QOS_QOS_EVENT_ID_H_

namespace zelvo {

// Telemetry event numbers. The gaps (32-35, 42-45, 47-51) are numbers the
// endpoint knows but this library never reports.
enum class QosEventId : int {
  kInit = 1,
  kUnInit = 2,
  kJoinRoom = 3,
  kMCSAuth = 4,
  kSignalAuth = 5,
  kLeaveRoom = 6,
  kPublisherPC = 7,
  kPublishTracks = 8,
  kUnPublishTracks = 9,
  kSubscriberPC = 10,
  kSubscribeTracks = 11,
  kFirstFrameDecoded = 12,
  kUnSubscribeTracks = 13,
  kMuteTracks = 14,
  kICEConnectionState = 15,
  kCallbackStatistics = 16,
  kKickoutUser = 17,
  kRoomStateChanged = 18,
  kAudioDeviceInOut = 19,
  kVideoDeviceInOut = 20,
  kSDKError = 21,
  kApplicationState = 22,
  kAudioSessionInterruption = 23,
  kCreateMergeJob = 24,
  kUpdateMergeTracks = 25,
  kStopMerge = 26,
  kAuthorizationStatus = 27,
  kDeviceChanged = 28,
  kDefaultSetting = 29,
  kMediaStatistics = 30,
  kAbnormalDisconnect = 31,
  kCreateForwardJob = 36,
  kStopForwardJob = 37,
  kSubscribeProfileResponse = 38,
  kSubscribeProfileChangedNotify = 39,
  kWebsocketConnect = 40,
  kWebsocketHandshake = 41,
  kNetworkChange = 46,
  kFirstFrameCaptured = 52,
  kVideoPlayQuality = 53,
  kAudioPlayQuality = 54,
  kJoinRoomResult = 55,
  kSetClientRole = 56,
  kStartMediaRelay = 57,
  kUpdateMediaRelay = 58,
  kStopMediaRelay = 59,
  kMCURelayAuth = 60,
  kAudioRecordError = 61,
  kAudioPlayoutError = 62,
  kAPIFired = 63,
};

constexpr int kQosEventCount = 63;

// The endpoint's name of event `id`; the empty text for an unnamed number or
// one outside 1..63.
const char* QosEventName(int id);
inline const char* QosEventName(QosEventId id) {
  return QosEventName(static_cast<int>(id));
}

}  // namespace zelvo

#endif  // SRC_QOS_QOS_EVENT_ID_H_
