/*
 * Runs a WebSocket signalling server on libwebsockets that takes "command=JSON" text frames,
 * records them for tests and answers them. One thread, in Run, drives the library: Handle gathers
 * a frame, OnFrame and OnCommand pick a handler, and the handler queues frames on connections,
 * which go out when the library reports a socket writable. Public setters and queries come from
 * other threads and share the state under lock_; the handlers and the methods ending in "Locked"
 * expect it to be held already. With a MediaForwarder, publish and subscribe commands open real
 * media legs, otherwise they get made-up answers. Forwarder events take a separate queue with its
 * own mutex, which FlushDue empties, and relays copy a user's tracks into other rooms.
 */
#include "tools/localroom/signal_server.h"

#include <json/json.h>
#include <libwebsockets.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "src/signal/lws_context_gate.h"
#include "tools/localroom/media/rtp_capabilities.h"

namespace zelvo {
namespace localroom {

namespace {

constexpr int kServiceSleepMs = 1;
// Limit for one message put together from its fragments. Handle compares with ">", so a message of
// exactly this size still passes and one byte more closes the connection.
constexpr size_t kMaxMessageBytes = 16 * 1024 * 1024;
// Server codes of failed media requests: the connection could not be made
// or is not known (the client reads 21005), and an offer that does not
// describe the tracks it publishes (the client reads 10053).
constexpr int kPcFailedCode = 10061;
constexpr int kBadOfferCode = 10063;
// A relay command without a usable source or destination (the client reads
// 10053, an invalid parameter).
constexpr int kBadRelayCode = 10063;
// Relay states of a destination room, in the answers and
// "on-media-relay-state": not relayed, relayed, refused.
constexpr int kRelayIdle = 0;
constexpr int kRelayRunning = 2;
constexpr int kRelayFailed = 3;

// The steady clock keeps the due times of delayed answers right when the wall clock is changed.
// The time stamps of chat messages are a different matter and come from the system clock.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The server comes from the context's user pointer, which the constructor sets, so several servers
// in one process each get their own events. An event without a context or server is answered with
// 0, which lets the library go on.
int Callback(lws* wsi,
             lws_callback_reasons reason,
             void* user,
             void* in,
             size_t len) {
  lws_context* context = lws_get_context(wsi);
  auto* server =
      context ? static_cast<SignalServer*>(lws_context_user(context)) : nullptr;
  return server ? server->Handle(wsi, reason, user, in, len) : 0;
}

// An empty indentation puts the whole value on one line, and each text ends with a newline: an
// object with a = 1 becomes {"a":1} and "\n".
std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value) + "\n";
}

// False for malformed text, with the parser's error text dropped. OnFrame then carries on with a
// null value.
bool Parse(const std::string& text, Json::Value* root) {
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), root, &errors);
}

// A member that is missing or is not a string gives "", so a caller cannot tell the two from an
// empty string, and numbers are not converted. The object check comes first because JsonCpp does
// not allow a lookup by key in an array, a string or a number.
std::string Text(const Json::Value& object, const char* key) {
  if (!object.isObject())
    return std::string();
  const Json::Value& value = object[key];
  return value.isString() ? value.asString() : std::string();
}

// Clients may send a boolean or a number: true and 1 give true, 0 gives false. A string such as
// "true" gives false too, as does a missing member.
bool Flag(const Json::Value& object, const char* key) {
  if (!object.isObject())
    return false;
  const Json::Value& value = object[key];
  return value.isBool() ? value.asBool()
                        : (value.isNumeric() && value.asDouble() != 0);
}

// The result refers into `object`, or to JsonCpp's shared null value, so it must not outlive
// `object`.
const Json::Value& Member(const Json::Value& object, const char* key) {
  if (!object.isObject())
    return Json::Value::nullSingleton();
  return object[key];
}

// Gives something that can be looped over whatever the client sent. The empty array is static
// because the function returns a reference, which must stay valid after the call.
const Json::Value& Array(const Json::Value& object, const char* key) {
  static const Json::Value kEmpty(Json::arrayValue);
  if (!object.isObject() || !object[key].isArray())
    return kEmpty;
  return object[key];
}

// The members every answer to a request carries: success, until told.
Json::Value ReplyTo(const Json::Value& request) {
  Json::Value answer(Json::objectValue);
  answer["rpcid"] = Text(request, "rpcid");
  answer["code"] = 0;
  answer["error"] = "";
  return answer;
}

// "playerid" is the user as the receiving room knows it; for a relayed copy that is the relay's
// user in the destination room, not the publisher.
Json::Value TrackJson(const std::string& track_id,
                      const std::string& user_id,
                      const std::string& kind,
                      const std::string& tag,
                      bool master,
                      bool muted) {
  Json::Value entry(Json::objectValue);
  entry["trackid"] = track_id;
  entry["playerid"] = user_id;
  entry["kind"] = kind;
  entry["tag"] = tag;
  entry["master"] = master;
  entry["muted"] = muted;
  return entry;
}

}  // namespace

// One WebSocket session, created when it is established and deleted when it closes. Apart from
// `partial`, which only the service thread touches, the members that change are used under lock_.
struct SignalServer::Connection {
  lws* wsi = nullptr;
  std::string user_id;
  std::string user_data;
  std::string room;
  // False until an auth succeeds and again once RemoveUser has run. Commands other than "ping" and
  // "auth" are ignored while it is false, and room pushes skip the connection.
  bool authed = false;
  // A request to close, carried out in the next writable callback. Frames still queued by then are
  // not sent.
  bool close = false;
  std::deque<std::string> outgoing;  // Each with LWS_PRE spare bytes.
  // Fragments of the message being received; empty between messages.
  std::string partial;
};

// The per-session memory is just one pointer, which Handle gets as `user` and uses as the slot for
// the session's Connection. The entry with the null name ends the list for the library.
static const lws_protocols kProtocols[] = {
    {"lws-mirror-protocol", Callback, sizeof(void*), 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0}};

// If the context cannot be made, the constructor returns early: no thread runs and `context_`
// stays null, which the destructor checks before it joins.
SignalServer::SignalServer(const Options& options)
    : read_token_(options.read_token) {
  // Made before the service thread starts and then kept until the destructor, so handlers can test
  // `forwarder_` at each command to choose between real media and made-up answers.
  if (options.forward_media) {
    MediaForwarder::Options media_options;
    media_options.bind_address = options.bind_address;
    forwarder_ = std::make_unique<MediaForwarder>(media_options, this);
  }
  lws_context_creation_info info;
  // The library also reads members that are not set below, so they have to start as zero.
  memset(&info, 0, sizeof(info));
  info.port = options.port;
  info.iface = options.bind_address.c_str();
  info.protocols = kProtocols;
  info.gid = -1;
  info.uid = -1;
  info.user = this;
  info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
  // With IPv6 on, the library listens on every address whatever `iface`
  // says; an IPv4 bind address must stay the only one.
  if (options.bind_address.find(':') == std::string::npos)
    info.options |= LWS_SERVER_OPTION_DISABLE_IPV6;
  info.ssl_cert_filepath = options.certificate_path.c_str();
  info.ssl_private_key_filepath = options.private_key_path.c_str();
  // The server never connects out; an SSL_CTX of its own keeps the library
  // from making a client one, which it does not free.
  client_ssl_ctx_ = SSL_CTX_new(TLS_client_method());
  info.provided_client_ssl_ctx = client_ssl_ctx_;
  context_ = LwsContextGate::Get().CreateContext(info);
  if (!context_)
    return;
  // The port is read back from the library because an options.port of 0 lets the system choose
  // one. "default" is the name the library gives a vhost that was not named.
  port_ = lws_get_vhost_listen_port(lws_get_vhost_by_name(context_, "default"));
  // Started last, as Run uses `context_` from its first turn.
  thread_ = std::thread(&SignalServer::Run, this);
}

// The order matters: the thread is stopped and joined first, so that nothing services the context
// while it is destroyed. Destroying it can still deliver close events to Handle, which need the
// connections, the relays and the forwarder.
SignalServer::~SignalServer() {
  stop_ = true;
  if (context_) {
    lws_cancel_service(context_);
    thread_.join();
    lws_context_destroy(context_);
  }
  // Only after the context is gone, because RemoveUser closes media legs through the forwarder
  // when a connection ends. Connections for which no close event came are deleted next.
  forwarder_.reset();
  for (Connection* connection : connections_)
    delete connection;
  SSL_CTX_free(client_ssl_ctx_);
}

