#ifndef TOOLS_LOCALROOM_SIGNAL_SERVER_H_
#define TOOLS_LOCALROOM_SIGNAL_SERVER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/localroom/media/media_forwarder.h"

struct lws;
struct lws_context;
struct ssl_ctx_st;

namespace Json {
class Value;
}

namespace zelvo {
namespace localroom {

// The signalling server of the local room server: WebSocket over TLS, the
// server side of every signalling command, with rooms, users and tracks,
// and controls that make it misbehave for tests. One service thread runs
// the library; the controls may be called from any thread.
//
// An access token names its room and user as "room:user"; a token without
// ":" is a user of the room "default".
//
// With media forwarding on (the default), "pubpc" and "subpc" make real
// connections of the media forwarder: their answers carry its ICE-lite
// endpoint, and "on-pubpc-connected"/"on-subpc-connected" follow once ICE
// and DTLS are up. The answer-delay control applies to these pushes too
// (-1 withholds them).
//
// A media relay copies its sender's published tracks into each destination
// room whose relay token the server accepts (a token of that room): there
// the sender shows as the user the token names, with tracks of the same ids
// that the room's members subscribe to like any other, their media coming
// from the source publisher through the forwarder. Tracks the sender
// publishes or unpublishes later follow; an update replaces the
// destinations, and a stop or the sender's leaving ends them all.
class SignalServer : public MediaForwarder::Listener {
 public:
  struct Options {
    std::string bind_address = "127.0.0.1";
    int port = 0;  // 0: any free port.
    std::string certificate_path;
    std::string private_key_path;
    // Reads an access token into its room and user, false for a token to
    // refuse; without it a token is "room:user".
    std::function<
        bool(const std::string& token, std::string* room, std::string* user)>
        read_token;
    // False: signalling only, for clients without a media stack. The
    // publish and subscribe answers then carry made-up transport parameters
    // and the connected pushes follow at once.
    bool forward_media = true;
  };

  // A frame a connection sent, as the server read it.
  struct Received {
    std::string user_id;
    std::string command;
    std::string json;
  };

  explicit SignalServer(const Options& options);
  ~SignalServer() override;
  SignalServer(const SignalServer&) = delete;
  SignalServer& operator=(const SignalServer&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }

  // Test controls.
  // Answers every later "auth" with `code` (0: sign in).
  void SetAuthCode(int code);
  // Delays answers to `command` by `delay_ms`; -1 withholds them.
  void SetAnswerDelay(const std::string& command, int delay_ms);
  // Keeps the answers to `command` (pushes too) from now on, until
  // ReleaseAnswers sends them, in order and ahead of any frame that comes
  // after the release; answers to it go out at once again from then on.
  void HoldAnswers(const std::string& command);
  void ReleaseAnswers(const std::string& command);
  // A quiet server reads everything and answers nothing, pings included.
  void SetQuiet(bool quiet);
  // Closes every connection.
  void DropConnections();
  // Sends `frame` as is to the connections of `user_id`.
  void PushTo(const std::string& user_id, const std::string& frame);
  // The media forwarder, for its own test controls (loss, delay, counters);
  // null when media forwarding is off.
  MediaForwarder* forwarder() { return forwarder_.get(); }
  // The current publishing or subscribing connection of a user, empty when
  // there is none.
  std::string PublishPcOf(const std::string& user_id);
  std::string SubscribePcOf(const std::string& user_id);
  // Ends a media connection as if its client had vanished: its tracks go,
  // and its user is told "on-pubpc-disconnected" or "on-subpc-disconnected".
  bool DropPc(const std::string& pc_id);
  // Asks the client to restart ICE ("on-pubpc-restart-notify" or
  // "on-subpc-restart-notify").
  bool AskPcRestart(const std::string& pc_id);

  // Waits up to `timeout_ms` for a frame whose command is `command`, from
  // `user_id` when not empty, at or after index `from` of the received log.
  bool WaitForCommand(const std::string& command,
                      const std::string& user_id,
                      int timeout_ms,
                      Received* received = nullptr,
                      size_t from = 0);
  std::vector<Received> received();
  int connection_count();

  int Handle(lws* wsi, int reason, void* user, void* in, size_t len);

