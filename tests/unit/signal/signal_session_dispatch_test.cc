/*
 * Drives a signalling session without a network: raw frames go straight into OnRecvData, and a
 * recording listener turns each callback into a line of text that is compared with the expected
 * list. A frame is a command name, an equals sign and a JSON text, and the session may hold an
 * unfinished text until later frames complete it, so the frames of one case share a session and
 * their order matters. The plain tests at the end cover command parsing, request ids and the codes
 * that senders return when there is no connection.
 */
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/signal/signal_error_codes.h"
#include "src/signal/signal_session.h"
#include "tests/unit/signal/recording_signal_listener.h"

namespace zelvo {
namespace {

using test::RecordingSignalListener;

// One row of the table: frames are fed in order to a fresh session, and calls must match what the
// listener recorded exactly. An empty calls list is a real expectation, namely that the frames
// cause no callback at all, as for a successful auth-res that lacks rtpcaps.
struct DispatchCase {
  const char* name;
  std::vector<std::string> frames;
  // Every listener call, in order.
  std::vector<std::string> calls;
};

class SignalSessionDispatchTest
    : public ::testing::TestWithParam<DispatchCase> {
 protected:
  SignalSessionDispatchTest() { session_.SetListener(&listener_); }
  // Detaches the listener while both objects are still alive, so that nothing the session does
  // during its own destruction can reach the listener.
  ~SignalSessionDispatchTest() override { session_.SetListener(nullptr); }

  // Passes the length explicitly, so the frame's size does not depend on a terminating null and an
  // empty string arrives as a frame of length 0.
  void Feed(const std::string& frame) {
    session_.OnRecvData(frame.data(), static_cast<int>(frame.size()));
  }

  // Declared before session_ because members are destroyed in reverse order, which keeps the
  // listener alive longer than the session that points to it.
  RecordingSignalListener listener_;
  ISignalSession session_;
};

// Comparing whole vectors checks number, order and content at once: a callback that is missing,
// doubled or swapped fails the case just as a wrong argument does.
TEST_P(SignalSessionDispatchTest, CallsTheSlotOfEachCommand) {
  // No state is reset between frames, which is what lets a case split one JSON text over several
  // of them, or show that a bad frame does not harm the next.
  for (const std::string& frame : GetParam().frames)
    Feed(frame);
  EXPECT_EQ(GetParam().calls, listener_.texts());
}

// An unfinished text held past the frame limit, then its end.
std::vector<std::string> OverTheFrameLimit() {
  // The opening frame and the 64 single letters make 65 frames without a complete text, one more
  // than the 64 that may be held. They add up to under a hundred bytes, so the count and not the
  // size limit is what this input reaches.
  std::vector<std::string> frames = {"on-player-in={\"playerid\":\""};
  frames.insert(frames.end(), 64, "x");
  frames.push_back("\",\"playerdata\":\"d\"}");
  // A complete command after the dropped text. Its callback is the only one expected, which shows
  // both that the old text is gone and that the session reads normally again.
  frames.push_back("on-player-out={\"playerid\":\"after\"}");
  return frames;
}

// In the expected texts, arguments are joined by a bar, the parts of a track by a slash and
// several tracks by a semicolon. For example, t////m0/u0/s0/c1/p0 is track t without playerid,
// kind or tag, with master and muted false, status true and profile low. A profile that is not
// given shows as p2, medium as p1. Command names match in any letter case. A relay state of 9 or
// -1 is reported as 255, and a job created with code 0 is only reported once its connected push
// arrives.
const DispatchCase kDispatchCases[] = {
    {"auth_res_ok",
     {"auth-res={\"rpcid\":\"r1\",\"code\":0,\"error\":\"\",\"reconntoken\":7,"
      "\"players\":[{\"playerid\":\"u2\",\"playerdata\":\"d2\"}],"
      "\"tracks\":[{\"playerid\":\"u2\",\"trackid\":\"t1\",\"kind\":\"video\","
      "\"tag\":\"cam\",\"master\":true,\"muted\":1,\"profiles\":[1,2]}],"
      "\"my-pubs\":[{\"trackid\":\"p1\"}],\"my-subs\":[{\"trackid\":\"s1\"}],"
      "\"rtpcaps\":{\"a\":1},\"mutevideo\":true,\"muteaudio\":false}"},
     {"OnJoinResponse(|0||r1|u2/d2|t1/u2/video/cam/m1/u1/s1/c0/p2|p1|s1|||{"
      "\"a\":1}\n)",
      "OnRemoteUserMuteResponse(|true|false)"}},
    {"auth_res_refused",
     {"AUTH-RES={\"rpcid\":\"r1\",\"code\":10004,\"error\":\"bad token\"}"},
     {"OnJoinResponse(|10004|bad token|r1|||||||)"}},
    {"auth_res_code_as_text",
     {"auth-res={\"rpcid\":\"r1\",\"code\":\"0\"}"},
     {"OnJoinResponse(|21001|Parse Authorize-Response failed||||||||)"}},
    {"auth_res_without_rtpcaps",
     {"auth-res={\"rpcid\":\"r1\",\"code\":0}"},
     {}},
    {"restart_before_create",
     {"PUBPC-RESTART-RES={\"rpcid\":\"r\",\"code\":0,\"pcid\":\"pc\","
      "\"iceParameters\":{\"password\":\"x\"},\"iceCandidates\":[]}",
      "pubpc-res={\"rpcid\":\"r2\",\"code\":3,\"error\":\"e\",\"pcid\":\"p\"}",
      "subpc-restart-res={\"rpcid\":\"r\",\"code\":9,\"error\":\"no\"}"},
     {"OnPublishPCRestartResponse(r|0||pc|{\"password\":\"x\"}\n|[]\n)",
      "OnCreatePublishPCWithTracksResponse(r2|3|e|p||||)",
      "OnSubscribePCRestartResponse(r|9|no|||)"}},
    {"pubpc_res_ok",
     {"pubpc-res={\"rpcid\":\"r\",\"code\":0,\"pcid\":\"pc\","
      "\"tracks\":[{\"trackid\":\"t\",\"localid\":\"l\",\"status\":1}]}"},
     {"OnCreatePublishPCWithTracksResponse(r|0||pc|null\n|null\n|null\n|t////"
      "m0/u0/s0/c1/p2/ll)"}},
    {"subscribe_answers",
     {"subpc-res={\"rpcid\":\"r\",\"code\":0,\"pcid\":\"pc\",\"tracks\":[{"
      "\"trackid\":\"t\",\"status\":true,\"profile\":\"low\","
      "\"rtpparams\":{\"x\":1}}]}",
      "sub-tracks-res={\"rpcid\":\"r\",\"code\":10,\"tracks\":[{\"trackid\":"
      "\"a\"},{\"trackid\":\"b\",\"profile\":\"medium\"}]}",
      "unsub-tracks-res={\"rpcid\":\"r\",\"tracks\":[{\"trackid\":\"a\"}]}"},
     {"OnCreateSubscribePCWithTracksResponse(r|0||pc|t////m0/u0/s0/c1/p0/"
      "r{\"x\":1}\n|null\n|null\n|null\n)",
      "OnSubscribeTracksResponse(r|10||a////m0/u0/s0/c0/p2/rnull\n;b////m0/"
      "u0/s0/c0/p1/rnull\n)",
      "OnUnSubscribeTracksResponse(r|a)"}},
    {"room_pushes",
     {"on-player-in={\"playerid\":\"u\",\"playerdata\":\"d\"}",
      "on-player-out={\"playerid\":\"u\"}",
      "on-add-tracks={\"tracks\":[{\"trackid\":\"t\",\"playerid\":\"u\","
      "\"kind\":\"audio\",\"muted\":true}]}",
      "on-remove-tracks={}",
      "mute-tracks={\"tracks\":[{\"trackid\":\"t\","
      "\"muted\":true},{\"trackid\":\"v\"}]}",
      "on-player-reconnect-in={\"playerid\":\"u\"}",
      "on-player-reconnect={\"playerid\":\"u\"}",
      "on-player-mute={\"playerid\":\"u\",\"mutevideo\":1,\"muteaudio\":0}"},
     {"OnUserJoinResponse(u|d)", "OnUserLeaveResponse(u)",
      "OnRemoteAddTracksResponse(t/u/audio//m0/u0/s0/c0/p2)",
      "OnRemoteRemoveTracksResponse()", "OnRemoteTrackMutedResponse(t|true)",
      "OnRemoteTrackMutedResponse(v|false)",
      "OnRemoteUserReconnectedResponse(u)",
      "OnRemoteUserReconnectingResponse(u)",
      "OnRemoteUserMuteResponse(u|true|false)"}},
    {"connection_notices",
     {"on-pubpc-restart-notify={\"pcid\":\"a\"}",
      "on-subpc-restart-notify={\"pcid\":\"b\"}",
      "on-pubpc-connected={\"pcid\":\"c\"}",
      "on-pubpc-disconnected={\"pcid\":\"d\"}",
      "on-subpc-connected={\"pcid\":\"e\"}",
      "on-subpc-disconnected={\"pcid\":\"f\"}",
      "pubpc-close-res={\"rpcid\":\"r\",\"pcid\":\"g\"}",
      "subpc-close-res={\"rpcid\":\"r\",\"pcid\":\"h\"}",
      "pub-tracks-res={\"rpcid\":\"r\",\"code\":0,\"tracks\":[{\"trackid\":"
      "\"t\",\"status\":2}]}",
      "unpub-tracks-res={\"rpcid\":\"r\",\"tracks\":[{\"trackid\":\"t\"}]}"},
     {"OnPublishPCRestartNotify(a)", "OnSubscribePCRestartNotify(b)",
      "OnPublishPCConnectedResponse(c)", "OnPublishPCDisConnectedResponse(d)",
      "OnSubscribePCConnectedResponse(e)",
      "OnSubscribePCDisConnectedResponse(f)", "OnClosePublishPCResponse(r|g)",
      "OnCloseSubscribePCResponse(r|h)",
      "OnPublishTracksResponse(r|0||t////m0/u0/s0/c0/p2)",
      "OnUnPublishTracksResponse(r|t)"}},
    {"messages_and_statistics",
     {"on-messages={\"messages\":[{\"msgid\":\"m1\",\"playerid\":\"u\","
      "\"text\":\"hi\",\"msgts\":1735600000123,\"msgsn\":4},{\"msgid\":\"m2\","
      "\"text\":\"x\",\"msgsn\":2}]}",
      "on-qos-messages={\"messages\":[{\"playerid\":\"u\",\"qos\":\"{"
      "\\\"networkGrade\\\":2,\\\"tracks_qos\\\":[{\\\"track\\\":\\\"t\\\","
      "\\\"kind\\\":\\\"video\\\",\\\"lostRate\\\":12.9,\\\"rtt\\\":40}]}\"},"
      "{\"playerid\":\"w\",\"qos\":\"not json\"}]}"},
     {"OnRecvMessageResponse(m1/u/hi/1735600000123)",
      "OnRecvMessageResponse(m2//x/0)",
      "OnRemoteStatisticsUpdated(u/g2/t:video:12:40,w/g-1)"}},
    {"jobs",
     {"create-merge-job-res={\"code\":0,\"id\":\"j\"}",
      "create-merge-job-res={\"code\":5,\"error\":\"e\",\"id\":\"j\"}",
      "on-merge-job-connected={\"id\":\"j\"}",
      "stop-merge-res={\"code\":0,\"id\":\"j\",\"iid\":\"i\"}",
      "update-merge-tracks-res={\"code\":1,\"error\":\"e\"}",
      "create-forward-job-res={\"code\":6,\"id\":\"f\"}",
      "on-job-connected={\"id\":\"f\"}",
      "stop-forward-res={\"code\":0,\"id\":\"f\",\"iid\":\"i\"}"},
     {"OnCreateMergeJobResponse(j|5|e)", "OnCreateMergeJobResponse(j|0|)",
      "OnStopMergeResponse(j|i|0|)", "OnUpdateMergeTracksResponse(|1|e)",
      "OnCreateForwardJobResponse(f|6|)", "OnCreateForwardJobResponse(f|0|)",
      "OnStopForwardJobResponse(f|i|0|)"}},
    {"profiles_and_roles",
     {"set-sub-profile-res={\"code\":5}",
      "set-sub-profile-res={\"code\":0,\"tracks\":[{\"trackid\":\"t\","
      "\"status\":true,\"profile\":\"medium\"}]}",
      "on-sub-profile-changed={\"trackid\":\"t\",\"profile\":\"low\"}",
      "set-privileges-res={\"code\":0,\"privileges\":[\"subscribe\"]}",
      "set-privileges-res={\"code\":0,\"privileges\":[\"publish\","
      "\"subscribe\"]}"},
     {"OnSubscribeProfileResponse(null|5|false|2)",
      "OnSubscribeProfileResponse(t|0|true|1)",
      "OnSubscribeProfileChangedNotify(t|0)", "OnSetClientRoleResponse(1|0|)",
      "OnSetClientRoleResponse(0|0|)"}},
    {"relay",
     {"start-media-relay-res={\"code\":0,\"status\":{\"b\":{\"state\":9},"
      "\"a\":{\"state\":2}}}",
      "stop-media-relay-res={\"code\":3,\"error\":\"e\"}",
      "on-media-relay-state={\"roomid\":\"a\",\"state\":-1}"},
     {"OnMediaRelayResponse(start-media-relay|a=2,b=255|0|)",
      "OnMediaRelayResponse(stop-media-relay||3|e)",
      "OnMediaRelayStateChangedResponse(a|255)"}},
    {"disconnect_and_kickout",
     {"disconnect={\"code\":\"1\",\"error\":\"x\"}",
      "disconnect={\"code\":10010,\"error\":\"kicked\",\"kickedid\":\"me\"}",
      "control-res={\"rpcid\":\"r\",\"code\":0,\"command\":\"KickPlayer\","
      "\"playerid\":\"u\",\"error\":\"\"}",
      "control-res={\"code\":0,\"command\":\"kickplayer\"}",
      "control-res={\"code\":\"4\",\"command\":\"kickplayer\","
      "\"playerid\":\"v\",\"error\":\"no right\"}",
      "control-res={\"code\":7,\"playerid\":\"u\",\"error\":\"\"}",
      "control-res={\"code\":7,\"command\":\"mute\",\"playerid\":\"u\"}"},
     {"OnRecvDisconnectResponse(10010|kicked|me)",
      "OnRecvKickoutResponse(0||u)", "OnRecvKickoutResponse(0||)",
      "OnRecvKickoutResponse(0|no right|v)"}},
    // Broken or odd input is dropped without spoiling what follows.
    {"bad_input",
     {"", "=", "x", "pubpc-res={\"rpcid\":", "pubpc-res=null",
      "pubpc-res=[1,2]", "on-player-in={\"playerid\":[1],\"playerdata\":{}}",
      "unknown-command={}", "pong={}", "on-add-tracks={\"tracks\":\"x\"}",
      "on-messages={\"messages\":[1,\"a\",null]}",
      "on-player-out={\"playerid\":\"after\"}"},
     {"OnCreatePublishPCWithTracksResponse(|0|||null\n|null\n|null\n|)",
      "OnUserJoinResponse(|)", "OnRemoteAddTracksResponse()",
      "OnRecvMessageResponse(///0)", "OnRecvMessageResponse(///0)",
      "OnRecvMessageResponse(///0)", "OnUserLeaveResponse(after)"}},
    // A JSON text that does not parse is completed by the frames after it,
    // also by one whose bytes look like a command of its own.
    {"json_split_over_frames",
     {"on-player-out={\"player", "id\":\"u\"}", "auth-res={\"rpcid\":\"r1\",",
      "\"code\":10004,", "\"error\":\"a=b\"}"},
     {"OnUserLeaveResponse(u)", "OnJoinResponse(|10004|a=b|r1|||||||)"}},
    // An unfinished text past 1 MiB or 64 frames is dropped, and its end
    // with it.
    {"unfinished_text_over_the_size_limit",
     {"on-player-out={\"playerid\":\"" + std::string(600 << 10, 'a'),
      std::string(600 << 10, 'a'), "\"}",
      "on-player-out={\"playerid\":\"after\"}"},
     {"OnUserLeaveResponse(after)"}},
    {"unfinished_text_over_the_frame_limit",
     OverTheFrameLimit(),
     {"OnUserLeaveResponse(after)"}},
    // Nesting past the JSON reader's limit reads as unparsable text.
    {"deep_nesting",
     {"auth-res=" + std::string(1001, '['),
      "on-player-out={\"playerid\":\"after\"}"},
     {"OnUserLeaveResponse(after)"}},
};

// Makes one test per row, so a failure names the row and the remaining rows still run.
INSTANTIATE_TEST_SUITE_P(Frames,
                         SignalSessionDispatchTest,
                         ::testing::ValuesIn(kDispatchCases),
                         [](const ::testing::TestParamInfo<DispatchCase>& i) {
                           // The row's name becomes part of the test's name, so it must be unique
                           // in the table and hold only letters, digits and underscores, as
                           // googletest requires.
                           return std::string(i.param.name);
                         });

// A frame without an equals sign has no command and gives an empty string, as does a lone equals
// sign. A leading equals sign does not end the command: =x=y gives =x, not an empty name.
TEST(SignalSessionTest, ReadsCommandOfFrame) {
  const std::pair<const char*, const char*> cases[] = {
      {"auth-res={}", "auth-res"},
      {"=x=y", "=x"},
      {"a=", "a"},
      {"abc", ""},
      {"=", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.second, ISignalSession::GetCmdType(c.first)) << c.first;
}

// An id has 2 to 16 digits, where 16 hex digits are what a 64-bit number needs at most. Leading
// zeros or a fixed width are not required, so callers should treat the id as plain text.
TEST(SignalSessionTest, RequestIdsAreShortLowerCaseHex) {
  ISignalSession session;
  std::set<std::string> ids;
  for (int i = 0; i < 200; ++i) {
    std::string id = session.NewRpcId();
    EXPECT_GE(id.size(), 2u);
    EXPECT_LE(id.size(), 16u);
    EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789abcdef"))
        << id;
    // A set drops duplicates, so it reaches 200 entries only if all ids drawn from this one
    // session differ.
    ids.insert(id);
  }
  EXPECT_EQ(200u, ids.size());
}

// The session is never connected, so each sender must refuse with a code. Which code comes back
// also shows the order of the checks: where a sender tests its arguments first, an empty one is
// reported even though the connection is missing too.
TEST(SignalSessionTest, WithoutConnectionSendersRefuse) {
  ISignalSession session;
  RecordingSignalListener listener;
  session.SetListener(&listener);
  ZVTrackInfo track;
  track.kind = "video";
  // The list holds plain pointers, so track has to stay alive in this scope for as long as the
  // calls below use it.
  const std::list<ZVTrackInfo*> tracks = {&track};
  // With no tracks the answer is 10053, while the same call with a track gives 21002, so the empty
  // list is noticed before the missing connection.
  EXPECT_EQ(10053, session.PublishTracks("sdp", {}, nullptr));
  EXPECT_EQ(21002, session.PublishTracks("sdp", tracks, nullptr));
  EXPECT_EQ(kSignalEmptyInput,
            session.CreatePublishPCWithTracks("", tracks, nullptr, "forceUdp"));
  EXPECT_EQ(kSignalNotConnected, session.CreatePublishPCWithTracks(
                                     "sdp", tracks, nullptr, "forceUdp"));
  EXPECT_EQ(kSignalNotConnected, session.UnPublishTracks({"t"}, nullptr));
  // The same pattern with the pcid: an empty one gives the signed-in error, and only a non-empty
  // one gets as far as the connection check.
  EXPECT_EQ(kSignalNotSignedIn, session.ClosePublishPC("", nullptr));
  EXPECT_EQ(kSignalNotConnected, session.ClosePublishPC("pc", nullptr));
  EXPECT_EQ(kSignalEmptyInput, session.MuteTracks({}, true, nullptr));
  EXPECT_EQ(21002,
            session.StartLiveStreaming(ZVDirectLiveStreamingConfig(), nullptr));
  EXPECT_EQ(kSignalNotSignedIn,
            session.SendCustomMessage({}, "normal", "", "text"));
  EXPECT_EQ(kSignalNotSignedIn, session.Leave());
  EXPECT_EQ(kSignalNotSignedIn, session.Join({}, "token", "", ""));
  EXPECT_FALSE(session.IsConnected());
  EXPECT_FALSE(session.IsAuthed());
  // The outcome is checked through the listener here: the requested role comes back with code -1
  // and a message. As this is the only recorded call, the refused senders above must have reported
  // through their return value alone.
  session.SetClientRole(1);
  EXPECT_EQ((std::vector<std::string>{
                "OnSetClientRoleResponse(1|-1|network not connected)"}),
            listener.texts());
  // Needed here because listener was declared after session and is destroyed first; without this
  // line the session would hold a dangling pointer during its own destruction.
  session.SetListener(nullptr);
}

}  // namespace
}  // namespace zelvo