// Handle and FlushDue take turns on this thread, so a frame that a handler queues waits for the
// FlushDue of the same turn before a write is requested.
void SignalServer::Run() {
  // Linux allows thread names of up to 15 characters; this one has 13.
  pthread_setname_np(pthread_self(), "localroom-sig");
  while (!stop_) {
    // Polls without sleeping in the library, so delayed answers and
    // controls are served within a millisecond or two; a handshake takes
    // several turns of this loop.
    lws_service(context_, -1);
    FlushDue();
    std::this_thread::sleep_for(std::chrono::milliseconds(kServiceSleepMs));
  }
}

// The one place that turns queued work into write requests. Other threads only fill `pushes_`, the
// outgoing queues and `drop_`, because lws_callback_on_writable has to be called from the service
// thread.
void SignalServer::FlushDue() {
  std::lock_guard<std::mutex> lock(lock_);
  // First, so that the pushes the events cause are seen by the last loop and requested in this
  // same pass.
  HandleMediaEventsLocked();
  const int64_t now = NowMs();
  for (auto it = pending_.begin(); it != pending_.end();) {
    // An answer delayed by 200 ms at time 1000 has due_ms 1200 and goes out in the first pass that
    // reads 1200 or later. Entries whose connection has ended are dropped, and the rest stay for a
    // later pass.
    if (it->due_ms <= now && connections_.count(it->connection)) {
      it->connection->outgoing.push_back(std::string(LWS_PRE, '\0') +
                                         it->frame);
      it = pending_.erase(it);
    } else if (!connections_.count(it->connection)) {
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // A push reaches each connection with that user id, whatever its room. The list is cleared
  // afterwards, so a user who is not connected during this pass does not get the frame later.
  for (auto& push : pushes_) {
    for (Connection* connection : connections_) {
      if (connection->user_id == push.first)
        connection->outgoing.push_back(std::string(LWS_PRE, '\0') +
                                       push.second);
    }
  }
  pushes_.clear();
  // A drop marks just the connections that exist in this pass. The flag is reset below, so a
  // client that connects again is not dropped by the same request.
  for (Connection* connection : connections_) {
    if (drop_)
      connection->close = true;
    if (connection->close || !connection->outgoing.empty())
      lws_callback_on_writable(connection->wsi);
  }
  drop_ = false;
}

// A code other than 0 refuses later auth requests even when their token is good; 0 lets the token
// decide again. Connections already signed in are not touched.
void SignalServer::SetAuthCode(int code) {
  std::lock_guard<std::mutex> lock(lock_);
  auth_code_ = code;
}

// `command` is the name of the outgoing frame as Answer gets it, so "auth-res" and not "auth".
// Zero removes the delay, a positive value postpones the frame, and a negative one makes Answer
// drop it. Frames that are already waiting keep their due time.
void SignalServer::SetAnswerDelay(const std::string& command, int delay_ms) {
  std::lock_guard<std::mutex> lock(lock_);
  if (delay_ms == 0)
    answer_delays_.erase(command);
  else
    answer_delays_[command] = delay_ms;
}

// Takes the name of the outgoing frame, as SetAnswerDelay does. A hold is checked before a delay,
// so it wins when both are set.
void SignalServer::HoldAnswers(const std::string& command) {
  std::lock_guard<std::mutex> lock(lock_);
  held_commands_.insert(command);
}

// Sends the held frames of this command in the order in which they were held, at once even if a
// delay is set for it. Held frames of other commands keep their order for their own release.
void SignalServer::ReleaseAnswers(const std::string& command) {
  std::lock_guard<std::mutex> lock(lock_);
  held_commands_.erase(command);
  std::vector<Held> kept;
  for (Held& held : held_) {
    if (held.command != command)
      kept.push_back(std::move(held));
    else
      Send(held.connection, held.frame);
  }
  held_.swap(kept);
}

// While quiet, incoming frames are still recorded and wake WaitForCommand, but no command is
// handled, not even "ping" or "auth". Frames from PushTo and answers already queued still go out.
void SignalServer::SetQuiet(bool quiet) {
  std::lock_guard<std::mutex> lock(lock_);
  quiet_ = quiet;
}

// Only sets a flag, since closing is up to the service thread: FlushDue marks the connections and
// their writable callbacks close them.
void SignalServer::DropConnections() {
  std::lock_guard<std::mutex> lock(lock_);
  drop_ = true;
}

// The frame is sent exactly as given, so the caller writes the whole "command=JSON" text. It is
// queued for the next FlushDue.
void SignalServer::PushTo(const std::string& user_id,
                          const std::string& frame) {
  std::lock_guard<std::mutex> lock(lock_);
  pushes_.emplace_back(user_id, frame);
}

// Looks through what has already arrived as well, starting at index `from`, and returns the first
// match or false after the time-out. To wait for a new frame only, pass the current
// received().size(). An empty `user_id` matches any sender; the first "auth" of a connection is
// recorded with an empty id, because the user is not known until it has been handled.
bool SignalServer::WaitForCommand(const std::string& command,
                                  const std::string& user_id,
                                  int timeout_ms,
                                  Received* received,
                                  size_t from) {
  std::unique_lock<std::mutex> lock(lock_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    for (size_t i = from; i < received_.size(); ++i) {
      const Received& entry = received_[i];
      if (entry.command == command &&
          (user_id.empty() || entry.user_id == user_id)) {
        if (received)
          *received = entry;
        return true;
      }
    }
    return false;
  });
}

std::vector<SignalServer::Received> SignalServer::received() {
  std::lock_guard<std::mutex> lock(lock_);
  return received_;
}

int SignalServer::connection_count() {
  std::lock_guard<std::mutex> lock(lock_);
  return static_cast<int>(connections_.size());
}

// Called by the library on the service thread, and while the destructor destroys the context. It
// takes lock_ itself, so no caller may hold it. A result of -1 tells the library to close the
// connection.
int SignalServer::Handle(lws* wsi,
                         int reason,
                         void* user,
                         void* in,
                         size_t len) {
  auto** slot = static_cast<Connection**>(user);
  switch (reason) {
    case LWS_CALLBACK_ESTABLISHED: {
      auto* connection = new Connection();
      connection->wsi = wsi;
      *slot = connection;
      std::lock_guard<std::mutex> lock(lock_);
      connections_.insert(connection);
      changed_.notify_all();
      return 0;
    }
    case LWS_CALLBACK_RECEIVE: {
      Connection* connection = *slot;
      if (!connection)
        return -1;
      // Checked before the bytes are added, so the buffer never grows beyond the limit even if the
      // client never finishes its message.
      if (connection->partial.size() + len > kMaxMessageBytes)
        return -1;
      connection->partial.append(static_cast<const char*>(in), len);
      // A message is complete only with the final fragment and no payload of it outstanding. If
      // 10000 bytes arrive as 4096, 4096 and 1808, the first two calls return here and the third
      // goes on.
      if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0)
        return 0;
      // The swap also empties `partial`, so the next message starts from nothing.
      std::string frame;
      frame.swap(connection->partial);
      std::lock_guard<std::mutex> lock(lock_);
      OnFrame(connection, frame);
      return 0;
    }
    // Sends one frame per callback, as the library expects, and asks for another callback while
    // frames remain. The frame is taken out under lock_, but written after the lock is released.
    case LWS_CALLBACK_SERVER_WRITEABLE: {
      Connection* connection = *slot;
      if (!connection)
        return 0;
      std::string frame;
      bool more = false;
      {
        std::lock_guard<std::mutex> lock(lock_);
        // Comes before the look at the queue, so a connection that is to close does so even with
        // frames waiting.
        if (connection->close)
          return -1;
        if (connection->outgoing.empty())
          return 0;
        frame.swap(connection->outgoing.front());
        connection->outgoing.pop_front();
        more = !connection->outgoing.empty();
      }
      // The queued string starts with LWS_PRE spare bytes that are not part of the message: a
      // frame of 20 characters is stored as LWS_PRE + 20 bytes and written as 20.
      size_t length = frame.size() - LWS_PRE;
      // A result below the length means that the write failed, and the connection is given up.
      if (lws_write(wsi, reinterpret_cast<unsigned char*>(&frame[LWS_PRE]),
                    length, LWS_WRITE_TEXT) < static_cast<int>(length)) {
        return -1;
      }
      if (more)
        lws_callback_on_writable(wsi);
      return 0;
    }
    case LWS_CALLBACK_CLOSED: {
      Connection* connection = *slot;
      if (!connection)
        return 0;
      *slot = nullptr;
      std::lock_guard<std::mutex> lock(lock_);
      // Runs while the connection still exists and is still in `connections_`, as its room and
      // user id say what has to end. It does nothing for a connection that never signed in or that
      // has already sent "disconnect".
      RemoveUser(connection);
      connections_.erase(connection);
      // A later connection may get its address: nothing held stays for it.
      held_.erase(std::remove_if(held_.begin(), held_.end(),
                                 [connection](const Held& held) {
                                   return held.connection == connection;
                                 }),
                  held_.end());
      delete connection;
      changed_.notify_all();
      return 0;
    }
    default:
      return 0;
  }
}

