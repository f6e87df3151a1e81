// The receiving side of the signalling session: every frame of the winning
// attempt, on the session thread.
#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/common/json_parse.h"
#include "src/common/log_redaction.h"
#include "src/signal/json_fields.h"
#include "src/signal/signal_session.h"
#include "src/signal/video_profile.h"

namespace zelvo {

namespace {

// Takes received signalling frames, joins JSON text split over several frames, and turns each
// complete message into calls on listeners or stored callbacks. OnRecvData splits a frame into
// command and JSON, HandleJson parses it, and Dispatch picks the handler from a table by command
// prefix. Handlers read their fields with the Json helpers and report to the main listener or, for
// peer connections, to the publish or subscribe side. Text that does not parse yet waits in
// partial_json_ under last_command_ for the next frame. Track records are raw pointers, so a
// handler with no listener to pass them to must delete them.
constexpr int kAuthParseFailed = 21001;

// Folds only the ASCII letters A to Z, on both sides, so the result does not depend on the locale.
// "KickPlayer-1" begins with "kickplayer", while "kick" does not, being shorter than the prefix.
bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  size_t length = strlen(prefix);
  // Keeps text[i] in range below, since the loop runs over the prefix length and not the text
  // length.
  if (text.size() < length)
    return false;
  for (size_t i = 0; i < length; ++i) {
    char a = text[i];
    char b = prefix[i];
    if (a >= 'A' && a <= 'Z')
      a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z')
      b = static_cast<char>(b - 'A' + 'a');
    if (a != b)
      return false;
  }
  return true;
}

// A JSON member handed on as text: its compact form, "null" when absent.
std::string MemberText(const Json::Value& root, const char* key) {
  return JsonCompact(JsonMember(root, key));
}

// Returns one id for each entry in message order, duplicates included. A missing or mistyped
// "tracks" gives an empty list, the same result as an empty array.
std::list<std::string> TrackIds(const Json::Value& root) {
  std::list<std::string> ids;
  const Json::Value& tracks = JsonMember(root, "tracks");
  // A JSON object can be iterated too, and its member values would then be taken for track
  // entries, so the type is checked first.
  if (!tracks.isArray())
    return ids;
  for (const Json::Value& entry : tracks)
    ids.push_back(JsonText(entry, "trackid"));
  return ids;
}

// Two or more profiles make a video track multi-stream; one profile, or a track of another kind,
// does not. The array test matters because size() also counts the members of an object.
bool IsMultiStreamVideo(const Json::Value& entry) {
  const Json::Value& profiles = JsonMember(entry, "profiles");
  return JsonText(entry, "kind") == "video" && profiles.isArray() &&
         profiles.size() > 1;
}

// Records of a remote user's tracks ("auth-res", "on-add-tracks").
std::list<ZVTrackInfo*> RemoteTracks(const Json::Value& root, bool read_muted) {
  // The records come from new and belong to the caller. Callers delete them on paths that end
  // without a listener call, and leave them alone once a listener has received them.
  std::list<ZVTrackInfo*> tracks;
  const Json::Value& array = JsonMember(root, "tracks");
  if (!array.isArray())
    return tracks;
  for (const Json::Value& entry : array) {
    auto* track = new ZVTrackInfo();
    track->user_id = JsonText(entry, "playerid");
    track->track_id = JsonText(entry, "trackid");
    track->kind = JsonText(entry, "kind");
    track->tag = JsonText(entry, "tag");
    track->master = JsonFlag(entry, "master");
    // Only the join answer asks for the mute state. For "on-add-tracks" the field is not read, and
    // muted keeps the value a new ZVTrackInfo starts with.
    if (read_muted)
      track->muted = JsonFlag(entry, "muted");
    if (track->kind == "video")
      track->multi_stream = IsMultiStreamVideo(entry);
    tracks.push_back(track);
  }
  return tracks;
}

// Records of this client's published tracks ("pubpc-res", "pub-tracks-res").
std::list<ZVTrackInfo*> PublishedTracks(const Json::Value& root) {
  // Ownership is as in RemoteTracks: the caller must hand the records to a listener or delete
  // them.
  std::list<ZVTrackInfo*> tracks;
  const Json::Value& array = JsonMember(root, "tracks");
  if (!array.isArray())
    return tracks;
  for (const Json::Value& entry : array) {
    auto* track = new ZVTrackInfo();
    track->track_id = JsonText(entry, "trackid");
    track->local_id = JsonText(entry, "localid");
    // Here "status" is a number and only 1 counts as connected, so 0 and 2 both give false.
    // Subscribed tracks carry it as a flag instead; the two readings are not interchangeable.
    track->connected = JsonInt(entry, "status") == 1;
    tracks.push_back(track);
  }
  return tracks;
}

// Records of subscribed tracks ("subpc-res", "sub-tracks-res").
std::list<ZVTrackInfo*> SubscribedTracks(const Json::Value& root) {
  // The records are owned by the caller, as in the two functions above. These also carry the video
  // profile and the RTP parameters, the latter as JSON text and not as a parsed value.
  std::list<ZVTrackInfo*> tracks;
  const Json::Value& array = JsonMember(root, "tracks");
  if (!array.isArray())
    return tracks;
  for (const Json::Value& entry : array) {
    auto* track = new ZVTrackInfo();
    track->track_id = JsonText(entry, "trackid");
    track->connected = JsonFlag(entry, "status");
    // The record stores only the profile value, so a temporary VideoProfile is started from it,
    // reads the entry, and is copied back afterwards.
    VideoProfile profile(track->stats.video_profile);
    profile.Deserialize(entry);
    track->stats.video_profile = profile.profile;
    track->rtp_params = MemberText(entry, "rtpparams");
    tracks.push_back(track);
  }
  return tracks;
}

// Folds every state outside 0 to 5 into 255, so listeners see seven possible values: 3 stays 3,
// while -1 and 6 both become 255.
int RelayState(int state) {
  return state >= 0 && state <= 5 ? state : 255;
}

void LogTracksEmpty(const char* command) {
  RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData " << command
                      << " tracks array is empty!";
}

}  // namespace

