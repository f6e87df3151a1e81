#include "src/qos/qos_event_id.h"

namespace zelvo {

namespace {

// Entry N is the name of event N; entry 0 is unused.
constexpr const char* kEventNames[kQosEventCount + 1] = {
    "",
    "Init",
    "UnInit",
    "JoinRoom",
    "MCSAuth",
    "SignalAuth",
    "LeaveRoom",
    "PublisherPC",
    "PublishTracks",
    "UnPublishTracks",
    "SubscriberPC",
    "SubscribeTracks",
    "FirstFrameDecoded",
    "UnSubscribeTracks",
    "MuteTracks",
    "ICEConnectionState",
    "CallbackStatistics",
    "KickoutUser",
    "RoomStateChanged",
    "AudioDeviceInOut",
    "VideoDeviceInOut",
    "SDKError",
    "ApplicationState",
    "AudioSessionInterruption",
    "CreateMergeJob",
    "UpdateMergeTracks",
    "StopMerge",
    "AuthorizationStatus",
    "DeviceChanged",
    "DefaultSetting",
    "MediaStatistics",
    "AbnormalDisconnect",
    "",
    "",
    "",
    "",
    "CreateForwardJob",
    "StopForwardJob",
    "SubscribeProfileResponse",
    "SubscribeProfileChangedNotify",
    "WebsocketConnect",
    "WebsocketHandshake",
    "",
    "",
    "",
    "",
    "NetworkChange",
    "",
    "",
    "",
    "",
    "",
    "FirstFrameCaptured",
    "VideoPlayQuality",
    "AudioPlayQuality",
    "JoinRoomResult",
    "SetClientRole",
    "StartMediaRelay",
    "UpdateMediaRelay",
    "StopMediaRelay",
    "MCURelayAuth",
    "AudioRecordError",
    "AudioPlayoutError",
    "APIFired",
};

}  // namespace

const char* QosEventName(int id) {
  if (id < 1 || id > kQosEventCount)
    return "";
  return kEventNames[id];
}

}  // namespace zelvo