// Splits at the first "=" after the first character, so the command is never empty and any later
// "=" stays in the JSON: "ping={}" gives "ping" and "{}". A frame without such a "=" is neither
// recorded nor answered.
void SignalServer::OnFrame(Connection* connection, const std::string& frame) {
  size_t equals = frame.size() > 1 ? frame.find('=', 1) : std::string::npos;
  if (equals == std::string::npos)
    return;
  const std::string command = frame.substr(0, equals);
  const std::string json = frame.substr(equals + 1);
  received_.push_back({connection->user_id, command, json});
  changed_.notify_all();
  if (quiet_)
    return;
  Json::Value message;
  // A command with unreadable JSON is still handled, with null as its message. The helpers above
  // then give empty strings, false and empty arrays.
  if (!Parse(json, &message))
    message = Json::Value(Json::nullValue);
  OnCommand(connection, command, message);
}

// Only "ping" and "auth" work before sign-in. Any other command then gets no answer at all, and
// neither does an unknown command after sign-in, so a client sees a time-out and not an error.
void SignalServer::OnCommand(Connection* connection,
                             const std::string& command,
                             const Json::Value& message) {
  if (command == "ping") {
    Send(connection, "pong={}");
    return;
  }
  if (command == "auth") {
    HandleAuth(connection, message);
    return;
  }
  if (!connection->authed)
    return;
  Json::Value answer = ReplyTo(message);
  if (command == "pubpc" || command == "pub-tracks" ||
      command == "unpub-tracks" || command == "pubpc-close" ||
      command == "pubpc-restart") {
    if (forwarder_)
      HandleMediaPublish(connection, command, message);
    else
      HandlePublish(connection, command, message);
  } else if (command == "subpc" || command == "sub-tracks" ||
             command == "unsub-tracks" || command == "subpc-close" ||
             command == "subpc-restart" || command == "set-sub-profile") {
    if (forwarder_)
      HandleMediaSubscribe(connection, command, message);
    else
      HandleSubscribe(connection, command, message);
  } else if (command == "mute-tracks") {
    HandleMute(connection, message);
  } else if (command == "send-message") {
    HandleMessage(connection, message);
  } else if (command == "control") {
    HandleControl(connection, message);
  } else if (command == "send-qos-message") {
    Answer(connection, "send-qos-message-res", answer);
    // The sender gets the answer only; the other members of its room get its report with its
    // player id.
    Json::Value element(Json::objectValue);
    element["playerid"] = connection->user_id;
    element["qos"] = Text(message, "qos");
    Json::Value push(Json::objectValue);
    push["messages"].append(element);
    PushToRoom(connection, "on-qos-messages", push);
  } else if (command == "set-privileges") {
    answer["privileges"] = message.isObject() ? message["privileges"]
                                              : Json::Value(Json::arrayValue);
    Answer(connection, "set-privileges-res", answer);
  } else if (command == "create-merge-job" || command == "create-forward-job") {
    answer["id"] = Text(message, "id");
    Answer(connection, command + "-res", answer);
    // The job counts as connected at once. Answer and event have different names, so a test can
    // hold or delay one without the other.
    Json::Value connected(Json::objectValue);
    connected["id"] = Text(message, "id");
    connected["rpcid"] = Text(message, "rpcid");
    Answer(connection,
           command == "create-merge-job" ? "on-merge-job-connected"
                                         : "on-job-connected",
           connected);
  } else if (command == "update-merge-tracks") {
    Answer(connection, "update-merge-tracks-res", answer);
  } else if (command == "stop-merge" || command == "stop-forward") {
    answer["id"] = Text(message, "id");
    answer["iid"] = NewId("iid");
    Answer(connection, command + "-res", answer);
  } else if (command == "start-media-relay" ||
             command == "update-media-relay" || command == "stop-media-relay") {
    HandleMediaRelay(connection, command, message);
  } else if (command == "disconnect") {
    // The user leaves the room now and not when the socket ends. RemoveUser clears `authed`, so
    // the call made at the close event finds nothing left to do.
    RemoveUser(connection);
    connection->close = true;
  }
}

// Signs the connection in and answers with a picture of the room: its other players, the users
// relayed into it, the tracks of others and the ids of the user's own tracks. A refused request
// leaves the connection as it was.
void SignalServer::HandleAuth(Connection* connection,
                              const Json::Value& message) {
  const std::string token = Text(message, "token");
  std::string room;
  std::string user;
  const bool token_read = ReadToken(token, &room, &user);
  Json::Value answer(Json::objectValue);
  answer["rpcid"] = Text(message, "rpcid");
  if (!token_read || auth_code_ != 0) {
    // A code set by a test comes before the one for a token that cannot be read.
    answer["code"] = auth_code_ != 0 ? auth_code_ : 10001;
    answer["error"] = "auth refused";
    Answer(connection, "auth-res", answer);
    return;
  }
  // A second auth on a connection that is signed in gets a full answer, but the room is not told
  // again that the player came in.
  const bool rejoin = connection->authed;
  connection->room = room;
  connection->user_id = user;
  connection->user_data = Text(message, "playerdata");
  connection->authed = true;
  Json::Value players(Json::arrayValue);
  for (Connection* other : connections_) {
    if (other == connection || !other->authed || other->room != room)
      continue;
    Json::Value player(Json::objectValue);
    player["playerid"] = other->user_id;
    player["playerdata"] = other->user_data;
    players.append(player);
  }
  // The users that relays bring into the room.
  std::set<std::string> relayed_users;
  // Users with a connection of their own in the room are left out, as the loop above has listed
  // them. The insert is the last condition, so it runs only for users that passed the others, and
  // its result keeps each one from being listed twice.
  for (const auto& entry : relays_) {
    const auto destination = entry.second.destinations.find(room);
    if (destination != entry.second.destinations.end() &&
        destination->second != user &&
        !IsMemberLocked(room, destination->second) &&
        relayed_users.insert(destination->second).second) {
      Json::Value player(Json::objectValue);
      player["playerid"] = destination->second;
      player["playerdata"] = "";
      players.append(player);
    }
  }
  Json::Value tracks(Json::arrayValue);
  Json::Value my_pubs(Json::arrayValue);
  // Tracks of the same user can be here already, for example from another session. They are
  // reported by id only, in "my-pubs".
  for (const Track& track : room_tracks_[room]) {
    if (track.user_id == user) {
      Json::Value mine(Json::objectValue);
      mine["trackid"] = track.track_id;
      my_pubs.append(mine);
      continue;
    }
    tracks.append(TrackEntry(track));
  }
  answer["code"] = 0;
  answer["error"] = "";
  answer["players"] = players;
  answer["tracks"] = tracks;
  answer["my-pubs"] = my_pubs;
  answer["my-subs"] = Json::Value(Json::arrayValue);
  // Gives 1 to 1000000: a counter of 41 gives 42, 999999 gives 1000000, and 1000000 gives 1 again.
  // It uses up a number of the counter that NewId shares.
  answer["reconntoken"] = static_cast<int>(next_id_++ % 1000000 + 1);
  answer["rtpcaps"] = RtpCapabilities();
  answer["mutevideo"] = false;
  answer["muteaudio"] = false;
  Answer(connection, "auth-res", answer);
  if (!rejoin) {
    Json::Value push(Json::objectValue);
    push["playerid"] = user;
    push["playerdata"] = connection->user_data;
    PushToRoom(connection, "on-player-in", push);
  }
}