// Events of the publishing connection go to their own listener when one is set and otherwise to
// the main one. The result can still be null, so callers test it.
ISignalInterface::SignalListener* ISignalSession::PublishSide() const {
  // The pointer is loaded once into a local, so the value tested is the value returned. A second
  // load could see a listener that was changed in between.
  SignalListener* listener = publish_listener_.load();
  return listener ? listener : listener_.load();
}

// The counterpart of PublishSide for the subscribing connection, with the same fallback and the
// same possible null result.
ISignalInterface::SignalListener* ISignalSession::SubscribeSide() const {
  SignalListener* listener = subscribe_listener_.load();
  return listener ? listener : listener_.load();
}

// Handles one frame, either a new "command=json" message or the continuation of a held one. For
// example, on-messages={"messages":[ does not parse and is held; the next frame ]} completes it,
// and the joined text is dispatched as on-messages.
void ISignalSession::OnRecvData(const char* data, int length) {
  if (destroying_ || !data || length <= 0)
    return;
  last_recv_ms_ = rtc::TimeMillis();
  // Any frame shows the connection alive, so a pending ping counts as
  // answered.
  ping_sent_ = false;

  // Copied by length, so the data needs no terminating zero.
  const std::string frame(data, static_cast<size_t>(length));
  // Taking the held text empties the member, so every path below that does not call
  // KeepPartialJson again thereby discards it.
  PartialJson held = TakePartialJson();
  if (!held.text.empty()) {
    // The new frame is tried as a continuation first. It carries no command in that case, so the
    // joined text is parsed under last_command_, the command of the frame that began it.
    held.text.append(frame);
    ++held.frames;
    if (HandleJson(last_command_, held.text, frame))
      return;
    // A frame that parses on its own is no continuation: the held text
    // was broken, and the frames after it must not be lost to it.
    if (!IsWholeFrame(frame)) {
      // The text goes back with the new frame appended and the raised count, ready for the
      // following one. KeepPartialJson may still refuse it for its size.
      KeepPartialJson(std::move(held));
      return;
    }
    // The held text already contains the new frame, so its size is subtracted: 500 bytes held plus
    // a frame of 120 make 620, and 500 are reported. Control then falls through, and the frame is
    // handled as a new message.
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData dropped an "
                           "unfinished JSON text of "
                        << held.text.size() - frame.size() << " bytes";
  }

  const std::string command = GetCmdType(frame);
  RTC_LOG(LS_VERBOSE) << "zelvo::ISignalSession::GetCmdType get command type "
                         "str:"
                      << command;
  // Reached only when nothing was held, because a frame without a command never passes
  // IsWholeFrame. Such a frame has nothing to continue and is dropped.
  if (command.empty()) {
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData type_str is "
                           "empty";
    return;
  }
  // Must be set before the parse below, since a continuation frame relies on it if this text turns
  // out to be unfinished.
  last_command_ = command;
  // One separator character stands between command and JSON, and the +1 skips it: "ping={}" gives
  // "{}". substr throws when its start lies past the end, so a command from GetCmdType must be
  // followed by at least that separator.
  std::string json = frame.substr(command.size() + 1);
  // The text is passed twice because for a first frame the whole text and the received piece are
  // the same. On failure it starts a held text with a count of one frame.
  if (!HandleJson(command, json, json))
    KeepPartialJson({std::move(json), 1});
}

// Returns false only when the text does not parse, which tells OnRecvData to hold it for more.
// True means the text is finished with, whether or not a handler was found or accepted its fields.
bool ISignalSession::HandleJson(const std::string& command,
                                const std::string& json,
                                const std::string& received) {
  // A held text is logged piece by piece as it arrives, never again whole.
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::OnRecvData recv " << command
                   << ":" << RedactSecrets(received);
  // Without a main listener the message is dropped before parsing, even when a publish or
  // subscribe listener is set. Returning true keeps it from being held as unfinished.
  if (!Main())
    return true;
  Json::Value root;
  if (!ParseJson(json, &root)) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::OnRecvData parse json string "
                         "failed. json string:"
                      << RedactSecrets(received);
    return false;
  }
  Dispatch(command, root);
  return true;
}

// Tests whether a frame has a command and JSON that parses without earlier text. The parsed value
// is thrown away; OnRecvData parses the frame again when it handles it as a new message.
bool ISignalSession::IsWholeFrame(const std::string& frame) {
  const std::string command = GetCmdType(frame);
  Json::Value root;
  return !command.empty() && ParseJson(frame.substr(command.size() + 1), &root);
}

// Moves the held text out by swapping in an empty one under the lock. The caller then owns its
// copy and can append and parse without holding the lock.
ISignalSession::PartialJson ISignalSession::TakePartialJson() {
  std::lock_guard<std::mutex> lock(partial_json_lock_);
  PartialJson held;
  std::swap(held, partial_json_);
  return held;
}