 private:
  struct Connection;
  struct Track {
    std::string track_id;
    std::string user_id;
    std::string kind;
    std::string tag;
    bool master = false;
    bool muted = false;
    // The publishing connection it arrives on (media forwarding only).
    std::string pc_id;
    // A copy of another room's track that a relay brought in: it belongs
    // to the relay's user in this room, its media to the source track.
    bool relayed = false;
  };
  // A user relaying its published tracks into other rooms, where it shows
  // as a user of its own (the identity its relay token names there).
  struct MediaRelay {
    std::string source_room;
    std::string user_id;
    std::map<std::string, std::string> destinations;  // room → user there
  };
  // A media connection of the forwarder, which belongs to its user rather
  // than to one signalling connection: it outlives a reconnection.
  struct MediaLeg {
    std::string room;
    std::string user_id;
    bool publishing = false;
  };
  struct MediaEvent {
    enum class Kind { kConnected, kLost, kLayerSwitched };
    Kind kind = Kind::kConnected;
    std::string pc_id;
    // kLayerSwitched: the track and the profile it now sends.
    std::string track_id;
    std::string profile;
  };
  struct Pending {
    int64_t due_ms;
    Connection* connection;
    std::string frame;
  };
  // An answer that HoldAnswers keeps.
  struct Held {
    std::string command;
    Connection* connection;
    std::string frame;
  };

  void Run();
  void OnFrame(Connection* connection, const std::string& frame);
  void OnCommand(Connection* connection,
                 const std::string& command,
                 const Json::Value& message);
  void HandleAuth(Connection* connection, const Json::Value& message);
  void HandlePublish(Connection* connection,
                     const std::string& command,
                     const Json::Value& message);
  void HandleSubscribe(Connection* connection,
                       const std::string& command,
                       const Json::Value& message);
  void HandleMediaPublish(Connection* connection,
                          const std::string& command,
                          const Json::Value& message);
  void HandleMediaSubscribe(Connection* connection,
                            const std::string& command,
                            const Json::Value& message);
  void PublishFromOffer(Connection* connection,
                        const std::string& command,
                        const std::string& pc_id,
                        const Json::Value& message,
                        Json::Value* answer);
  // Makes the forwarder's leg and puts its description into `answer`;
  // empty (with the error in `answer`) when that fails.
  std::string OpenLegLocked(Connection* connection,
                            bool publishing,
                            const Json::Value& message,
                            Json::Value* answer);
  void RestartOrCloseLegLocked(Connection* connection,
                               const std::string& command,
                               bool publishing,
                               const Json::Value& message,
                               Json::Value* answer);
  void SetProfiles(Connection* connection,
                   const std::string& pc_id,
                   const Json::Value& message,
                   Json::Value* answer);
  void SubscribeTracks(const std::string& pc_id,
                       const Json::Value& message,
                       Json::Value* answer);
  std::string PcOfLocked(const std::string& room,
                         const std::string& user_id,
                         bool publishing) const;
  void CloseLegLocked(const std::string& pc_id);
  // With lock_ held: closes the leg and removes the tracks it carried.
  void EndLegLocked(const std::string& pc_id, bool tell_user);
  void PushToUserLocked(const std::string& room,
                        const std::string& user_id,
                        const std::string& command,
                        const Json::Value& message);
  void HandleMediaEventsLocked();

  // MediaForwarder::Listener; on transport threads, so they only queue.
  void OnLegConnected(const std::string& leg_id) override;
  void OnLegLost(const std::string& leg_id) override;
  void OnLayerSwitched(const std::string& leg_id,
                       const std::string& track_id,
                       const std::string& profile) override;
  void QueueMediaEvent(MediaEvent event);
  // A track as the room sees it ("on-add-tracks", the join answer).
  Json::Value TrackEntry(const Track& track) const;
  void HandleMute(Connection* connection, const Json::Value& message);