// Publishing without a forwarder: the tracks are only entries in the room's list, and each one
// asked for is accepted with status 1. The client gets its answer first, then the connected event,
// and after that the room hears of the tracks and relays copy them.
void SignalServer::HandlePublish(Connection* connection,
                                 const std::string& command,
                                 const Json::Value& message) {
  Json::Value answer = ReplyTo(message);
  std::vector<Track>& room = room_tracks_[connection->room];
  if (command == "pubpc" || command == "pub-tracks") {
    const std::string pc_id =
        command == "pubpc" ? NewId("pubpc") : Text(message, "pcid");
    Json::Value tracks(Json::arrayValue);
    Json::Value added(Json::arrayValue);
    std::vector<Track> new_tracks;
    for (const Json::Value& entry : Array(message, "tracks")) {
      Track track = NewTrack(connection, entry, pc_id);
      room.push_back(track);
      new_tracks.push_back(track);
      Json::Value published(Json::objectValue);
      published["trackid"] = track.track_id;
      published["localid"] = Text(entry, "localid");
      published["status"] = 1;
      tracks.append(published);
      added.append(TrackJson(track.track_id, track.user_id, track.kind,
                             track.tag, track.master, false));
    }
    answer["tracks"] = tracks;
    if (command == "pubpc") {
      answer["pcid"] = pc_id;
      answer["iceParameters"]["usernameFragment"] = "lr" + pc_id;
      answer["iceParameters"]["password"] = NewId("pw");
      answer["iceCandidates"] = Json::Value(Json::arrayValue);
      answer["dtlsParameters"]["role"] = "auto";
    }
    Answer(connection, command + "-res", answer);
    if (command == "pubpc") {
      Json::Value connected(Json::objectValue);
      connected["pcid"] = pc_id;
      Answer(connection, "on-pubpc-connected", connected);
    }
    Json::Value push(Json::objectValue);
    push["tracks"] = added;
    PushToRoom(connection, "on-add-tracks", push);
    RelayNewTracksLocked(connection->room, connection->user_id, new_tracks);
    return;
  }
  if (command == "unpub-tracks") {
    std::vector<std::string> ids;
    for (const Json::Value& entry : Array(message, "tracks"))
      ids.push_back(Text(entry, "trackid"));
    answer["tracks"] = message.isObject() ? message["tracks"] : Json::Value();
    Answer(connection, "unpub-tracks-res", answer);
    // Removes only those of the listed ids that belong to the sender, since RemoveUserTracksLocked
    // compares the owner as well as the id.
    RemoveTracks(connection, ids);
    return;
  }
  answer["pcid"] = Text(message, "pcid");
  if (command == "pubpc-restart") {
    answer["iceParameters"]["usernameFragment"] = NewId("ufrag");
    answer["iceParameters"]["password"] = NewId("pw");
    answer["iceCandidates"] = Json::Value(Json::arrayValue);
  }
  Answer(connection, command + "-res", answer);
  if (command == "pubpc-close") {
    // The ids are gathered first because RemoveTracks erases from the very list this loop walks.
    std::vector<std::string> ids;
    for (const Track& track : room) {
      if (track.user_id == connection->user_id)
        ids.push_back(track.track_id);
    }
    RemoveTracks(connection, ids);
  }
}

// Subscribing without a forwarder: nothing is stored about the subscription, each requested track
// is reported as accepted, and "rtpparams" is an empty object because no media will flow.
void SignalServer::HandleSubscribe(Connection* connection,
                                   const std::string& command,
                                   const Json::Value& message) {
  Json::Value answer = ReplyTo(message);
  if (command == "subpc" || command == "sub-tracks" ||
      command == "set-sub-profile") {
    Json::Value tracks(Json::arrayValue);
    for (const Json::Value& entry : Array(message, "tracks")) {
      Json::Value track(Json::objectValue);
      track["trackid"] = Text(entry, "trackid");
      // The two kinds of answer differ in type: a boolean for a profile change, a number for a
      // subscription.
      track["status"] =
          command == "set-sub-profile" ? Json::Value(true) : Json::Value(1);
      if (!Text(entry, "profile").empty())
        track["profile"] = Text(entry, "profile");
      if (command != "set-sub-profile")
        track["rtpparams"] = Json::Value(Json::objectValue);
      tracks.append(track);
    }
    answer["tracks"] = tracks;
  }
  if (command == "subpc") {
    const std::string pc_id = NewId("subpc");
    answer["pcid"] = pc_id;
    answer["iceParameters"]["usernameFragment"] = "lr" + pc_id;
    answer["iceParameters"]["password"] = NewId("pw");
    answer["iceCandidates"] = Json::Value(Json::arrayValue);
    answer["dtlsParameters"]["role"] = "auto";
    Answer(connection, "subpc-res", answer);
    Json::Value connected(Json::objectValue);
    connected["pcid"] = pc_id;
    Answer(connection, "on-subpc-connected", connected);
    return;
  }
  if (command == "unsub-tracks")
    answer["tracks"] = message.isObject() ? message["tracks"] : Json::Value();
  if (command == "subpc-close" || command == "subpc-restart")
    answer["pcid"] = Text(message, "pcid");
  if (command == "subpc-restart") {
    answer["iceParameters"]["usernameFragment"] = NewId("ufrag");
    answer["iceParameters"]["password"] = NewId("pw");
    answer["iceCandidates"] = Json::Value(Json::arrayValue);
  }
  Answer(connection, command + "-res", answer);
}

// Each path sends exactly one answer. PublishFromOffer, HandlePublish and RestartOrCloseLegLocked
// send it themselves, so only the error cases are answered here.
void SignalServer::HandleMediaPublish(Connection* connection,
                                      const std::string& command,
                                      const Json::Value& message) {
  Json::Value answer = ReplyTo(message);
  if (command == "pubpc") {
    const std::string pc_id = OpenLegLocked(connection, true, message, &answer);
    if (pc_id.empty())
      Answer(connection, "pubpc-res", answer);
    else
      PublishFromOffer(connection, command, pc_id, message, &answer);
    return;
  }
  if (command == "pub-tracks") {
    std::string pc_id = Text(message, "pcid");
    // A message without "pcid" means the user's own publishing connection. If there is none, the
    // id stays empty, is not found among the legs and leads to the error below.
    if (pc_id.empty())
      pc_id = PcOfLocked(connection->room, connection->user_id, true);
    if (!media_legs_.count(pc_id)) {
      answer["code"] = kPcFailedCode;
      answer["error"] = "no publishing connection";
      Answer(connection, "pub-tracks-res", answer);
      return;
    }
    PublishFromOffer(connection, command, pc_id, message, &answer);
    return;
  }
  if (command == "unpub-tracks") {
    // As without media: removing a track also ends it in the forwarder.
    HandlePublish(connection, command, message);
    return;
  }
  RestartOrCloseLegLocked(connection, command, true, message, &answer);
}

// Returns the new leg's id, or an empty string with code and error set in `answer`; the caller
// sends the answer in both cases. The old leg is ended before the new one is made, so a failure
// leaves the user without a leg in this direction.
std::string SignalServer::OpenLegLocked(Connection* connection,
                                        bool publishing,
                                        const Json::Value& message,
                                        Json::Value* answer) {
  // A new connection replaces the one before (the client rebuilds after a
  // failure and publishes or subscribes everything again).
  const std::string old_pc =
      PcOfLocked(connection->room, connection->user_id, publishing);
  if (!old_pc.empty())
    EndLegLocked(old_pc, false);
  const std::string pc_id = NewId(publishing ? "pubpc" : "subpc");
  Json::Value ice, candidates, dtls;
  if (!forwarder_->CreateLeg(pc_id, connection->room, connection->user_id,
                             publishing, Text(message, "policy"),
                             {&ice, &candidates, &dtls})) {
    (*answer)["code"] = kPcFailedCode;
    (*answer)["error"] = "cannot make the media connection";
    return std::string();
  }
  // Entered while lock_ is still held. A connected event that the forwarder raises in the meantime
  // waits in `media_events_` and finds the leg when it is handled.
  media_legs_[pc_id] = {connection->room, connection->user_id, publishing};
  (*answer)["pcid"] = pc_id;
  (*answer)["iceParameters"] = ice;
  (*answer)["iceCandidates"] = candidates;
  (*answer)["dtlsParameters"] = dtls;
  return pc_id;
}

void SignalServer::RestartOrCloseLegLocked(Connection* connection,
                                           const std::string& command,
                                           bool publishing,
                                           const Json::Value& message,
                                           Json::Value* answer) {
  const std::string pc_id = Text(message, "pcid");
  (*answer)["pcid"] = pc_id;
  const auto leg = media_legs_.find(pc_id);
  // A leg may be restarted or closed only by its own user, in its own room and with the command
  // for its direction. For any other id a restart is answered with an error, and a close is
  // answered with success but changes nothing.
  const bool mine = leg != media_legs_.end() &&
                    leg->second.publishing == publishing &&
                    leg->second.room == connection->room &&
                    leg->second.user_id == connection->user_id;
  if (command == "pubpc-restart" || command == "subpc-restart") {
    Json::Value ice, candidates;
    if (!mine || !forwarder_->RestartLeg(pc_id, {&ice, &candidates, nullptr})) {
      (*answer)["code"] = kPcFailedCode;
      (*answer)["error"] = "no such media connection";
    } else {
      (*answer)["iceParameters"] = ice;
      (*answer)["iceCandidates"] = candidates;
    }
    Answer(connection, command + "-res", *answer);
    return;
  }
  // "pubpc-close", "subpc-close": the connection and every track on it go.
  Answer(connection, command + "-res", *answer);
  if (mine)
    EndLegLocked(pc_id, false);
}