// Stores the text for the next frame, or drops it when either limit is exceeded; a text exactly at
// a limit is still kept. Dropping needs no clearing here, because TakePartialJson has already left
// the member empty.
void ISignalSession::KeepPartialJson(PartialJson held) {
  // Each frame parses the whole text again: the frame limit keeps that
  // work in proportion to what arrives.
  if (held.text.size() > kMaxPartialJsonBytes ||
      held.frames > kMaxPartialJsonFrames) {
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData unfinished JSON "
                           "text of "
                        << held.text.size() << " bytes in " << held.frames
                        << " frames dropped";
    return;
  }
  std::lock_guard<std::mutex> lock(partial_json_lock_);
  partial_json_ = std::move(held);
}

// Tested in this order; a command that begins another comes after it.
// Constant, shared by every session.
const ISignalSession::DispatchEntry ISignalSession::kDispatchTable[] = {
    {"auth-res", true, &ISignalSession::HandleAuthRes},
    {"on-pubpc-restart-notify", false,
     &ISignalSession::HandlePubPcRestartNotify},
    {"on-subpc-restart-notify", false,
     &ISignalSession::HandleSubPcRestartNotify},
    {"pubpc-restart-res", false, &ISignalSession::HandlePubPcRestartRes},
    {"pubpc-res", false, &ISignalSession::HandlePubPcRes},
    {"pubpc-close-res", false, &ISignalSession::HandlePubPcCloseRes},
    {"on-player-in", false, &ISignalSession::HandlePlayerIn},
    {"on-player-out", false, &ISignalSession::HandlePlayerOut},
    {"disconnect", true, &ISignalSession::HandleDisconnect},
    {"control-res", true, &ISignalSession::HandleControlRes},
    {"ping", true, &ISignalSession::HandlePing},
    {"on-pubpc-connected", false, &ISignalSession::HandlePubPcConnected},
    {"on-pubpc-disconnected", false, &ISignalSession::HandlePubPcDisconnected},
    {"pub-tracks-res", false, &ISignalSession::HandlePubTracksRes},
    {"unpub-tracks-res", false, &ISignalSession::HandleUnpubTracksRes},
    {"subpc-restart-res", false, &ISignalSession::HandleSubPcRestartRes},
    {"subpc-res", false, &ISignalSession::HandleSubPcRes},
    {"subpc-close-res", false, &ISignalSession::HandleSubPcCloseRes},
    {"on-subpc-connected", false, &ISignalSession::HandleSubPcConnected},
    {"on-subpc-disconnected", false, &ISignalSession::HandleSubPcDisconnected},
    {"sub-tracks-res", false, &ISignalSession::HandleSubTracksRes},
    {"unsub-tracks-res", false, &ISignalSession::HandleUnsubTracksRes},
    {"on-add-tracks", false, &ISignalSession::HandleAddTracks},
    {"on-remove-tracks", false, &ISignalSession::HandleRemoveTracks},
    {"mute-tracks-res", true, &ISignalSession::HandleMuteTracksRes},
    {"mute-tracks", false, &ISignalSession::HandleMuteTracks},
    {"on-messages", false, &ISignalSession::HandleMessages},
    {"on-qos-messages", false, &ISignalSession::HandleQosMessages},
    {"create-merge-job-res", false, &ISignalSession::HandleMergeJobRes},
    {"on-merge-job-connected", false, &ISignalSession::HandleMergeJobConnected},
    {"stop-merge-res", false, &ISignalSession::HandleStopMergeRes},
    {"update-merge-tracks-res", false,
     &ISignalSession::HandleUpdateMergeTracksRes},
    {"set-sub-profile-res", false, &ISignalSession::HandleSubProfileRes},
    {"on-sub-profile-changed", false, &ISignalSession::HandleSubProfileChanged},
    {"create-forward-job-res", false, &ISignalSession::HandleForwardJobRes},
    {"on-job-connected", false, &ISignalSession::HandleForwardJobConnected},
    {"stop-forward-res", false, &ISignalSession::HandleStopForwardRes},
    {"on-player-reconnect-in", false, &ISignalSession::HandlePlayerReconnectIn},
    {"on-player-reconnect", false, &ISignalSession::HandlePlayerReconnect},
    {"on-player-mute", false, &ISignalSession::HandlePlayerMute},
    {"set-privileges-res", false, &ISignalSession::HandleSetPrivilegesRes},
    {"start-media-relay-res", false, &ISignalSession::HandleStartRelayRes},
    {"stop-media-relay-res", false, &ISignalSession::HandleStopRelayRes},
    {"update-media-relay-res", false, &ISignalSession::HandleUpdateRelayRes},
    {"on-media-relay-state", false, &ISignalSession::HandleRelayState},
    {"send-qos-message-res", true, &ISignalSession::HandleSendQosMessageRes},
};

// Runs at most one handler, that of the first table entry whose command begins the received one.
// Order therefore decides: "mute-tracks-res" also begins with "mute-tracks" and would reach the
// wrong handler if the shorter entry stood first.
void ISignalSession::Dispatch(const std::string& command,
                              const Json::Value& root) {
  for (const DispatchEntry& entry : kDispatchTable) {
    // Only the length of the table entry is compared, so a received command with extra text at its
    // end still matches.
    if (!StartsWithIgnoringCase(command, entry.command))
      continue;
    // A null value stops here unless the entry allows it. Handlers marked true in the table
    // receive the null root and must deal with absent fields themselves.
    if (!entry.null_allowed && root.isNull()) {
      RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData " << command
                          << " json value is null";
      return;
    }
    (this->*entry.handler)(root);
    return;
  }
  RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData recv unknown "
                         "command:"
                      << command;
}

