// The exact fields of representative items of each report table.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rtc_base/fake_clock.h"
#include "src/common/platform_event.h"
#include "src/common/zv_track_info.h"
#include "src/qos/qos_json.h"
#include "src/qos/qos_manager.h"
#include "tests/unit/qos/qos_test_util.h"
#include "zvrtc/zv_records.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {
namespace test {
namespace {

// The fake clock of each case stands at this time, so it also turns up as the text "50000" in the
// StopMerge item, which stamps itself.
constexpr int64_t kNowMs = 50000;
constexpr int64_t kStartMs = 48800;  // Take times come out as 1200.

// One reported item in a form that does not depend on where the manager put it. A default
// MadeItem, with an empty name and null fields, means that the manager holds nothing, so the
// comparison in RunCases fails instead of reading past an empty list.
struct MadeItem {
  std::string event_name;
  bool urgent = false;
  Json::Value fields;
};

// The newest item of a manager that got nothing else: still unbatched when
// ordinary, alone in a queued report when urgent.
MadeItem NewestItem(const QosManager& manager) {
  MadeItem made;
  // The unbatched list is looked at first because an ordinary item stays there until a batch is
  // full. An urgent item leaves this list empty, which is how the two kinds are told apart.
  QosManager::ItemList items = manager.UnbatchedItemsForTesting();
  if (!items.empty()) {
    made.event_name = items.back()->event_name;
    made.fields = items.back()->fields;
    return made;
  }
  std::vector<std::string> reports = manager.QueuedReportsForTesting();
  if (reports.empty())
    return made;
  // Element 0 is the wanted item only while the report holds a single item. With ordinary items
  // waiting, an urgent one would share its report with them and this would pick the wrong one.
  Json::Value element = ParseOrDie(reports.back())["items"][0];
  made.urgent = true;
  made.event_name = element["event_name"].asString();
  // In a report the item's own fields and its headers are members of one object. The headers are
  // taken out again so that the result can be compared with the plain fields of an unbatched item.
  for (const char* header : {"session_id", "event_id", "event_name"})
    element.removeMember(header);
  // An urgent event with a field of its own called timestamp would lose it here. StopMerge has
  // such a field but is ordinary, so its fields are read directly and keep it.
  element.removeMember("timestamp");
  made.fields = element;
  return made;
}

// WriteCompactJson ends its text with a newline, which is cut off so that the expected strings in
// the tables can do without it.
std::string Compact(const Json::Value& value) {
  std::string text = WriteCompactJson(value);
  text.pop_back();
  return text;
}

// A video track with both bitrates set to different values. The 99 is a decoy: an item that
// reports 99 instead of 1500 as kbps has taken the audio bitrate for a video track.
ZVTrackInfo VideoTrack() {
  ZVTrackInfo track;
  track.track_id = "tv";
  track.local_id = "2";
  track.user_id = "alice";
  track.kind = "video";
  track.tag = "cam";
  track.master = true;
  track.source_type = 2;
  track.encode_width = 1280;
  track.encode_height = 720;
  track.encode_bitrate_kbps = 1500;
  track.audio_bitrate_kbps = 99;
  track.multi_stream = true;
  track.connected = true;
  track.stats.video_profile = 1;
  return track;
}

// The audio counterpart, with 700 as the decoy and 32 as the bitrate that must be reported. The
// user id and the connected flag keep their defaults, which later show up as an empty user_id and
// a false status.
ZVTrackInfo AudioTrack() {
  ZVTrackInfo track;
  track.track_id = "ta";
  track.local_id = "1";
  track.kind = "audio";
  track.tag = "mic";
  track.muted = true;
  track.source_type = 0;
  track.audio_bitrate_kbps = 32;
  track.encode_bitrate_kbps = 700;
  return track;
}

// A track that has nothing but an id, enough for a configuration that points to a local track. The
// getters return references to the member, so the object must outlive their use.
class FakeLocalVideoTrack : public ZVLocalVideoTrack {
 public:
  explicit FakeLocalVideoTrack(std::string id) : id_(std::move(id)) {}
  ~FakeLocalVideoTrack() override = default;
  const std::string& GetTrackID() override { return id_; }
  const std::string& GetUserID() override { return id_; }
  const std::string& GetTag() override { return id_; }
  bool IsAudio() override { return false; }
  bool IsVideo() override { return true; }
  bool IsMuted() override { return false; }
  void SetMuted(bool) override {}
  void SetVideoFrameListener(ZVVideoFrameListener*) override {}
  void Play(const ZVVideoRenderSetting&) override {}
  void SendSEI(const std::string&, const std::string&, int) override {}
  void StartCrop(int, int, int, int) override {}
  void StopCrop() override {}
  void StartScale(int, int) override {}
  void StopScale() override {}

