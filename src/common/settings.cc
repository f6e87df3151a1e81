/*
 * Builds the settings from environment variables with built-in fallbacks. Get() keeps one
 * process-wide copy, while FromEnvironment() reads afresh on each call.
 */
#include "src/common/settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zelvo {
namespace {

constexpr char kLocalRoomServer[] = "127.0.0.1:8443";
// The demo application id that the local room server knows.
constexpr char kDefaultAppId[] = "zvdemoapp";
// The user id whose room tokens the application server issues on its
// administrator path.
constexpr char kDefaultAdminUserId[] = "zvadmin";

// A variable that is set but empty counts as unset.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

}  // namespace

std::string FirstNameserver(const char* resolv_conf) {
  std::ifstream file(resolv_conf);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string keyword, address;
    // A "nameserver" line without an address fails the extraction and the search goes on; a file
    // that cannot be opened yields no lines and so an empty result.
    if (fields >> keyword >> address && keyword == "nameserver")
      return address;
  }
  return std::string();
}

Settings Settings::FromEnvironment(const char* resolv_conf) {
  Settings settings;
  settings.room_service = EnvOr("ZVRTC_ROOM_SERVICE", kLocalRoomServer);
  settings.qos_endpoint = EnvOr("ZVRTC_QOS_ENDPOINT", kLocalRoomServer);
  // The fallback is an argument, so the file is read even when the variable is set.
  settings.dns_server = EnvOr("ZVRTC_DNS_SERVER", FirstNameserver(resolv_conf));
  settings.ca_file = EnvOr("ZVRTC_CA_FILE", "");
  settings.app_id = EnvOr("ZVRTC_APP_ID", kDefaultAppId);
  settings.admin_user_id = EnvOr("ZVRTC_ADMIN_USER_ID", kDefaultAdminUserId);
  return settings;
}

const Settings& Settings::Get() {
  // Initialised once, also under concurrent first calls; later changes to the environment do not
  // show here.
  static const Settings settings = FromEnvironment();
  return settings;
}

}  // namespace zelvo