// Reports the answer to the join request: a malformed answer, a refusal, or a success with
// players, tracks and earlier publications and subscriptions. The auth flag is set before the
// listener is called, so it already has its new value during the callback.
void ISignalSession::HandleAuthRes(const Json::Value& root) {
  std::string node_info;
  {
    // The string is copied in its own scope so the lock is released before any listener runs; a
    // callback that needs the same lock would otherwise block.
    std::lock_guard<std::mutex> lock(node_info_lock_);
    node_info = node_info_;
  }
  SignalListener* listener = Main();
  const Json::Value& rpc_id = JsonMember(root, "rpcid");
  const Json::Value& code_value = JsonMember(root, "code");
  // Both fields are required. Without them there is no server code to pass on, so the listener
  // gets the local code kAuthParseFailed with an empty rpcid, and the auth flag stays as it was.
  if (!rpc_id.isString() || !code_value.isInt()) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::OnRecvData Signal:Authorize-"
                         "Response no code filed or not intVul type.";
    if (listener) {
      listener->OnJoinResponse(node_info, kAuthParseFailed,
                               "Parse Authorize-Response failed", "", {}, {},
                               {}, {}, {}, {}, "");
    }
    return;
  }
  const int code = code_value.asInt();
  const std::string error = JsonText(root, "error");
  // A refusal carries the server's own code and error text, with all lists empty.
  if (code != 0) {
    SetAuthFlag(false);
    if (listener) {
      listener->OnJoinResponse(node_info, code, error, rpc_id.asString(), {},
                               {}, {}, {}, {}, {}, "");
    }
    return;
  }
  SetAuthFlag(true);
  const Json::Value& token = JsonMember(root, "reconntoken");
  // Only a whole number that fits an int is taken. With any other token the previous
  // reconnect_token_ stays in place. The log line masks the value.
  if (token.isIntegral() && token.isInt()) {
    reconnect_token_ = static_cast<int64_t>(token.asInt());
    RTC_LOG(LS_INFO) << "zelvo::ISignalSession::OnRecvData  get reconntoken "
                        ":***";
  }
  std::list<ZVRemoteUserInfo> players;
  const Json::Value& player_array = JsonMember(root, "players");
  if (player_array.isArray()) {
    for (const Json::Value& entry : player_array) {
      players.push_back(
          {JsonText(entry, "playerid"), JsonText(entry, "playerdata")});
    }
  }
  std::list<ZVTrackInfo*> tracks = RemoteTracks(root, true);
  std::list<std::string> my_pubs;
  std::list<std::string> my_subs;
  // Both arrays have the same shape, so one loop fills both lists; each pair joins the member name
  // to the list it fills.
  for (auto& pair : {std::make_pair("my-pubs", &my_pubs),
                     std::make_pair("my-subs", &my_subs)}) {
    const Json::Value& array = JsonMember(root, pair.first);
    if (!array.isArray())
      continue;
    for (const Json::Value& entry : array)
      pair.second->push_back(JsonText(entry, "trackid"));
  }
  // The capabilities are required for a join report. The records built above have not been handed
  // on at this point, so they are freed before leaving.
  if (JsonMember(root, "rtpcaps").isNull()) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::OnRecvData Signal:Authorize-"
                         "Response no rtpcaps filed or not string type.";
    for (ZVTrackInfo* track : tracks)
      delete track;
    return;
  }
  if (!listener) {
    for (ZVTrackInfo* track : tracks)
      delete track;
    return;
  }
  // The join is reported first and the mute flags follow in a second call with an empty user id.
  // HandlePlayerMute uses the same callback with the id of a player.
  listener->OnJoinResponse(node_info, 0, error, rpc_id.asString(), players,
                           tracks, my_pubs, my_subs, {}, {},
                           MemberText(root, "rtpcaps"));
  listener->OnRemoteUserMuteResponse("", JsonFlag(root, "mutevideo"),
                                     JsonFlag(root, "muteaudio"));
}

// Needs an integer code and a string error; a message lacking either is logged and ignored,
// leaving the auth flag alone. "kickedid" is optional and is passed on as read.
void ISignalSession::HandleDisconnect(const Json::Value& root) {
  const Json::Value& code = JsonMember(root, "code");
  const Json::Value& error = JsonMember(root, "error");
  if (!code.isInt()) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::OnRecvData Signal:disconnect "
                         "no code filed or not intVul type.";
    return;
  }
  if (!error.isString()) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::OnRecvData Signal:disconnect "
                         "no error filed or not string type.";
    return;
  }
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::OnRecvData recv disconnect "
                      "response, code:"
                   << code.asInt() << ", error string:" << error.asString();
  std::string kicked_id = JsonText(root, "kickedid");
  // Cleared before the listener hears of the disconnect, and also when there is no listener to
  // tell.
  SetAuthFlag(false);
  if (SignalListener* listener = Main())
    listener->OnRecvDisconnectResponse(code.asInt(), error.asString(),
                                       kicked_id);
}