 private:
  std::string id_;
};

// One row of a table: a call to the manager and the item that it must give. The lambda gets the
// manager as its argument, so rows need no captures and can each run on a manager of their own.
struct ItemCase {
  const char* name;
  std::function<void(QosManager&)> report;
  const char* event_name;
  bool urgent;
  // Members stand in alphabetical order, as the JSON library keeps object keys sorted. A new field
  // must be put at its sorted place or the text comparison fails.
  const char* fields;  // Compact JSON.
};

// Gives each row a new clock, directory and manager, because NewestItem relies on a manager that
// received nothing else and an item left by an earlier row would break that.
void RunCases(const ItemCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ItemCase& c = cases[i];
    SCOPED_TRACE(c.name);
    rtc::ScopedFakeClock clock;
    // The time is set before the report is made, so that a take time is the difference to the
    // start time: 50000 - 48800 = 1200.
    clock.SetTimeMs(kNowMs);
    // Declared before the manager and so destroyed after it. A manager writes its unbatched items
    // to the cache file when it goes away, and the directory has to be there still.
    TempDir dir;
    QosManager manager(OfflineConfig(dir));
    // The user id given here comes back as "uid" in the media relay items, although the relay
    // configuration has no user in it.
    manager.SetUserBase("app", "alice", "room1");
    c.report(manager);
    MadeItem item = NewestItem(manager);
    EXPECT_EQ(item.event_name, c.event_name);
    EXPECT_EQ(item.urgent, c.urgent);
    // Comparing text rather than values also catches a changed type, such as 1200 in place of
    // "1200", and any member that is missing or extra.
    EXPECT_EQ(Compact(item.fields), c.fields);
  }
}

// Whether an event is urgent can depend on its outcome, which is why some events have two rows.
// MCSAuth is ordinary with error code 0 and urgent with 401; WebsocketHandshake is ordinary on
// success and urgent on failure.
TEST(QosItemsTest, EventItems) {
  const ItemCase cases[] = {
      {"join", [](QosManager& m) { m.ReportJoinRoom("rt", "ud", 1, 0, 2); },
       "JoinRoom", true,
       R"({"audience_latency_level":2,"room_token":"rt","room_type":1,)"
       R"("user_data":"ud","user_role":0})"},
      {"mcs auth ok",
       [](QosManager& m) {
         // The DNS time 7 and both times derived from the start are written as text, while the
         // codes and fire_times stay numbers. No argument feeds auth_server_ip, which comes out
         // empty.
         m.ReportMCSAuth(kStartMs, 7, "Linux", "https://rs/auth", 0, 200, "",
                         "rt", "at", 1);
       },
       "MCSAuth", false,
       R"({"access_token":"at","auth_agent":"Linux","auth_dns_time":"7",)"
       R"("auth_error_code":0,"auth_error_message":"",)"
       R"("auth_network_code":200,"auth_server_ip":"",)"
       R"("auth_start_time":"48800","auth_take_time":"1200",)"
       R"("auth_url":"https://rs/auth","fire_times":1,"room_token":"rt"})"},
      {"mcs auth refused",
       [](QosManager& m) {
         // A DNS time of -1 is passed on as "-1", and empty tokens are kept as empty members
         // instead of being left out.
         m.ReportMCSAuth(kStartMs, -1, "a", "u", 401, 401, "no", "", "", 3);
       },
       "MCSAuth", true,
       R"({"access_token":"","auth_agent":"a","auth_dns_time":"-1",)"
       R"("auth_error_code":401,"auth_error_message":"no",)"
       R"("auth_network_code":401,"auth_server_ip":"",)"
       R"("auth_start_time":"48800","auth_take_time":"1200",)"
       R"("auth_url":"u","fire_times":3,"room_token":""})"},
      {"publisher pc",
       [](QosManager& m) {
         // The tracks live in the lambda and are passed by pointer, so the manager has to read
         // them during the call.
         ZVTrackInfo video = VideoTrack();
         ZVTrackInfo audio = AudioTrack();
         // The null entry between the two tracks is skipped: two tracks come out, in the order
         // given. Only the video entry has a width, a height and the multi stream flag, and kbps
         // is chosen by kind, 1500 for video and 32 for audio. Here signal_take_time is a number,
         // whereas PublishTracks writes it as text and has no "tracks" member at all when the list
         // is empty.
         m.ReportPublisherPC(kStartMs, 0, "10.0.0.1", {&video, nullptr, &audio},
                             3);
       },
       "PublisherPC", true,
       R"({"event_reason":"3","result_code":0,"signal_take_time":1200,)"
       R"("tracks":[{"encode_video_height":720,"encode_video_width":1280,)"
       R"("kbps":1500,"kind":"video","local_id":"2","master":true,)"
       R"("multi_stream_enable":true,"muted":false,"source_type":2,)"
       R"("tag":"cam","track_id":"tv"},{"kbps":32,"kind":"audio",)"
       R"("local_id":"1","master":false,"muted":true,"source_type":0,)"
       R"("tag":"mic","track_id":"ta"}],"up_stream_ip":"10.0.0.1"})"},
      {"publish tracks without tracks",
       [](QosManager& m) { m.ReportPublishTracks(kStartMs, 21008, {}, 0); },
       "PublishTracks", true,
       R"({"event_reason":"0","result_code":21008,"signal_take_time":"1200"})"},
      {"subscriber pc",
       [](QosManager& m) {
         ZVTrackInfo video = VideoTrack();
         ZVTrackInfo audio = AudioTrack();
         // The profile is written for the video track only. The status follows the connected flag,
         // which AudioTrack leaves false.
         m.ReportSubscriberPC(kStartMs, 0, "10.0.0.2", 1, {&video, &audio});
       },
       "SubscriberPC", true,
       R"({"down_stream_ip":"10.0.0.2","event_reason":"1","result_code":0,)"
       R"("signal_take_time":"1200","tracks":[{"kind":"video","profile":1,)"
       R"("status":true,"track_id":"tv"},{"kind":"audio","status":false,)"
       R"("track_id":"ta"}]})"},
      {"unsubscribe",
       [](QosManager& m) {
         // Plain ids are wrapped into objects, so "a" becomes {"track_id":"a"} and the list has
         // the same shape as in the other track events.
         m.ReportUnSubscribeTracks(kStartMs, 0, {"a", "b"}, 2);
       },
       "UnSubscribeTracks", true,
       R"({"event_reason":"2","result_code":0,"signal_take_time":"1200",)"
       R"("tracks":[{"track_id":"a"},{"track_id":"b"}]})"},
      {"mute",
       [](QosManager& m) { m.ReportMuteTracks(kStartMs, 0, AudioTrack()); },
       "MuteTracks", false,
       R"({"result_code":0,"signal_take_time":"1200",)"
       R"("tracks":[{"kind":"audio","muted":true,"track_id":"ta"}]})"},
      {"ice state",
       [](QosManager& m) {
         // The flag false comes out as pc_type 1, while the state number and its name are passed
         // through unchanged.
         m.ReportICEConnectionState(false, 2, "connected", "pc-1");
       },
       "ICEConnectionState", false,
       R"({"id":"pc-1","pc_type":1,"state":2,"state_name":"connected"})"},
      {"update merge tracks",
       [](QosManager& m) {
         // Keeps the default stretch mode of -1, for which the item has no stretch_mode member.
         // The row for the API call with transcoding tracks shows that same default written out as
         // -1.
         ZVTranscodingLiveStreamingTrack unset;
         unset.track_id = "t1";
         unset.width = 320;
         unset.height = 180;
         ZVTranscodingLiveStreamingTrack odd;
         odd.track_id = "t2";
         // A set mode without a known name gives an empty text. This differs from the first track,
         // where the member is absent.
         odd.stretch_mode = 5;
         odd.support_sei = true;
         // Neither the stream id "s" nor the empty last list leaves a trace in the item; only
         // "add" is written.
         m.ReportUpdateMergeTracks("s", {unset, odd}, {});
       },
       "UpdateMergeTracks", false,
       R"({"add":[{"h":180,"support_sei":false,"track_id":"t1","w":320,)"
       R"("x":0,"y":0,"z":0},{"h":0,"stretch_mode":"","support_sei":true,)"
       R"("track_id":"t2","w":0,"x":0,"y":0,"z":0}]})"},
      {"stop merge", [](QosManager& m) { m.ReportStopMerge("job"); },
       "StopMerge", false, R"({"id":"job","timestamp":"50000"})"},
      {"websocket connect failed",
       [](QosManager& m) {
         // The connect time of 3000000000 is above 2147483647, the largest signed 32-bit value, so
         // it shows that the time is kept in 64 bits all the way into the JSON. The two tarvo
         // members are written with 0 and false though no argument supplies them.
         m.ReportWebsocketConnect(12, true, "1.2.3.4", "wss://n", 3000000000,
                                  false, -5, "refused");
       },
       "WebsocketConnect", true,
       R"({"dns_resolve_time":12,"dns_resolved_ip":"1.2.3.4",)"
       R"("dns_take_effect":true,"socket_connect_error_message":"refused",)"
       R"("socket_connect_result_code":-5,"socket_connect_success":false,)"
       R"("socket_connect_time":3000000000,"socket_node_info":"wss://n",)"
       R"("tarvo_dns_resolve_time":0,"tarvo_dns_take_effect":false})"},
      {"handshake failed",
       [](QosManager& m) { m.ReportWebsocketHandshake(40, false); },
       "WebsocketHandshake", true,
       R"({"socket_handshake_success":false,"socket_handshake_time":40})"},
      {"handshake done",
       [](QosManager& m) { m.ReportWebsocketHandshake(40, true); },
       "WebsocketHandshake", false,
       R"({"socket_handshake_success":true,"socket_handshake_time":40})"},
      {"join result",
       [](QosManager& m) {
         // An empty node is still written as join_node_info. The result code stays a number, but
         // the start and take times are text.
         m.ReportJoinRoomResult(kStartMs, -2, "Leave before join success", "");
       },
       "JoinRoomResult", true,
       R"({"join_error_msg":"Leave before join success",)"
       R"("join_node_info":"","join_result_code":-2,)"
       R"("join_start_time":"48800","join_take_time":"1200"})"},
      {"start relay",
       [](QosManager& m) {
         // The source and both destinations get the uid "alice" from SetUserBase, and the
         // destinations keep their order.
         ZVMediaRelayConfiguration relay;
         relay.src_room = {"r0", "tok0"};
         relay.dst_rooms = {{"r1", "tok1"}, {"r2", "tok2"}};
         m.ReportStartMediaRelay(relay);
       },
       "StartMediaRelay", false,
       R"({"destination_infos":[{"room_name":"r1","room_token":"tok1",)"
       R"("uid":"alice"},{"room_name":"r2","room_token":"tok2",)"
       R"("uid":"alice"}],"source_info":{"room_name":"r0",)"
       R"("room_token":"tok0","uid":"alice"}})"},
      {"stop relay", [](QosManager& m) { m.ReportStopMediaRelay(); },
       "StopMediaRelay", false, "{}"},
      {"leave", [](QosManager& m) { m.ReportLeaveRoom(-3); }, "LeaveRoom", true,
       R"({"leave_reason_code":"-3"})"},
      {"default setting",
       [](QosManager& m) { m.ReportDefaultSetting(ZVRTCSetting()); },
       "DefaultSetting", false,
       R"({"setting":[{"aec3_enabled":true,"audio_redundant_enabled":true,)"
       R"("default_audio_route_speaker":true,)"
       R"("encoder_quality_mode_enabled":false,)"
       R"("encoder_type":"EncodeOpenH264","log_level":"Info",)"
       R"("maintain_resolution":false,"transport_policy":"ForceUDP",)"
       R"("video_error_correction_enabled":true}]})"},
  };
  // The count comes from the array itself, so a new row is run without any other change.
  RunCases(cases, std::size(cases));
}

// API calls are all ordinary items. Arguments go into the "parameters" array, and that member is
// missing, not empty, when there is nothing to put in it.
TEST(QosItemsTest, ApiFiredItems) {
  // Static, because a lambda without captures may name a static variable but not an ordinary local
  // one. It also has to outlive the configuration that points to it.
  static FakeLocalVideoTrack video_track("v-1");
  const ItemCase cases[] = {
      {"no arguments",
       [](QosManager& m) { m.ReportAPIFired("zelvo::ZVRTC::DeInint"); },
       "APIFired", false, R"({"api_name":"zelvo::ZVRTC::DeInint"})"},
      {"init with out-of-range enums",
       [](QosManager& m) {
         ZVRTCSetting setting;
         // Values outside the enums must still give a name: 7 is reported as "EncodeH264QSV" and 9
         // as "Error".
         setting.encoder_type = static_cast<EncoderType>(7);
         setting.log_level = static_cast<ZVLogLevel>(9);
         // Policy 1 is "ForceTCP"; the untouched default in the DefaultSetting row above gives
         // "ForceUDP".
         setting.transport_policy = 1;
         setting.aec3_enabled = false;
         m.ReportAPIFiredWithSetting("zelvo::ZVRTC::Init", setting);
       },
       "APIFired", false,
       R"({"api_name":"zelvo::ZVRTC::Init","parameters":[{)"
       R"("aec3_enabled":false,"audio_redundant_enabled":true,)"
       R"("default_audio_route_speaker":true,)"
       R"("encoder_quality_mode_enabled":false,)"
       R"("encoder_type":"EncodeH264QSV","log_level":"Error",)"
       R"("maintain_resolution":false,"transport_policy":"ForceTCP",)"
       R"("video_error_correction_enabled":true}]})"},
      {"camera",
       [](QosManager& m) {
         ZVCameraVideoTrackConfig config;
         // The numbers are width, height, frame rate and bitrate, each different from the others,
         // so that two swapped members would show.
         config.encoder_config = {640, 360, 15, 800};
         config.capture_config = {1280, 720, 30};
         config.id = "/dev/video0";
         config.tag = "cam";
         m.ReportAPIFiredWithCameraConfig(
             "zelvo::ZVRTC::CreateCameraVideoTrack", config);
       },
       "APIFired", false,
       R"({"api_name":"zelvo::ZVRTC::CreateCameraVideoTrack","parameters":)"
       R"([{"capture_config":{"frame_rate":30,"height":720,"width":1280},)"
       R"("encoder_config":{"bitrate":800,"frame_rate":15,"height":360,)"
       R"("width":640},"id":"/dev/video0","multi_profile_enabled":false,)"
       R"("tag":"cam"}]})"},
      {"custom audio",
       [](QosManager& m) {
         ZVCustomAudioTrackConfig config;
         // Sample rate, channel count, bits per sample and bitrate, in this order, again with four
         // different values.
         config.audio_quality = {48000, 2, 16, 64};
         config.tag = "pcm";
         m.ReportAPIFiredWithAudioConfig("zelvo::ZVRTC::CreateCustomAudioTrack",
                                         config);
       },
       "APIFired", false,
       R"({"api_name":"zelvo::ZVRTC::CreateCustomAudioTrack","parameters":)"
       R"([{"audio_quality":{"bitrate":64,"bits_per_sample":16,)"
       R"("channel_count":2,"sample_rate":48000},"tag":"pcm"}]})"},
      {"publish nothing",
       [](QosManager& m) {
         // An empty track list is treated like a call without arguments, so only api_name remains.
         m.ReportAPIFiredWithLocalTracks("zelvo::ZVRTCClientImpl::Publish", {});
       },
       "APIFired", false, R"({"api_name":"zelvo::ZVRTCClientImpl::Publish"})"},
      {"subscribe",
       [](QosManager& m) {
         // Of all that VideoTrack sets, just the kind, muted flag, tag and track id are reported
         // for a remote track.
         ZVTrackInfo video = VideoTrack();
         m.ReportAPIFiredWithRemoteTracks("zelvo::ZVRTCClientImpl::Subscribe",
                                          {&video});
       },
       "APIFired", false,
       R"({"api_name":"zelvo::ZVRTCClientImpl::Subscribe","parameters":)"
       R"([{"kind":"video","muted":false,"tag":"cam","track_id":"tv"}]})"},
      {"direct live with a video track only",
       [](QosManager& m) {
         ZVDirectLiveStreamingConfig config;
         // The track is reported by its track id, "v-1". The audio track is left unset and becomes
         // an empty text, so both members are present whichever track is used.
         config.video_track = &video_track;
         config.stream_id = "s";
         config.publish_url = "rtmp://x";
         m.ReportAPIFiredWithDirectLiveConfig(
             "zelvo::ZVRTCClientImpl::StartLiveStreaming", config);
       },
       "APIFired", false,
       R"({"api_name":"zelvo::ZVRTCClientImpl::StartLiveStreaming",)"
       R"("parameters":[{"audio_track":"","publish_url":"rtmp://x",)"
       R"("stream_id":"s","video_track":"v-1"}]})"},
      {"transcoding with an empty background",
       [](QosManager& m) {
         ZVTranscodingLiveStreamingConfig config;
         config.stream_id = "s";
         // A URL and a single nonzero number do not make a background: the item gets no member for
         // it. Unset numbers of the configuration itself, such as the fps, are written as 0.
         config.merge_background = {"http://bg", 0, 0, 0, 720};
         // The numbers after the URL are x, y, width and height, which the values 1 to 4 make
         // visible in the expected text.
         config.watermarks = {{"http://w", 1, 2, 3, 4}};
         config.width = 1280;
         config.stretch_mode = 1;
         m.ReportAPIFiredWithTranscodingLiveConfig(
             "zelvo::ZVRTCClientImpl::StartLiveStreaming", config);
       },
       "APIFired", false,
       R"({"api_name":"zelvo::ZVRTCClientImpl::StartLiveStreaming",)"
       R"("parameters":[{"bitrate":0,"fps":0,"height":0,)"
       R"("hold_last_frame":false,"max_bitrate":0,"min_bitrate":0,)"
       R"("publish_url":"","stream_id":"s","stretch_mode":1,)"
       R"("watermarks":[{"height":4,"url":"http://w","width":3,"x":1,"y":2}],)"
       R"("width":1280}]})"},
      {"transcoding tracks",
       [](QosManager& m) {
         // Here the sizes are called "width" and "height", and the default stretch mode is written
         // as -1. The UpdateMergeTracks item uses "w" and "h" and leaves the default mode out.
         ZVTranscodingLiveStreamingTrack track;
         track.track_id = "t";
         track.z = 1;
         m.ReportAPIFiredWithTranscodingTracks(
             "zelvo::ZVRTCClientImpl::SetTranscodingLiveStreamingTracks", "s",
             {track});
       },
       "APIFired", false,
       R"({"api_name":)"
       R"("zelvo::ZVRTCClientImpl::SetTranscodingLiveStreamingTracks",)"
       R"("parameters":[{"stream_id":"s","transcoding_tracks":[{"height":0,)"
       R"("stretch_mode":-1,"support_sei":false,"track_id":"t","width":0,)"
       R"("x":0,"y":0,"z":1}]}]})"},
      {"relay without destinations",
       [](QosManager& m) {
         ZVMediaRelayConfiguration relay;
         // With no destinations the item has only src_room. The token is called relay_token here,
         // but room_token in the StartMediaRelay item.
         relay.src_room = {"r0", "tok0"};
         m.ReportAPIFiredWithMediaRelayConfig(
             "zelvo::ZVRTCClientImpl::StartMediaRelay", relay);
       },
       "APIFired", false,
       R"({"api_name":"zelvo::ZVRTCClientImpl::StartMediaRelay",)"
       R"("parameters":[{"src_room":{"relay_token":"tok0",)"
       R"("room_name":"r0"}}]})"},
  };
  RunCases(cases, std::size(cases));
}

// Both items must carry the id of the manager that made them, which lets an Init be matched with
// its UnInit.
TEST(QosItemsTest, ManagerIdIsReportedByInitAndUnInit) {
  TempDir dir;
  QosManager manager(OfflineConfig(dir));
  EXPECT_FALSE(manager.manager_id().empty());
  manager.ReportInit(false);
  MadeItem init = NewestItem(manager);
  EXPECT_EQ(init.event_name, "Init");
  EXPECT_EQ(init.fields["id"].asString(), manager.manager_id());
  EXPECT_FALSE(init.fields["default_tarvo_dns"].asBool());
  // UnInit is urgent and takes the waiting Init item along, so one report holds both, Init first.
  manager.ReportUnInit();
  std::vector<std::string> reports = manager.QueuedReportsForTesting();
  ASSERT_EQ(reports.size(), 1u);
  Json::Value items = ParseOrDie(reports[0])["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]["event_name"].asString(), "UnInit");
  EXPECT_EQ(items[1]["id"].asString(), manager.manager_id());
  EXPECT_FALSE(items[1].isMember("default_tarvo_dns"));
}

// An item shows the grade and the network together, so a change of one repeats the last known
// value of the other. The steps share one manager and depend on their order.
TEST(QosItemsTest, NetworkChangeReportsOnlyChanges) {
  TempDir dir;
  QosManager manager(OfflineConfig(dir));
  struct Step {
    std::function<void()> report;
    const char* fields;  // Null: no item.
  };
  // Even grade 0 on a new manager counts as a change and gives an item, with the network still
  // unknown as "INVALID" and -1. The grades 2 and 4 are named "GOOD" and "POOR".
  const Step steps[] = {
      {[&] { manager.ReportNetworkGrade(0); },
       R"({"network_grade":"INVALID","network_name":"INVALID",)"
       R"("network_type":-1})"},
      {[&] { manager.ReportNetworkGrade(2); },
       R"({"network_grade":"GOOD","network_name":"INVALID",)"
       R"("network_type":-1})"},
      {[&] { manager.ReportNetworkGrade(2); }, nullptr},
      {[&] {
         // The type number is translated: 2 is reported as 1, and in the last step 1 is reported
         // as 0.
         manager.ReportNetworkChange({2, "wifi"});
       },
       R"({"network_grade":"GOOD","network_name":"wifi","network_type":1})"},
      {[&] {
         // A new name with the same type is no change. The name is not even remembered, since the
         // next item still says "wifi".
         manager.ReportNetworkChange({2, "other name"});
       },
       nullptr},
      {[&] { manager.ReportNetworkGrade(4); },
       R"({"network_grade":"POOR","network_name":"wifi","network_type":1})"},
      {[&] {
         // A type without a translation is reported as -1, but with the name that came with it.
         manager.ReportNetworkChange({7, "odd"});
       },
       R"({"network_grade":"POOR","network_name":"odd","network_type":-1})"},
      {[&] {
         manager.ReportNetworkChange({1, "lan"});
       },
       R"({"network_grade":"POOR","network_name":"lan","network_type":0})"},
  };
  // Items pile up in the unbatched list over all steps. Six of the eight steps add one, which
  // stays far below the thirty that would empty the list into a report.
  size_t expected_items = 0;
  for (const Step& step : steps) {
    step.report();
    QosManager::ItemList items = manager.UnbatchedItemsForTesting();
    if (!step.fields) {
      EXPECT_EQ(items.size(), expected_items);
      continue;
    }
    // An assertion, because the lines below read the last item, and after a missing item they
    // would compare the wrong one.
    ASSERT_EQ(items.size(), ++expected_items);
    EXPECT_EQ(items.back()->event_name, "NetworkChange");
    EXPECT_EQ(Compact(items.back()->fields), step.fields);
  }
}

// A track gives one item for itself and one for each simulcast layer in layer_stats. The direction
// decides which loss rate is used, and the kind decides which extra statistics are written.
TEST(QosItemsTest, MediaStatisticsGivesOneItemPerBlock) {
  TempDir dir;
  QosManager manager(OfflineConfig(dir));
  ZVTrackInfo video = VideoTrack();
  // Side 1 is reported as "send" and takes the send loss rate of 4, not the 9 set beside it. The
  // audio track below has side 2, is reported as "receive" and takes the 9.
  video.side = 1;
  video.stats.rtt_ms = 31;
  video.stats.bitrate_bps = 900000;
  video.stats.send_loss_rate = 4;
  video.stats.receive_loss_rate = 9;
  video.stats.available_outgoing_bitrate = 1.5e6;
  video.stats.codec_name = "OpenH264";
  video.stats.video.frames_encoded = 10;
  // The average is a whole number: 305 / 10 gives 30, not 30.5.
  video.stats.video.qp_sum = 305;
  video.layer_stats.resize(3);  // No frames encoded: no average QP.
  manager.ReportMediaStatistics(video);

  QosManager::ItemList items = manager.UnbatchedItemsForTesting();
  // The track itself and its three layers: 1 + 3 = 4 items, with the track first.
  ASSERT_EQ(items.size(), 4u);
  const Json::Value& main = items[0]->fields;
  EXPECT_EQ(main["cpu_loading"].asString(), "");
  const Json::Value& stats = main["track_stats"][0];
  EXPECT_EQ(Compact(stats),
            R"({"bps":900000,"extra_stats":{"average_qp_sum":30,)"
            R"("bytes_sent":0,"capture_dropped_frames":0,)"
            R"("encode_avg_ms":0,"encoder_dropped_frames":0,)"
            R"("encoder_name":"OpenH264","fec_pkts_sent":0,"fir_count":0,)"
            R"("frame_encoded":10,"framerate":0,"height":0,)"
            R"("input_framerate":0,"nack_count":0,"packets_sent":0,)"
            R"("pli_count":0,"rate_limiter_dropped_frames":0,"width":0},)"
            R"("kind":"video","method":"send","packet_lost_rate":4,"rtt":31,)"
            R"("track_id":"tv","uplink_bw_bps":1500000.0,"user_id":"alice"})");
  // Starts at 1 to pass over the track's own item. A layer without encoded frames has no average,
  // as it would mean a division by zero.
  for (size_t i = 1; i < items.size(); ++i) {
    EXPECT_EQ(items[i]->event_name, "MediaStatistics");
    EXPECT_FALSE(items[i]->fields["track_stats"][0]["extra_stats"].isMember(
        "average_qp_sum"));
  }

  ZVTrackInfo audio = AudioTrack();
  // The kind is recognised whatever the case of its first letter, but it is reported as it was
  // given.
  audio.kind = "Audio";
  audio.side = 2;
  audio.stats.receive_loss_rate = 9;
  audio.stats.audio.volume = 0.5;
  // The average delay is in milliseconds per emitted sample: 3.0 s / 48000 = 0.0000625 s, which is
  // 0.0625 ms.
  audio.stats.audio.jitter_buffer_delay_s = 3.0;
  audio.stats.audio.jitter_buffer_emitted = 48000;
  audio.stats.audio.total_samples_received = 48000;
  manager.ReportMediaStatistics(audio);
  items = manager.UnbatchedItemsForTesting();
  // The four video items are still waiting. An audio track without layers adds a single one, at
  // index 4.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(Compact(items[4]->fields["track_stats"][0]),
            R"({"bps":0,"extra_stats":{"average_jitter_buffer_delay":0.0625,)"
            R"("bytes_received":0,"packets_received":0,)"
            R"("total_samples_concealed":0,"total_samples_received":48000,)"
            R"("track_audio_volume":0.5},"kind":"Audio","method":"receive",)"
            R"("packet_lost_rate":9,"rtt":0,"track_id":"ta","user_id":""})");
}

// The session id is stored in an item when it is reported, not when a report is built. Otherwise
// all three items would show the last value set.
TEST(QosItemsTest, ItemsCarryTheSessionOfTheirMoment) {
  TempDir dir;
  QosManager manager(OfflineConfig(dir));
  manager.ReportAPIFired("before");
  manager.SetSessionId("s1");
  manager.ReportAPIFired("during");
  manager.SetSessionId("");
  manager.ReportAPIFired("after");
  QosManager::ItemList items = manager.UnbatchedItemsForTesting();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->session_id, "");
  EXPECT_EQ(items[1]->session_id, "s1");
  EXPECT_EQ(items[2]->session_id, "");
}

}  // namespace
}  // namespace test
}  // namespace zelvo
