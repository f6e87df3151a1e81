#ifndef SRC_COMMON_SETTINGS_H_
#define SRC_COMMON_SETTINGS_H_

#include <string>

namespace zelvo {

// Addresses and identities the deployment chooses, read once from the
// environment at first use.
struct Settings {
  std::string room_service;  // ZVRTC_ROOM_SERVICE, host[:port]
  std::string qos_endpoint;  // ZVRTC_QOS_ENDPOINT, host[:port]
  std::string dns_server;    // ZVRTC_DNS_SERVER, ip[:port]
  std::string ca_file;       // ZVRTC_CA_FILE, extra trusted CA (PEM)
  std::string app_id;        // ZVRTC_APP_ID, default application id
  std::string admin_user_id;  // ZVRTC_ADMIN_USER_ID, application server admin

  static const Settings& Get();
  // Reads the settings from the environment now; `resolv_conf` supplies the
  // default resolver.
  static Settings FromEnvironment(const char* resolv_conf = "/etc/resolv.conf");
};

// The first "nameserver" address of a resolv.conf file, or empty.
std::string FirstNameserver(const char* resolv_conf);

}  // namespace zelvo

#endif  // SRC_COMMON_SETTINGS_H_