void ISignalSession::HandleControlRes(const Json::Value& root) {
  // Only the command is needed to act on the answer; a missing or mistyped
  // code, player or error is logged and read as absent.
  if (!JsonMember(root, "code").isInt()) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::OnRecvData Signal:control-res "
                         "no code filed or not intVul type.";
  }
  const Json::Value& command = JsonMember(root, "command");
  if (!command.isString()) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::OnRecvData Signal:control-res "
                         "no command filed or not string type.";
    return;
  }
  if (!JsonMember(root, "playerid").isString()) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::OnRecvData Signal:control-res "
                         "no playerid filed or not string type.";
  }
  if (!JsonMember(root, "error").isString()) {
    RTC_LOG(LS_ERROR) << "zelvo::ISignalSession::OnRecvData Signal:control-res "
                         "no error filed or not string type.";
  }
  const int code = JsonInt(root, "code");
  const std::string player = JsonText(root, "playerid");
  const std::string error = JsonText(root, "error");
  RTC_LOG(LS_INFO) << "zelvo::ISignalSession::OnRecvData recv control-res "
                      "response, command: "
                   << command.asString() << ", user id:" << player
                   << ", code:" << code << ", error string:" << error;
  // Matching is by prefix and ignores case. Answers to other control commands end with the log
  // line above and reach no listener.
  if (StartsWithIgnoringCase(command.asString(), "kickplayer")) {
    if (SignalListener* listener = Main())
      listener->OnRecvKickoutResponse(code, error, player);
  }
}

// Shared by both directions; publish chooses the listener, the log text and the callback. On a
// nonzero code the connection id and ICE texts stay empty, yet the listener is still called so it
// learns of the failure.
void ISignalSession::HandleRestartRes(const Json::Value& root, bool publish) {
  const std::string rpc_id = JsonText(root, "rpcid");
  const int code = JsonInt(root, "code");
  const std::string error = JsonText(root, "error");
  SignalListener* listener = publish ? PublishSide() : SubscribeSide();
  std::string pc_id, ice_parameters, ice_candidates;
  if (code != 0) {
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData "
                        << (publish ? "pubpc" : "subpc")
                        << "-restart-res code:" << code
                        << ", error str:" << error;
  } else {
    pc_id = JsonText(root, "pcid");
    ice_parameters = MemberText(root, "iceParameters");
    ice_candidates = MemberText(root, "iceCandidates");
  }
  if (!listener)
    return;
  if (publish) {
    listener->OnPublishPCRestartResponse(rpc_id, code, error, pc_id,
                                         ice_parameters, ice_candidates);
  } else {
    listener->OnSubscribePCRestartResponse(rpc_id, code, error, pc_id,
                                           ice_parameters, ice_candidates);
  }
}

// A failed answer still passes on the connection id, with empty parameter texts and no tracks. A
// successful one adds the ICE and DTLS parameters as JSON text.
void ISignalSession::HandlePubPcRes(const Json::Value& root) {
  const std::string rpc_id = JsonText(root, "rpcid");
  const int code = JsonInt(root, "code");
  const std::string error = JsonText(root, "error");
  const std::string pc_id = JsonText(root, "pcid");
  SignalListener* listener = PublishSide();
  if (code != 0) {
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData pubpc-res code:"
                        << code << ", error str:" << error;
    if (listener) {
      listener->OnCreatePublishPCWithTracksResponse(rpc_id, code, error, pc_id,
                                                    "", "", "", {});
    }
    return;
  }
  // Built only after the failure path has returned, so that path has no records to free.
  std::list<ZVTrackInfo*> tracks = PublishedTracks(root);
  if (!listener) {
    for (ZVTrackInfo* track : tracks)
      delete track;
    return;
  }
  listener->OnCreatePublishPCWithTracksResponse(
      rpc_id, 0, error, pc_id, MemberText(root, "iceParameters"),
      MemberText(root, "iceCandidates"), MemberText(root, "dtlsParameters"),
      tracks);
}

// Success and failure share one listener call: on a nonzero code the track list stays empty and
// the code tells the two apart.
void ISignalSession::HandlePubTracksRes(const Json::Value& root) {
  const std::string rpc_id = JsonText(root, "rpcid");
  const int code = JsonInt(root, "code");
  const std::string error = JsonText(root, "error");
  SignalListener* listener = PublishSide();
  std::list<ZVTrackInfo*> tracks;
  if (code != 0) {
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData pub-tracks-res:"
                        << code << ", error str:" << error;
  } else {
    tracks = PublishedTracks(root);
  }
  if (!listener) {
    for (ZVTrackInfo* track : tracks)
      delete track;
    return;
  }
  listener->OnPublishTracksResponse(rpc_id, code, error, tracks);
}

// Mirrors HandlePubPcRes for the subscribing connection. The callback takes the tracks before the
// three parameter texts, while the publishing one takes them last.
void ISignalSession::HandleSubPcRes(const Json::Value& root) {
  const std::string rpc_id = JsonText(root, "rpcid");
  const int code = JsonInt(root, "code");
  const std::string error = JsonText(root, "error");
  const std::string pc_id = JsonText(root, "pcid");
  SignalListener* listener = SubscribeSide();
  if (code != 0) {
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData subpc-res code:"
                        << code << ", error str:" << error;
    if (listener) {
      listener->OnCreateSubscribePCWithTracksResponse(rpc_id, code, error,
                                                      pc_id, {}, "", "", "");
    }
    return;
  }
  std::list<ZVTrackInfo*> tracks = SubscribedTracks(root);
  if (!listener) {
    for (ZVTrackInfo* track : tracks)
      delete track;
    return;
  }
  listener->OnCreateSubscribePCWithTracksResponse(
      rpc_id, 0, error, pc_id, tracks, MemberText(root, "iceParameters"),
      MemberText(root, "iceCandidates"), MemberText(root, "dtlsParameters"));
}

// Unlike HandlePubTracksRes, the tracks are read whatever the code is, so a failed answer can
// still carry records. A missing array is logged, and the listener is called with an empty list.
void ISignalSession::HandleSubTracksRes(const Json::Value& root) {
  const std::string rpc_id = JsonText(root, "rpcid");
  const int code = JsonInt(root, "code");
  const std::string error = JsonText(root, "error");
  std::list<ZVTrackInfo*> tracks;
  if (!JsonHasArray(root, "tracks"))
    LogTracksEmpty("sub-tracks-res");
  else
    tracks = SubscribedTracks(root);
  SignalListener* listener = SubscribeSide();
  if (!listener) {
    for (ZVTrackInfo* track : tracks)
      delete track;
    return;
  }
  listener->OnSubscribeTracksResponse(rpc_id, code, error, tracks);
}

