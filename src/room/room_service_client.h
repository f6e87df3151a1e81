#ifndef SRC_ROOM_ROOM_SERVICE_CLIENT_H_
#define SRC_ROOM_ROOM_SERVICE_CLIENT_H_

#include <string>

namespace zelvo {

// HTTPS requests to the room service: the auth request that turns a room
// token into an access token, and the relay-token request. TLS always
// verifies the certificate chain (system roots plus an optional extra CA
// file) and the host name. Blocking; safe to use from one thread at a time.
class RoomServiceClient {
 public:
  struct Answer {
    bool answered = false;  // false: connection, TLS or time-out failure
    int status = 0;
    std::string body;
    // Without an answer: why, for the log ("Connection", "ConnectionTimeout",
    // "SSLServerVerification: certificate has expired", ...).
    std::string failure;
    // The server's certificate failed chain or host-name verification:
    // asking again cannot succeed.
    bool untrusted = false;
  };

  // Requests whose composed path is longer than this are refused.
  static constexpr size_t kMaxPathLength = 1023;

  // `host` is "host[:port]" (port 443 when absent; "[v6]:port" for IPv6).
  RoomServiceClient(const std::string& host, const std::string& ca_file);
  // Host and CA file from the settings.
  RoomServiceClient();

  // The paths of the two requests, each value percent-encoded; empty when
  // the composed path would be too long.
  static std::string AuthPath(const std::string& app_id,
                              const std::string& room_name,
                              const std::string& user_id,
                              const std::string& room_token);
  static std::string RelayTokenPath(const std::string& app_id,
                                    const std::string& room_name,
                                    const std::string& user_id,
                                    const std::string& room_token);
  // Every byte other than A-Z, a-z, 0-9 and "-._~" as "%XX".
  static std::string PercentEncode(const std::string& value);

  // One GET of `path`, with 3 s read and write time-outs and a connection
  // time-out of `connect_timeout_s`.
  Answer Get(const std::string& path, int connect_timeout_s = 3) const;

  // The relay token of one relay room, or empty on any failure (one attempt).
  std::string GetRelayToken(const std::string& app_id,
                            const std::string& room_name,
                            const std::string& user_id,
                            const std::string& room_token) const;

  const std::string& host() const { return host_; }
  // The host as configured, with its port when one is given.
  const std::string& host_port() const { return host_port_; }
  const std::string& ca_file() const { return ca_file_; }

 private:
  std::string host_;
  int port_ = 443;
  std::string host_port_;
  std::string ca_file_;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ROOM_SERVICE_CLIENT_H_