// Hands the offer to the forwarder, then publishes track by track and tells the room only about
// those that worked. If the second of two tracks fails, the answer has statuses 1 and 0 with code
// 0, and one track is announced. An offer that cannot be read fails all of them and sets the code.
void SignalServer::PublishFromOffer(Connection* connection,
                                    const std::string& command,
                                    const std::string& pc_id,
                                    const Json::Value& message,
                                    Json::Value* answer) {
  const bool offer_read =
      forwarder_->SetPublisherOffer(pc_id, Text(message, "sdp"));
  std::vector<Track>& room = room_tracks_[connection->room];
  Json::Value tracks(Json::arrayValue);
  Json::Value added(Json::arrayValue);
  std::vector<Track> new_tracks;
  for (const Json::Value& entry : Array(message, "tracks")) {
    // The id is drawn before the forwarder is asked, so a track that fails uses up a number too.
    // The client gets an empty "trackid" for it and recognises it by "localid".
    Track track = NewTrack(connection, entry, pc_id);
    const bool published =
        offer_read &&
        forwarder_->PublishTrack(pc_id, track.track_id, Text(entry, "localid"),
                                 track.kind);
    Json::Value result(Json::objectValue);
    result["trackid"] = published ? track.track_id : std::string();
    result["localid"] = Text(entry, "localid");
    result["status"] = published ? 1 : 0;
    tracks.append(result);
    if (!published)
      continue;
    // Only now does the track join the room, so nobody can see or subscribe to one that the
    // forwarder refused.
    room.push_back(track);
    new_tracks.push_back(track);
    added.append(TrackEntry(track));
  }
  if (!offer_read) {
    (*answer)["code"] = kBadOfferCode;
    (*answer)["error"] = "the offer does not describe the tracks";
  }
  (*answer)["tracks"] = tracks;
  Answer(connection, command + "-res", *answer);
  if (added.empty())
    return;
  Json::Value push(Json::objectValue);
  push["tracks"] = added;
  PushToRoom(connection, "on-add-tracks", push);
  RelayNewTracksLocked(connection->room, connection->user_id, new_tracks);
}

void SignalServer::HandleMediaSubscribe(Connection* connection,
                                        const std::string& command,
                                        const Json::Value& message) {
  Json::Value answer = ReplyTo(message);
  if (command == "subpc") {
    const std::string pc_id =
        OpenLegLocked(connection, false, message, &answer);
    if (!pc_id.empty())
      SubscribeTracks(pc_id, message, &answer);
    Answer(connection, "subpc-res", answer);
    return;
  }
  // After "subpc", the track commands use the leg found by room and user, not an id from the
  // message. It is empty if the user has no subscribing leg.
  const std::string own_pc =
      PcOfLocked(connection->room, connection->user_id, false);
  if (command == "sub-tracks") {
    SubscribeTracks(own_pc, message, &answer);
    Answer(connection, "sub-tracks-res", answer);
    return;
  }
  if (command == "unsub-tracks") {
    for (const Json::Value& entry : Array(message, "tracks"))
      forwarder_->Unsubscribe(own_pc, Text(entry, "trackid"));
    answer["tracks"] = message.isObject() ? message["tracks"] : Json::Value();
    Answer(connection, "unsub-tracks-res", answer);
    return;
  }
  if (command == "set-sub-profile") {
    SetProfiles(connection, own_pc, message, &answer);
    return;
  }
  RestartOrCloseLegLocked(connection, command, false, message, &answer);
}

void SignalServer::SetProfiles(Connection* connection,
                               const std::string& pc_id,
                               const Json::Value& message,
                               Json::Value* answer) {
  // "on-sub-profile-changed" follows when the new layer's key frame goes
  // out.
  Json::Value tracks(Json::arrayValue);
  for (const Json::Value& entry : Array(message, "tracks")) {
    const std::string track_id = Text(entry, "trackid");
    const std::string profile = Text(entry, "profile");
    Json::Value result(Json::objectValue);
    result["trackid"] = track_id;
    result["status"] = forwarder_->SetProfile(pc_id, track_id, profile);
    // The profile echoed here is the one asked for, also when the status says that it was not
    // accepted.
    result["profile"] = profile;
    tracks.append(result);
  }
  (*answer)["tracks"] = tracks;
  Answer(connection, "set-sub-profile-res", *answer);
}

void SignalServer::SubscribeTracks(const std::string& pc_id,
                                   const Json::Value& message,
                                   Json::Value* answer) {
  const std::vector<Track>& room =
      room_tracks_[media_legs_.count(pc_id) ? media_legs_[pc_id].room : ""];
  Json::Value tracks(Json::arrayValue);
  for (const Json::Value& entry : Array(message, "tracks")) {
    const std::string track_id = Text(entry, "trackid");
    const std::string profile = Text(entry, "profile");
    // Only tracks published in the subscriber's room.
    bool in_room = false;
    for (const Track& track : room)
      in_room |= track.track_id == track_id;
    Json::Value rtp_parameters;
    // The room test comes first, so the forwarder is not asked for a track from elsewhere. A
    // relayed copy counts as in the room, because it keeps the id of its source track. A refused
    // track gets status 0 and empty parameters, while the others go on.
    const bool ok = in_room && forwarder_->Subscribe(pc_id, track_id, profile,
                                                     &rtp_parameters);
    Json::Value result(Json::objectValue);
    result["trackid"] = track_id;
    result["status"] = ok ? 1 : 0;
    if (!profile.empty())
      result["profile"] = profile;
    result["rtpparams"] = ok ? rtp_parameters : Json::Value(Json::objectValue);
    tracks.append(result);
  }
  (*answer)["tracks"] = tracks;
}

// An empty string if there is none. There is at most one match, since OpenLegLocked ends the leg
// that a user already has in the same room and direction.
std::string SignalServer::PcOfLocked(const std::string& room,
                                     const std::string& user_id,
                                     bool publishing) const {
  for (const auto& entry : media_legs_) {
    if (entry.second.room == room && entry.second.user_id == user_id &&
        entry.second.publishing == publishing) {
      return entry.first;
    }
  }
  return std::string();
}

// Searches all rooms by user id alone and returns the first match. It takes lock_ itself, so code
// that already holds the lock uses PcOfLocked.
std::string SignalServer::PublishPcOf(const std::string& user_id) {
  std::lock_guard<std::mutex> lock(lock_);
  for (const auto& entry : media_legs_) {
    if (entry.second.user_id == user_id && entry.second.publishing)
      return entry.first;
  }
  return std::string();
}

std::string SignalServer::SubscribePcOf(const std::string& user_id) {
  std::lock_guard<std::mutex> lock(lock_);
  for (const auto& entry : media_legs_) {
    if (entry.second.user_id == user_id && !entry.second.publishing)
      return entry.first;
  }
  return std::string();
}

// Ends only the leg; the room's track list stays as it is. EndLegLocked and RemoveUser take care
// of the tracks.
void SignalServer::CloseLegLocked(const std::string& pc_id) {
  media_legs_.erase(pc_id);
  // The leg's threads never take lock_, so it can be stopped under it.
  forwarder_->CloseLeg(pc_id);
}

// Ends a leg together with the tracks published on it. An unknown id is ignored, so a leg that is
// already gone can be ended again without effect. `tell_user` is false where the client itself
// asked for the change.
void SignalServer::EndLegLocked(const std::string& pc_id, bool tell_user) {
  auto it = media_legs_.find(pc_id);
  if (it == media_legs_.end())
    return;
  // A copy, because CloseLegLocked erases the entry that `it` points to.
  const MediaLeg leg = it->second;
  CloseLegLocked(pc_id);
  if (leg.publishing) {
    std::vector<std::string> ids;
    for (const Track& track : room_tracks_[leg.room]) {
      if (track.pc_id == pc_id)
        ids.push_back(track.track_id);
    }
    // No connection is left out, so the publisher also gets "on-remove-tracks". Copies in other
    // rooms follow through DropRelayedCopiesLocked.
    RemoveUserTracksLocked(leg.room, leg.user_id, ids, nullptr);
  }
  if (!tell_user)
    return;
  Json::Value push(Json::objectValue);
  push["pcid"] = pc_id;
  PushToUserLocked(
      leg.room, leg.user_id,
      leg.publishing ? "on-pubpc-disconnected" : "on-subpc-disconnected", push);
}

// Reaches each signed-in session of the user in that room. It goes through Answer, so holds and
// delays set by a test apply to these pushes as well.
void SignalServer::PushToUserLocked(const std::string& room,
                                    const std::string& user_id,
                                    const std::string& command,
                                    const Json::Value& message) {
  for (Connection* connection : connections_) {
    if (connection->authed && connection->room == room &&
        connection->user_id == user_id) {
      Answer(connection, command, message);
    }
  }
}

// Ends the leg as if its media had been lost, and tells the user. False if the server runs without
// media or the id is not known.
bool SignalServer::DropPc(const std::string& pc_id) {
  std::lock_guard<std::mutex> lock(lock_);
  if (!forwarder_ || !media_legs_.count(pc_id))
    return false;
  EndLegLocked(pc_id, true);
  return true;
}