// Announces a remote user's new tracks. The listener is called even when the array is missing, and
// then gets an empty list.
void ISignalSession::HandleAddTracks(const Json::Value& root) {
  std::list<ZVTrackInfo*> tracks;
  if (!JsonHasArray(root, "tracks"))
    LogTracksEmpty("on-add-tracks");
  else
    tracks = RemoteTracks(root, false);
  SignalListener* listener = Main();
  if (!listener) {
    for (ZVTrackInfo* track : tracks)
      delete track;
    return;
  }
  listener->OnRemoteAddTracksResponse(tracks);
}

// Only ids are passed on, so there are no records to free here, unlike when tracks are added.
void ISignalSession::HandleRemoveTracks(const Json::Value& root) {
  std::list<std::string> ids;
  if (!JsonHasArray(root, "tracks"))
    LogTracksEmpty("on-remove-tracks");
  else
    ids = TrackIds(root);
  if (SignalListener* listener = Main())
    listener->OnRemoteRemoveTracksResponse(ids);
}

// The answer goes to the callback stored under its "rpcid" and not to a listener. Without a string
// id there is nothing to look up.
void ISignalSession::HandleMuteTracksRes(const Json::Value& root) {
  const Json::Value& rpc_id = JsonMember(root, "rpcid");
  if (!rpc_id.isString()) {
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData mute-tracks-res "
                           "with no rpcid";
    return;
  }
  SignalResultCallback callback = TakeCallback(rpc_id.asString());
  if (!callback) {
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData no response";
    return;
  }
  callback(kMuteTracks, "");
}

// Makes one listener call for each track. The listener is fetched once before the loop, so all
// entries of a message go to the same one.
void ISignalSession::HandleMuteTracks(const Json::Value& root) {
  if (!JsonHasArray(root, "tracks")) {
    LogTracksEmpty("mute-tracks");
    return;
  }
  SignalListener* listener = Main();
  for (const Json::Value& entry : JsonMember(root, "tracks")) {
    if (listener) {
      listener->OnRemoteTrackMutedResponse(JsonText(entry, "trackid"),
                                           JsonFlag(entry, "muted"));
    }
  }
}

// Every message in the array is passed on in order, whatever its sequence number; the number only
// moves msg_sn_.
void ISignalSession::HandleMessages(const Json::Value& root) {
  const Json::Value& messages = JsonMember(root, "messages");
  if (!messages.isArray())
    return;
  SignalListener* listener = Main();
  for (const Json::Value& entry : messages) {
    ZVCustomMessage message;
    message.message_id = JsonText(entry, "msgid");
    message.user_id = JsonText(entry, "playerid");
    message.content = JsonText(entry, "text");
    message.timestamp = JsonInt64(entry, "msgts");
    if (listener)
      listener->OnRecvMessageResponse(message);
    int64_t sn = JsonInt64(entry, "msgsn");
    // msg_sn_ keeps the highest number seen and never goes back here: from 7, messages 9 and then
    // 8 leave it at 9. It is an int, so a larger value such as 3000000000 is skipped, as the cast
    // could not hold it.
    if (sn > msg_sn_ && sn <= std::numeric_limits<int>::max())
      msg_sn_ = static_cast<int>(sn);
  }
}

// All records of a message are delivered in one call. If "messages" is missing or no array, the
// listener still gets an empty vector.
void ISignalSession::HandleQosMessages(const Json::Value& root) {
  std::vector<StatisticsFromMessage> statistics;
  const Json::Value& messages = JsonMember(root, "messages");
  if (messages.isArray()) {
    for (const Json::Value& entry : messages) {
      StatisticsFromMessage record;
      record.Deserialize(entry);
      statistics.push_back(std::move(record));
    }
  }
  if (SignalListener* listener = Main())
    listener->OnRemoteStatisticsUpdated(statistics);
}

// Handles the first answer to a merge or forward job. Only failure is reported here; for success
// the result comes with the later connected message, through HandleJobConnected.
void ISignalSession::HandleJobRes(const Json::Value& root, SignalEvent event) {
  const int code = JsonInt(root, "code");
  const std::string error = JsonText(root, "error");
  const std::string id = JsonText(root, "id");
  // Must come before TakeCallback: an accepted job leaves its callback stored under the id, for
  // HandleJobConnected to take.
  if (code == 0)
    return;
  // The callback gets the code as decimal text, so code 7 arrives as "7". The listener is told as
  // well, whether or not a callback was found.
  if (SignalResultCallback callback = TakeCallback(id))
    callback(event, std::to_string(code));
  else
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData no response";
  SignalListener* listener = Main();
  if (!listener)
    return;
  // The merge event selects the merge callback and any other event the forward one; the handlers
  // below pass only kMergeJob or kForwardJob.
  if (event == kMergeJob)
    listener->OnCreateMergeJobResponse(id, code, error);
  else
    listener->OnCreateForwardJobResponse(id, code, error);
}

