#ifndef TOOLS_LOCALROOM_ROOM_SERVICE_ROOM_SERVICE_H_
#define TOOLS_LOCALROOM_ROOM_SERVICE_ROOM_SERVICE_H_

#include <mutex>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace zelvo {
namespace localroom {

// The room service of the local room server: it issues room tokens as an
// application server would, checks them, answers the auth request with an
// access token (a JWT whose payload points at the local signalling server)
// and the relay-token request. Tests can make it
// misbehave for a number of requests. Thread-safe.
class RoomService {
 public:
  struct Config {
    // The signalling server's URL, "wss://127.0.0.1:<port>".
    std::string signaling_url;
    // Addresses of the signalling server, listed in the answer's
    // "roomServerIps" and in each "roomServers" entry.
    std::vector<std::string> room_server_ips = {"127.0.0.1"};
    // Whether the access token lists "roomServers"; without them the client
    // builds one node from "signalingurl2" and "roomServerIps".
    bool list_room_servers = true;
    // Key of the room-token and access-token signatures.
    std::string secret = "localroom-secret";
    // Lifetime of an access token.
    int access_token_seconds = 3600;
  };

  enum class Fault {
    kNone,
    kHttpError,      // `status` with {"error": `error`}
    kNotJson,        // status 200, a body that is not JSON
    kNoAccessToken,  // status 200, JSON without "accessToken"
    kBrokenJwt,      // an access token whose payload is not JSON
    kNoRoomServers,  // an access token with an empty "roomServers" array
    kNoAnswer,       // no answer within the client's time-out
  };
  struct FaultPlan {
    Fault fault = Fault::kNone;
    int status = 403;
    std::string error = "refused by test";
    // How many auth requests misbehave; -1 for all of them.
    int count = -1;
    // How long a kNoAnswer request is held before the connection closes.
    int hold_ms = 3500;
  };

  // The claims of an access token this service issued.
  struct AccessClaims {
    std::string app_id;
    std::string room_name;
    std::string user_id;
  };

  struct Reply {
    int status = 200;
    std::string body;
    int hold_ms = 0;  // hold the request this long first
  };

  explicit RoomService(const Config& config);

  // Adds the room-token, auth and relay-token paths to `server` (HTTP or
  // HTTPS).
  void Register(httplib::Server* server);

  void SetFault(const FaultPlan& plan);
  int auth_requests() const;

  // "<signature>:<Base64 of {"appId","roomName","userId"}>".
  std::string MakeRoomToken(const std::string& app_id,
                            const std::string& room_name,
                            const std::string& user_id) const;
  // True for an unexpired access token of this service.
  bool VerifyAccessToken(const std::string& token, AccessClaims* claims) const;

  Reply Auth(const std::string& app_id,
             const std::string& room_name,
             const std::string& user_id,
             const std::string& room_token);
  Reply RelayToken(const std::string& app_id,
                   const std::string& room_name,
                   const std::string& user_id,
                   const std::string& room_token);

 private:
  bool CheckRoomToken(const std::string& app_id,
                      const std::string& room_name,
                      const std::string& user_id,
                      const std::string& room_token) const;
  std::string IssueAccessToken(const std::string& app_id,
                               const std::string& room_name,
                               const std::string& user_id,
                               bool broken_payload,
                               bool no_servers) const;
  // The fault for this request, counting it down.
  FaultPlan TakeFault();

  const Config config_;
  mutable std::mutex mutex_;
  FaultPlan plan_;
  int auth_requests_ = 0;
};

}  // namespace localroom
}  // namespace zelvo

#endif  // TOOLS_LOCALROOM_ROOM_SERVICE_ROOM_SERVICE_H_