// Only asks the client: the leg stays as it is until a "pubpc-restart" or "subpc-restart" command
// comes back.
bool SignalServer::AskPcRestart(const std::string& pc_id) {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = media_legs_.find(pc_id);
  if (it == media_legs_.end())
    return false;
  Json::Value push(Json::objectValue);
  push["pcid"] = pc_id;
  PushToUserLocked(it->second.room, it->second.user_id,
                   it->second.publishing ? "on-pubpc-restart-notify"
                                         : "on-subpc-restart-notify",
                   push);
  return true;
}

// This and the two methods below only queue an event and never take lock_. CloseLegLocked stops a
// leg's threads while holding lock_, so a leg thread waiting for that lock here would leave both
// sides stuck.
void SignalServer::OnLegConnected(const std::string& leg_id) {
  MediaEvent event;
  event.kind = MediaEvent::Kind::kConnected;
  event.pc_id = leg_id;
  QueueMediaEvent(std::move(event));
}

void SignalServer::OnLegLost(const std::string& leg_id) {
  MediaEvent event;
  event.kind = MediaEvent::Kind::kLost;
  event.pc_id = leg_id;
  QueueMediaEvent(std::move(event));
}

void SignalServer::OnLayerSwitched(const std::string& leg_id,
                                   const std::string& track_id,
                                   const std::string& profile) {
  MediaEvent event;
  event.kind = MediaEvent::Kind::kLayerSwitched;
  event.pc_id = leg_id;
  event.track_id = track_id;
  event.profile = profile;
  QueueMediaEvent(std::move(event));
}

// The mutex is held just for the append, so the forwarder's threads hardly wait.
void SignalServer::QueueMediaEvent(MediaEvent event) {
  std::lock_guard<std::mutex> lock(media_events_mutex_);
  media_events_.push_back(std::move(event));
}

// Takes the whole list in one swap, so that the forwarder can queue more while these are handled,
// in the order they came. Events of a leg that has ended are skipped: after a loss, a layer switch
// of the same leg finds nothing in `media_legs_`.
void SignalServer::HandleMediaEventsLocked() {
  std::vector<MediaEvent> events;
  {
    std::lock_guard<std::mutex> lock(media_events_mutex_);
    events.swap(media_events_);
  }
  for (const MediaEvent& event : events) {
    auto it = media_legs_.find(event.pc_id);
    if (it == media_legs_.end())
      continue;
    // A copy, as EndLegLocked erases the entry below.
    const MediaLeg leg = it->second;
    Json::Value push(Json::objectValue);
    switch (event.kind) {
      case MediaEvent::Kind::kLost:
        // The client vanished from the media path: its leg and its tracks
        // go.
        EndLegLocked(event.pc_id, true);
        break;
      case MediaEvent::Kind::kConnected:
        push["pcid"] = event.pc_id;
        PushToUserLocked(
            leg.room, leg.user_id,
            leg.publishing ? "on-pubpc-connected" : "on-subpc-connected", push);
        break;
      case MediaEvent::Kind::kLayerSwitched:
        push["trackid"] = event.track_id;
        push["profile"] = event.profile;
        PushToUserLocked(leg.room, leg.user_id, "on-sub-profile-changed", push);
        break;
    }
  }
}

void SignalServer::HandleMute(Connection* connection,
                              const Json::Value& message) {
  Json::Value answer(Json::objectValue);
  answer["rpcid"] = Text(message, "rpcid");
  answer["code"] = 0;
  Answer(connection, "mute-tracks-res", answer);
  Json::Value tracks(Json::arrayValue);
  for (const Json::Value& entry : Array(message, "tracks")) {
    const std::string id = Text(entry, "trackid");
    // The state is kept on the track, so a user who joins later reads it in the track list of its
    // auth answer. Only tracks of the sender change.
    for (Track& track : room_tracks_[connection->room]) {
      if (track.track_id == id && track.user_id == connection->user_id)
        track.muted = Flag(entry, "muted");
    }
    Json::Value muted(Json::objectValue);
    muted["trackid"] = id;
    muted["muted"] = Flag(entry, "muted");
    tracks.append(muted);
  }
  Json::Value push(Json::objectValue);
  push["tracks"] = tracks;
  PushToRoom(connection, "mute-tracks", push);
  RelayMuteLocked(connection->room, connection->user_id, tracks);
}

void SignalServer::HandleMessage(Connection* connection,
                                 const Json::Value& message) {
  std::set<std::string> targets;
  // Targets that are not strings are entered as "" and not skipped. Otherwise a list such as [7]
  // would end up empty, and an empty list means the whole room.
  for (const Json::Value& target : Array(message, "target"))
    targets.insert(target.isString() ? target.asString() : std::string());
  Json::Value element(Json::objectValue);
  element["msgid"] = Text(message, "msgid");
  element["playerid"] = connection->user_id;
  element["text"] = Text(message, "text");
  element["msgts"] = static_cast<Json::Int64>(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch())
          .count());
  // Numbers the messages of a room, starting at 1. Messages to chosen users count too, so other
  // members can see gaps.
  element["msgsn"] = ++room_message_sn_[connection->room];
  Json::Value push(Json::objectValue);
  push["messages"].append(element);
  const std::string frame = "on-messages=" + Compact(push);
  for (Connection* other : connections_) {
    if (other == connection || !other->authed ||
        other->room != connection->room) {
      continue;
    }
    if (targets.empty() || targets.count(other->user_id))
      Send(other, frame);
  }
}

// Each control command is answered with success, but only "kickplayer" has an effect. The kicked
// user gets a "disconnect" frame and the server does not close the connection itself, so the user
// stays in the room until the client leaves.
void SignalServer::HandleControl(Connection* connection,
                                 const Json::Value& message) {
  const std::string player = Text(message, "playerid");
  Json::Value answer(Json::objectValue);
  answer["rpcid"] = Text(message, "rpcid");
  answer["command"] = Text(message, "command");
  answer["playerid"] = player;
  answer["code"] = 0;
  answer["error"] = "";
  Answer(connection, "control-res", answer);
  if (Text(message, "command") != "kickplayer")
    return;
  Json::Value kicked(Json::objectValue);
  kicked["code"] = 10010;
  kicked["error"] = "kicked out";
  kicked["kickedid"] = player;
  for (Connection* other : connections_) {
    if (other->room == connection->room && other->user_id == player)
      Send(other, "disconnect=" + Compact(kicked));
  }
}

// Takes the user out of the room, in the order relay, media legs, tracks, notice to the room. With
// `authed` cleared first, a second call does nothing and the membership checks below no longer
// count this connection.
void SignalServer::RemoveUser(Connection* connection) {
  if (!connection->authed)
    return;
  connection->authed = false;
  std::vector<std::string> ids;
  // Relay, legs and tracks belong to the user and not to one connection, so they stay while
  // another session of the same user is in the room.
  bool other_session = false;
  for (Connection* other : connections_) {
    if (other != connection && other->authed &&
        other->room == connection->room &&
        other->user_id == connection->user_id) {
      other_session = true;
    }
  }
  if (other_session)
    return;
  // Before the tracks go, because the copies in the destination rooms are found through the user's
  // source tracks.
  StopRelayLocked(connection->room, connection->user_id);
  // The user is gone: so are its media connections.
  std::vector<std::string> legs;
  // The ids are gathered first, as CloseLegLocked erases from the map walked here.
  for (const auto& entry : media_legs_) {
    if (entry.second.room == connection->room &&
        entry.second.user_id == connection->user_id) {
      legs.push_back(entry.first);
    }
  }
  for (const std::string& pc_id : legs)
    CloseLegLocked(pc_id);
  for (const Track& track : room_tracks_[connection->room]) {
    if (track.user_id == connection->user_id)
      ids.push_back(track.track_id);
  }
  RemoveTracks(connection, ids);
  Json::Value push(Json::objectValue);
  push["playerid"] = connection->user_id;
  PushToRoom(connection, "on-player-out", push);
}

void SignalServer::RemoveTracks(Connection* connection,
                                const std::vector<std::string>& track_ids) {
  RemoveUserTracksLocked(connection->room, connection->user_id, track_ids,
                         connection);
}