// The success half of HandleJobRes: the callback gets "0", and the listener gets code 0 with an
// empty error through the same create-job method that reports failures.
void ISignalSession::HandleJobConnected(const Json::Value& root,
                                        SignalEvent event) {
  const std::string id = JsonText(root, "id");
  if (SignalResultCallback callback = TakeCallback(id))
    callback(event, "0");
  else
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData no response";
  SignalListener* listener = Main();
  if (!listener)
    return;
  if (event == kMergeJob)
    listener->OnCreateMergeJobResponse(id, 0, "");
  else
    listener->OnCreateForwardJobResponse(id, 0, "");
}

// Reports once for each track when the answer lists tracks, even if the code is nonzero. Without
// tracks, a failure is reported once and a success ends with only the log line.
void ISignalSession::HandleSubProfileRes(const Json::Value& root) {
  const int code = JsonInt(root, "code");
  const std::string error = JsonText(root, "error");
  const bool has_tracks = JsonHasArray(root, "tracks");
  SignalListener* listener = SubscribeSide();
  if (!has_tracks)
    LogTracksEmpty("set-sub-profile-res");
  if (code != 0) {
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData set-sub-profile-"
                           "res err:"
                        << error;
    // No track can be named here, so the id is the literal text "null" and the status is false.
    if (!has_tracks && listener)
      listener->OnSubscribeProfileResponse("null", code, false, 2);
  }
  if (!has_tracks)
    return;
  for (const Json::Value& entry : JsonMember(root, "tracks")) {
    const bool status = JsonFlag(entry, "status");
    // A refused track is only logged here; it is still reported below with its false status.
    if (!status) {
      RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData set-sub-"
                             "profile failed";
    }
    VideoProfile profile;
    profile.Deserialize(entry);
    if (listener) {
      listener->OnSubscribeProfileResponse(JsonText(entry, "trackid"), code,
                                           status, profile.profile);
    }
  }
}

// A missing or mistyped "privileges" also gives role 0. The role is reported together with the
// code and error, even when the code is not zero.
void ISignalSession::HandleSetPrivilegesRes(const Json::Value& root) {
  const Json::Value& privileges = JsonMember(root, "privileges");
  // One privilege is the audience role; two, or any other count, the
  // default role.
  int role = privileges.isArray() && privileges.size() == 1 ? 1 : 0;
  if (SignalListener* listener = Main())
    listener->OnSetClientRoleResponse(role, JsonInt(root, "code"),
                                      JsonText(root, "error"));
}

// Shared by the three relay answers; command is both the log label and the name the listener
// receives. A nonzero code is reported with an empty state map.
void ISignalSession::HandleRelayRes(const Json::Value& root,
                                    const char* command) {
  const int code = JsonInt(root, "code");
  const std::string error = JsonText(root, "error");
  std::map<std::string, int> states;
  if (code != 0) {
    RTC_LOG(LS_WARNING) << "zelvo::ISignalSession::OnRecvData " << command
                        << " err:" << error;
  } else {
    const Json::Value& status = JsonMember(root, "status");
    // getMemberNames accepts only an object or null, so any other type must be kept away from it.
    if (status.isObject()) {
      std::vector<std::string> names = status.getMemberNames();
      // Gives the log lines a fixed order; the result map sorts its keys by itself.
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) {
        int state = JsonInt(status[name], "state");
        RTC_LOG(LS_INFO) << "zelvo::ISignalSession::OnRecvData " << command
                         << " room:" << name << ", state:" << state;
        // The log shows the state as received and the map the folded one. With a at 2 and b at 9,
        // the listener gets a as 2 and b as 255.
        states[name] = RelayState(state);
      }
    }
  }
  if (SignalListener* listener = Main())
    listener->OnMediaRelayResponse(command, std::move(states), code, error);
}

// As with the other publishing events, this goes to PublishSide, so it reaches the main listener
// only when no publish listener is set.
void ISignalSession::HandlePubPcRestartNotify(const Json::Value& root) {
  if (SignalListener* listener = PublishSide())
    listener->OnPublishPCRestartNotify(JsonText(root, "pcid"));
}

void ISignalSession::HandleSubPcRestartNotify(const Json::Value& root) {
  if (SignalListener* listener = SubscribeSide())
    listener->OnSubscribePCRestartNotify(JsonText(root, "pcid"));
}

void ISignalSession::HandlePubPcRestartRes(const Json::Value& root) {
  HandleRestartRes(root, true);
}

// Reports only which request and which connection were closed; no code or error is read from the
// answer.
void ISignalSession::HandlePubPcCloseRes(const Json::Value& root) {
  if (SignalListener* listener = PublishSide())
    listener->OnClosePublishPCResponse(JsonText(root, "rpcid"),
                                       JsonText(root, "pcid"));
}

void ISignalSession::HandlePlayerIn(const Json::Value& root) {
  if (SignalListener* listener = Main())
    listener->OnUserJoinResponse(JsonText(root, "playerid"),
                                 JsonText(root, "playerdata"));
}

void ISignalSession::HandlePlayerOut(const Json::Value& root) {
  if (SignalListener* listener = Main())
    listener->OnUserLeaveResponse(JsonText(root, "playerid"));
}

// Answers the server's ping, and only while the winning connection is up. The payload is ignored,
// so the table allows it to be null.
void ISignalSession::HandlePing(const Json::Value&) {
  if (WinnerConnected())
    SendText("pong={}");
}

void ISignalSession::HandlePubPcConnected(const Json::Value& root) {
  if (SignalListener* listener = PublishSide())
    listener->OnPublishPCConnectedResponse(JsonText(root, "pcid"));
}

void ISignalSession::HandlePubPcDisconnected(const Json::Value& root) {
  if (SignalListener* listener = PublishSide())
    listener->OnPublishPCDisConnectedResponse(JsonText(root, "pcid"));
}