  // Media relay ("start-media-relay", "update-media-relay",
  // "stop-media-relay"): the sender's tracks into other rooms.
  void HandleMediaRelay(Connection* connection,
                        const std::string& command,
                        const Json::Value& message);
  // The user that the destination's relay token names, empty when the
  // token is not one for `room`.
  std::string ReadRelayDestination(const std::string& room,
                                   const Json::Value& info) const;
  // Whether `user_id` in `room` is somebody other than `relay`'s user
  // there: a member, or another relay's user.
  bool RelayUserTakenLocked(const MediaRelay& relay,
                            const std::string& room,
                            const std::string& user_id) const;
  // The relay goes into the rooms of `wanted` (room → user there) and no
  // others; each room that changes, or is `refused`, hears its state.
  void ReplaceRelayDestinationsLocked(
      MediaRelay* relay,
      const std::map<std::string, std::string>& wanted,
      const std::vector<std::string>& refused);
  // Makes the relay into `destination` what `wanted` asks (user there, or
  // empty for no relay), announcing what changes to the destination room.
  void SetRelayDestinationLocked(MediaRelay* relay,
                                 const std::string& destination,
                                 const std::string& wanted);
  // Tracks of a relaying user that just appeared in its room, copied into
  // every destination.
  void RelayNewTracksLocked(const std::string& room,
                            const std::string& user_id,
                            const std::vector<Track>& tracks);
  // The copies of tracks that left their room leave the destinations.
  void DropRelayedCopiesLocked(const std::string& room,
                               const std::string& user_id,
                               const std::vector<std::string>& track_ids);
  void RelayMuteLocked(const std::string& room,
                       const std::string& user_id,
                       const Json::Value& tracks);
  // Ends the user's relay into every destination.
  void StopRelayLocked(const std::string& room, const std::string& user_id);
  MediaRelay* FindRelayLocked(const std::string& room,
                              const std::string& user_id);
  bool IsMemberLocked(const std::string& room,
                      const std::string& user_id) const;
  void PushRelayStateLocked(const MediaRelay& relay,
                            const std::string& destination,
                            int state);
  // Every signed-in connection of `room` hears `command`.
  void PushToRoomLocked(const std::string& room,
                        const std::string& command,
                        const Json::Value& message);
  bool ReadToken(const std::string& token,
                 std::string* room,
                 std::string* user) const;
  void HandleMessage(Connection* connection, const Json::Value& message);
  void HandleControl(Connection* connection, const Json::Value& message);
  void RemoveUser(Connection* connection);
  void RemoveTracks(Connection* connection,
                    const std::vector<std::string>& track_ids);
  // Removes tracks of (room, user) and tells the room; the forwarder's
  // tracks go too.
  void RemoveUserTracksLocked(const std::string& room,
                              const std::string& user_id,
                              const std::vector<std::string>& track_ids,
                              Connection* except);

  // Answers honour the delay controls; pushes go out at once.
  void Answer(Connection* connection,
              const std::string& command,
              const Json::Value& message);
  void Send(Connection* connection, const std::string& frame);
  void PushToRoom(Connection* from,
                  const std::string& command,
                  const Json::Value& message);
  std::string NewId(const char* prefix);
  // A track of `connection`'s user from a publish request's entry.
  Track NewTrack(Connection* connection,
                 const Json::Value& entry,
                 const std::string& pc_id);
  void FlushDue();

  lws_context* context_ = nullptr;
  ssl_ctx_st* client_ssl_ctx_ = nullptr;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;

  // Everything below is guarded by lock_.
  std::mutex lock_;
  std::condition_variable changed_;
  std::set<Connection*> connections_;
  std::map<std::string, std::vector<Track>> room_tracks_;  // room → tracks
  std::map<std::string, int> room_message_sn_;
  std::deque<Pending> pending_;
  std::set<std::string> held_commands_;
  std::vector<Held> held_;
  std::vector<Received> received_;
  std::map<std::string, int> answer_delays_;
  int auth_code_ = 0;
  const std::function<bool(const std::string&, std::string*, std::string*)>
      read_token_;
  bool quiet_ = false;
  bool drop_ = false;
  std::vector<std::pair<std::string, std::string>> pushes_;
  int64_t next_id_ = 1;
  std::map<std::string, MediaLeg> media_legs_;  // pc id → leg
  // (source room, user) → its relay.
  std::map<std::pair<std::string, std::string>, MediaRelay> relays_;

  // Filled by the forwarder's threads, drained by the service thread.
  std::mutex media_events_mutex_;
  std::vector<MediaEvent> media_events_;

  // Destroyed first (the destructor ends it before anything else goes).
  std::unique_ptr<MediaForwarder> forwarder_;
};

}  // namespace localroom
}  // namespace zelvo

#endif  // TOOLS_LOCALROOM_SIGNAL_SERVER_H_