// Removes tracks that match both the id and the owner, tells the forwarder and the room, then has
// the copies removed. For A's track5, relayed from r1 to r2, the call for r1 leads to one for r2;
// there the entry is a relayed copy, so `originals` stays empty and the chain ends.
void SignalServer::RemoveUserTracksLocked(
    const std::string& room_name,
    const std::string& user_id,
    const std::vector<std::string>& track_ids,
    Connection* except) {
  if (track_ids.empty())
    return;
  std::vector<Track>& room = room_tracks_[room_name];
  Json::Value removed(Json::arrayValue);
  std::vector<std::string> originals;
  for (const std::string& id : track_ids) {
    for (auto it = room.begin(); it != room.end(); ++it) {
      if (it->track_id == id && it->user_id == user_id) {
        // A relayed copy leaves only this room; the source track goes
        // everywhere.
        const bool relayed = it->relayed;
        room.erase(it);
        if (!relayed)
          originals.push_back(id);
        if (forwarder_ && relayed)
          forwarder_->UnsubscribeRoom(id, room_name);
        else if (forwarder_)
          forwarder_->UnpublishTrack(id);
        Json::Value entry(Json::objectValue);
        entry["trackid"] = id;
        removed.append(entry);
        // The iterator is no longer valid after the erase, and an id occurs only once in a room.
        break;
      }
    }
  }
  // Ids that matched nothing cause no message.
  if (removed.empty())
    return;
  Json::Value push(Json::objectValue);
  push["tracks"] = removed;
  const std::string frame = "on-remove-tracks=" + Compact(push);
  for (Connection* other : connections_) {
    if (other != except && other->authed && other->room == room_name)
      Send(other, frame);
  }
  DropRelayedCopiesLocked(room_name, user_id, originals);
}

// Despite its name it carries events to single users as well as answers. A hold is checked first,
// then a delay, and a frame with neither is sent at once, so it can overtake a delayed one. The
// text is built now, so later changes of state do not alter a frame that waits.
void SignalServer::Answer(Connection* connection,
                          const std::string& command,
                          const Json::Value& message) {
  const std::string frame = command + "=" + Compact(message);
  if (held_commands_.count(command)) {
    held_.push_back({command, connection, frame});
    return;
  }
  auto delay = answer_delays_.find(command);
  if (delay == answer_delays_.end()) {
    Send(connection, frame);
    return;
  }
  // A negative delay means that the frame is never sent.
  if (delay->second < 0)
    return;
  pending_.push_back({NowMs() + delay->second, connection, frame});
}

// Only queues the frame. The spare bytes in front are where the library writes the WebSocket
// header, so each frame in `outgoing` must have them; Handle skips them when it writes.
void SignalServer::Send(Connection* connection, const std::string& frame) {
  connection->outgoing.push_back(std::string(LWS_PRE, '\0') + frame);
}

// Uses only the room of `from`, which need not be signed in any more: RemoveUser calls this after
// clearing `authed`. It goes around Answer, so holds and delays do not apply.
void SignalServer::PushToRoom(Connection* from,
                              const std::string& command,
                              const Json::Value& message) {
  const std::string frame = command + "=" + Compact(message);
  for (Connection* other : connections_) {
    if (other != from && other->authed && other->room == from->room)
      Send(other, frame);
  }
}

// Without a reader function the token is split at its first colon: "r1:bob" is bob in r1, "bob" is
// bob in "default", and "r1:a:b" is a:b in r1. "r1:" is refused for its empty user. The outputs
// may have been written even when the result is false.
bool SignalServer::ReadToken(const std::string& token,
                             std::string* room,
                             std::string* user) const {
  if (token.empty())
    return false;
  if (read_token_) {
    if (!read_token_(token, room, user))
      return false;
  } else {
    const size_t colon = token.find(':');
    *room = colon == std::string::npos ? "default" : token.substr(0, colon);
    *user = colon == std::string::npos ? token : token.substr(colon + 1);
  }
  return !user->empty();
}

// Start and update work alike: the message lists all the destinations wanted, and a running one
// that it leaves out is ended. One refused room does not fail the request; code stays 0 and the
// room's own state says so.
void SignalServer::HandleMediaRelay(Connection* connection,
                                    const std::string& command,
                                    const Json::Value& message) {
  Json::Value answer = ReplyTo(message);
  Json::Value status(Json::objectValue);
  const std::string room = connection->room;
  const std::string user = connection->user_id;
  if (command == "stop-media-relay") {
    // The states are read before StopRelayLocked erases the relay. Stopping without a relay gives
    // an empty status and success.
    if (const MediaRelay* relay = FindRelayLocked(room, user)) {
      for (const auto& destination : relay->destinations)
        status[destination.first]["state"] = kRelayIdle;
    }
    answer["status"] = status;
    Answer(connection, command + "-res", answer);
    StopRelayLocked(room, user);
    return;
  }
  // A user relays the room it is signed in to, nothing else.
  const Json::Value& destinations = Member(message, "destinationInfos");
  const std::string source = Text(Member(message, "sourceInfo"), "roomName");
  if (source != room || !destinations.isObject() || destinations.empty()) {
    answer["code"] = kBadRelayCode;
    answer["error"] = source != room ? "the source room is not the sender's"
                                     : "no destination room";
    answer["status"] = status;
    Answer(connection, command + "-res", answer);
    return;
  }
  // Creates the relay if the user has none in this room. It must be in `relays_` before the
  // destinations change, and it is erased again below if none is left.
  MediaRelay& relay = relays_[{room, user}];
  relay.source_room = room;
  relay.user_id = user;
  std::map<std::string, std::string> wanted;  // room → user there
  std::vector<std::string> refused;
  // A room cannot be relayed into itself. An empty user stands for a refusal from here on,
  // whatever the reason was.
  for (const std::string& destination : destinations.getMemberNames()) {
    std::string relayed_user =
        destination == room
            ? std::string()
            : ReadRelayDestination(destination, destinations[destination]);
    if (!relayed_user.empty() &&
        RelayUserTakenLocked(relay, destination, relayed_user)) {
      relayed_user.clear();
    }
    if (relayed_user.empty())
      refused.push_back(destination);
    else
      wanted[destination] = relayed_user;
    status[destination]["state"] =
        relayed_user.empty() ? kRelayFailed : kRelayRunning;
  }
  answer["status"] = status;
  Answer(connection, command + "-res", answer);

  // After the answer, so that the client's answer is queued ahead of the state pushes these
  // changes cause.
  ReplaceRelayDestinationsLocked(&relay, wanted, refused);
  if (relay.destinations.empty())
    relays_.erase({room, user});
}

// Goes through the old and the new rooms together. With b and c running, b and d wanted and c
// refused, b stays untouched, c ends, d starts and is reported as running, and c is reported as
// failed at the end.
void SignalServer::ReplaceRelayDestinationsLocked(
    MediaRelay* relay,
    const std::map<std::string, std::string>& wanted,
    const std::vector<std::string>& refused) {
  // A separate set of names, because SetRelayDestinationLocked changes relay->destinations during
  // the loop.
  std::set<std::string> rooms;
  for (const auto& destination : relay->destinations)
    rooms.insert(destination.first);
  for (const auto& destination : wanted)
    rooms.insert(destination.first);
  for (const std::string& destination : rooms) {
    const auto before = relay->destinations.find(destination);
    const std::string was =
        before == relay->destinations.end() ? std::string() : before->second;
    const auto after = wanted.find(destination);
    const std::string will =
        after == wanted.end() ? std::string() : after->second;
    if (was == will)
      continue;
    SetRelayDestinationLocked(relay, destination, will);
    // A refused room is left out here, so that it gets the failed state only and not an idle one
    // before it.
    if (!will.empty())
      PushRelayStateLocked(*relay, destination, kRelayRunning);
    else if (!std::count(refused.begin(), refused.end(), destination))
      PushRelayStateLocked(*relay, destination, kRelayIdle);
  }
  for (const std::string& destination : refused)
    PushRelayStateLocked(*relay, destination, kRelayFailed);
}

// Returns the user that the relay becomes in `room`, or an empty string if the destination is
// refused. The "roomName" inside the entry and the room in the token must both match the key under
// which the entry is listed.
std::string SignalServer::ReadRelayDestination(const std::string& room,
                                               const Json::Value& info) const {
  if (!info.isObject() || Text(info, "roomName") != room)
    return std::string();
  std::string token_room;
  std::string token_user;
  if (!ReadToken(Text(info, "token"), &token_room, &token_user) ||
      token_room != room) {
    return std::string();
  }
  // The token says who the relay is in that room; a player id that says
  // otherwise is refused rather than believed.
  const std::string player = Text(info, "playerId");
  if (!player.empty() && player != token_user)
    return std::string();
  return token_user;
}

bool SignalServer::RelayUserTakenLocked(const MediaRelay& relay,
                                        const std::string& room,
                                        const std::string& user_id) const {
  // Checked first, so that an update may repeat a destination that is already running under the
  // same user.
  const auto mine = relay.destinations.find(room);
  if (mine != relay.destinations.end() && mine->second == user_id)
    return false;
  // One id, one user: the room's members would take the copies for
  // tracks of their own or of the other.
  if (IsMemberLocked(room, user_id))
    return true;
  for (const auto& entry : relays_) {
    const auto other = entry.second.destinations.find(room);
    if (&entry.second != &relay && other != entry.second.destinations.end() &&
        other->second == user_id) {
      return true;
    }
  }
  return false;
}