// Passes the ids on with the request id. An absent track array gives an empty list and, unlike in
// HandleRemoveTracks, no log line.
void ISignalSession::HandleUnpubTracksRes(const Json::Value& root) {
  if (SignalListener* listener = PublishSide())
    listener->OnUnPublishTracksResponse(JsonText(root, "rpcid"),
                                        TrackIds(root));
}

void ISignalSession::HandleSubPcRestartRes(const Json::Value& root) {
  HandleRestartRes(root, false);
}

void ISignalSession::HandleSubPcCloseRes(const Json::Value& root) {
  if (SignalListener* listener = SubscribeSide())
    listener->OnCloseSubscribePCResponse(JsonText(root, "rpcid"),
                                         JsonText(root, "pcid"));
}

void ISignalSession::HandleSubPcConnected(const Json::Value& root) {
  if (SignalListener* listener = SubscribeSide())
    listener->OnSubscribePCConnectedResponse(JsonText(root, "pcid"));
}

void ISignalSession::HandleSubPcDisconnected(const Json::Value& root) {
  if (SignalListener* listener = SubscribeSide())
    listener->OnSubscribePCDisConnectedResponse(JsonText(root, "pcid"));
}

void ISignalSession::HandleUnsubTracksRes(const Json::Value& root) {
  if (SignalListener* listener = SubscribeSide())
    listener->OnUnSubscribeTracksResponse(JsonText(root, "rpcid"),
                                          TrackIds(root));
}

void ISignalSession::HandleMergeJobRes(const Json::Value& root) {
  HandleJobRes(root, kMergeJob);
}

void ISignalSession::HandleMergeJobConnected(const Json::Value& root) {
  HandleJobConnected(root, kMergeJob);
}

// Stopping has no later connected message, so success and failure are both reported from this one
// answer, told apart by the code.
void ISignalSession::HandleStopMergeRes(const Json::Value& root) {
  if (SignalListener* listener = Main())
    listener->OnStopMergeResponse(JsonText(root, "id"), JsonText(root, "iid"),
                                  JsonInt(root, "code"),
                                  JsonText(root, "error"));
}

// The job id comes from the session's own merge_job_id_ and not from the answer. It is copied
// under state_lock_ and the lock is released before the listener runs.
void ISignalSession::HandleUpdateMergeTracksRes(const Json::Value& root) {
  std::string job_id;
  {
    std::lock_guard<std::mutex> lock(state_lock_);
    job_id = merge_job_id_;
  }
  if (SignalListener* listener = Main())
    listener->OnUpdateMergeTracksResponse(job_id, JsonInt(root, "code"),
                                          JsonText(root, "error"));
}

// This message describes a single track, so the id and the profile are read from the root and not
// from a "tracks" array.
void ISignalSession::HandleSubProfileChanged(const Json::Value& root) {
  VideoProfile profile;
  profile.Deserialize(root);
  if (SignalListener* listener = SubscribeSide())
    listener->OnSubscribeProfileChangedNotify(JsonText(root, "trackid"),
                                              profile.profile);
}

void ISignalSession::HandleForwardJobRes(const Json::Value& root) {
  HandleJobRes(root, kForwardJob);
}

void ISignalSession::HandleForwardJobConnected(const Json::Value& root) {
  HandleJobConnected(root, kForwardJob);
}

void ISignalSession::HandleStopForwardRes(const Json::Value& root) {
  if (SignalListener* listener = Main())
    listener->OnStopForwardJobResponse(
        JsonText(root, "id"), JsonText(root, "iid"), JsonInt(root, "code"),
        JsonText(root, "error"));
}

// The "-in" form means the user is back, and the plain form below that the user is still
// reconnecting. The plain command is a prefix of this one, so this entry must stay ahead of it in
// the dispatch table.
void ISignalSession::HandlePlayerReconnectIn(const Json::Value& root) {
  if (SignalListener* listener = Main())
    listener->OnRemoteUserReconnectedResponse(JsonText(root, "playerid"));
}

void ISignalSession::HandlePlayerReconnect(const Json::Value& root) {
  if (SignalListener* listener = Main())
    listener->OnRemoteUserReconnectingResponse(JsonText(root, "playerid"));
}

void ISignalSession::HandlePlayerMute(const Json::Value& root) {
  if (SignalListener* listener = Main())
    listener->OnRemoteUserMuteResponse(JsonText(root, "playerid"),
                                       JsonFlag(root, "mutevideo"),
                                       JsonFlag(root, "muteaudio"));
}

// The name passed on leaves out the "-res" of the received command; the same holds for the stop
// and update answers.
void ISignalSession::HandleStartRelayRes(const Json::Value& root) {
  HandleRelayRes(root, "start-media-relay");
}

void ISignalSession::HandleStopRelayRes(const Json::Value& root) {
  HandleRelayRes(root, "stop-media-relay");
}

void ISignalSession::HandleUpdateRelayRes(const Json::Value& root) {
  HandleRelayRes(root, "update-media-relay");
}

// Carries the state of one room, pushed outside any request. It is folded as in HandleRelayRes, so
// both paths give listeners the same range of values.
void ISignalSession::HandleRelayState(const Json::Value& root) {
  if (SignalListener* listener = Main())
    listener->OnMediaRelayStateChangedResponse(
        JsonText(root, "roomid"), RelayState(JsonInt(root, "state")));
}

// The entry in the dispatch table is still needed: without it, each of these answers would be
// logged as an unknown command.
void ISignalSession::HandleSendQosMessageRes(const Json::Value&) {
  // The acknowledgement carries nothing to act on.
}

}  // namespace zelvo