// Ends what the relay has in this room, then starts it as `wanted`; an empty `wanted` only ends
// it. A change of user therefore shows in the room as one player leaving and another coming in.
void SignalServer::SetRelayDestinationLocked(MediaRelay* relay,
                                             const std::string& destination,
                                             const std::string& wanted) {
  std::vector<Track> sources;
  for (const Track& track : room_tracks_[relay->source_room]) {
    // Only the user's own tracks are relayed, not copies that came from elsewhere, so relays do
    // not form chains.
    if (track.user_id == relay->user_id && !track.relayed)
      sources.push_back(track);
  }
  const auto current = relay->destinations.find(destination);
  if (current != relay->destinations.end()) {
    const std::string relayed_user = current->second;
    relay->destinations.erase(current);
    std::vector<std::string> ids;
    for (const Track& track : sources)
      ids.push_back(track.track_id);
    RemoveUserTracksLocked(destination, relayed_user, ids, nullptr);
    // A real connection under this id keeps the player in the room, so its members are not told
    // that it left.
    if (!IsMemberLocked(destination, relayed_user)) {
      Json::Value push(Json::objectValue);
      push["playerid"] = relayed_user;
      PushToRoomLocked(destination, "on-player-out", push);
    }
  }
  if (wanted.empty())
    return;
  relay->destinations[destination] = wanted;
  if (!IsMemberLocked(destination, wanted)) {
    Json::Value push(Json::objectValue);
    push["playerid"] = wanted;
    push["playerdata"] = "";
    PushToRoomLocked(destination, "on-player-in", push);
  }
  // Goes over all destinations of the relay, but rooms that already hold the copies skip them. The
  // relay is looked up by room and user there, so it has to be in `relays_`.
  RelayNewTracksLocked(relay->source_room, relay->user_id, sources);
}

// Does nothing unless the user has a relay, so the publish handlers can call it each time. Every
// destination room gets one push with the tracks that are new to it.
void SignalServer::RelayNewTracksLocked(const std::string& room,
                                        const std::string& user_id,
                                        const std::vector<Track>& tracks) {
  MediaRelay* relay = FindRelayLocked(room, user_id);
  if (!relay || tracks.empty())
    return;
  for (const auto& destination : relay->destinations) {
    std::vector<Track>& destination_tracks = room_tracks_[destination.first];
    Json::Value added(Json::arrayValue);
    for (const Track& track : tracks) {
      bool present = false;
      for (const Track& other : destination_tracks)
        present |= other.track_id == track.track_id;
      if (present)
        continue;
      // The copy keeps its track id, by which muting and removal find it again, and takes the
      // relay's user in that room. It belongs to no media connection there, so `pc_id` is cleared.
      Track copy = track;
      copy.user_id = destination.second;
      copy.pc_id.clear();
      copy.relayed = true;
      destination_tracks.push_back(copy);
      added.append(TrackEntry(copy));
    }
    if (added.empty())
      continue;
    Json::Value push(Json::objectValue);
    push["tracks"] = added;
    PushToRoomLocked(destination.first, "on-add-tracks", push);
  }
}

// Follows the removal of source tracks. For a user without a relay, or a call without ids, there
// is nothing to do.
void SignalServer::DropRelayedCopiesLocked(
    const std::string& room,
    const std::string& user_id,
    const std::vector<std::string>& track_ids) {
  const MediaRelay* relay = FindRelayLocked(room, user_id);
  if (!relay || track_ids.empty())
    return;
  // A copy, so that the loop does not walk the relay while the removal
  // works on the rooms.
  const std::map<std::string, std::string> destinations = relay->destinations;
  for (const auto& destination : destinations) {
    RemoveUserTracksLocked(destination.first, destination.second, track_ids,
                           nullptr);
  }
}

// Sets the muted flag on the copies too, so later joiners of the destination rooms read it. A room
// is told only about tracks of which it holds a copy.
void SignalServer::RelayMuteLocked(const std::string& room,
                                   const std::string& user_id,
                                   const Json::Value& tracks) {
  const MediaRelay* relay = FindRelayLocked(room, user_id);
  if (!relay || tracks.empty())
    return;
  for (const auto& destination : relay->destinations) {
    Json::Value relayed(Json::arrayValue);
    for (Track& copy : room_tracks_[destination.first]) {
      if (!copy.relayed || copy.user_id != destination.second)
        continue;
      for (const Json::Value& entry : tracks) {
        if (Text(entry, "trackid") != copy.track_id)
          continue;
        copy.muted = Flag(entry, "muted");
        relayed.append(entry);
      }
    }
    if (relayed.empty())
      continue;
    Json::Value push(Json::objectValue);
    push["tracks"] = relayed;
    PushToRoomLocked(destination.first, "mute-tracks", push);
  }
}

// Ends the destinations one by one, telling each destination room and the relaying user, and then
// forgets the relay.
void SignalServer::StopRelayLocked(const std::string& room,
                                   const std::string& user_id) {
  MediaRelay* relay = FindRelayLocked(room, user_id);
  if (!relay)
    return;
  while (!relay->destinations.empty()) {
    // A copy of the name: the map entry it comes from is erased by the next call, while the name
    // is still needed for the state push.
    const std::string destination = relay->destinations.begin()->first;
    SetRelayDestinationLocked(relay, destination, std::string());
    PushRelayStateLocked(*relay, destination, kRelayIdle);
  }
  relays_.erase({room, user_id});
}

// Null if the user has no relay in this room. The pointer is to the stored entry and must not be
// used after that is erased from `relays_`.
SignalServer::MediaRelay* SignalServer::FindRelayLocked(
    const std::string& room,
    const std::string& user_id) {
  auto it = relays_.find({room, user_id});
  return it == relays_.end() ? nullptr : &it->second;
}

// Counts signed-in connections only; a user who is there just through a relay is not a member.
bool SignalServer::IsMemberLocked(const std::string& room,
                                  const std::string& user_id) const {
  for (const Connection* connection : connections_) {
    if (connection->authed && connection->room == room &&
        connection->user_id == user_id) {
      return true;
    }
  }
  return false;
}

// Tells the relaying user in the source room, not the members of the destination.
void SignalServer::PushRelayStateLocked(const MediaRelay& relay,
                                        const std::string& destination,
                                        int state) {
  Json::Value push(Json::objectValue);
  push["roomid"] = destination;
  push["state"] = state;
  PushToUserLocked(relay.source_room, relay.user_id, "on-media-relay-state",
                   push);
}

// For rooms where no connection of the acting user exists, as with relays: nobody is left out.
// Like PushToRoom it sends without holds or delays.
void SignalServer::PushToRoomLocked(const std::string& room,
                                    const std::string& command,
                                    const Json::Value& message) {
  const std::string frame = command + "=" + Compact(message);
  for (Connection* connection : connections_) {
    if (connection->authed && connection->room == room)
      Send(connection, frame);
  }
}

Json::Value SignalServer::TrackEntry(const Track& track) const {
  Json::Value entry = TrackJson(track.track_id, track.user_id, track.kind,
                                track.tag, track.master, track.muted);
  // A simulcast track offers a profile per layer.
  static const char* const kProfiles[] = {"low", "medium", "high"};
  // The layer count comes from the forwarder, so without media no profiles are listed. One layer
  // gives none either, two give "low" and "medium", and anything above three is cut to the three
  // names.
  const int layers = forwarder_ ? forwarder_->LayerCount(track.track_id) : 0;
  if (layers > 1) {
    for (int i = 0; i < layers && i < 3; ++i)
      entry["profiles"].append(kProfiles[i]);
  }
  return entry;
}

// Only builds the track and gives it an id. The caller puts it in the room, which PublishFromOffer
// does only once the forwarder has accepted it.
SignalServer::Track SignalServer::NewTrack(Connection* connection,
                                           const Json::Value& entry,
                                           const std::string& pc_id) {
  Track track;
  track.track_id = NewId("track");
  track.user_id = connection->user_id;
  track.kind = Text(entry, "kind");
  track.tag = Text(entry, "tag");
  track.master = Flag(entry, "master");
  track.pc_id = pc_id;
  return track;
}

// One counter serves all prefixes, so "pubpc7" may be followed by "track8". Callers hold lock_,
// which keeps the numbers unique.
std::string SignalServer::NewId(const char* prefix) {
  return std::string(prefix) + std::to_string(next_id_++);
}

}  // namespace localroom
}  // namespace zelvo
