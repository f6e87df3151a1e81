// GetRoomToken_s: a room token from the application server over HTTPS.
#include <string>

#include "src/common/settings.h"
#include "src/room/room_service_client.h"
#include "zvrtc/zv_rtc.h"

namespace zelvo {
namespace {

constexpr int kNoAnswer = -3;
constexpr int kRefused = -1;

// "/v1/rtc/token[/<admin>]/app/<app>/room/<room>/user/<user>", each value
// percent-encoded; empty when the path would be longer than a request may be.
std::string TokenPath(const std::string& app_id,
                      const std::string& room_name,
                      const std::string& user_id) {
  const Settings& settings = Settings::Get();
  std::string path = "/v1/rtc/token";
  // Only the administrator's own id takes the administrator path.
  if (!settings.admin_user_id.empty() && user_id == settings.admin_user_id)
    path += "/" + RoomServiceClient::PercentEncode(settings.admin_user_id);
  path += "/app/" + RoomServiceClient::PercentEncode(app_id) + "/room/" +
          RoomServiceClient::PercentEncode(room_name) + "/user/" +
          RoomServiceClient::PercentEncode(user_id);
  if (path.size() > RoomServiceClient::kMaxPathLength)
    return std::string();
  return path;
}

}  // namespace

extern "C" int GetRoomToken_s(const std::string& app_id,
                              const std::string& room_name,
                              const std::string& user_id,
                              const std::string& host,
                              int timeout_s,
                              std::string* token) {
  if (room_name.empty() || user_id.empty() || !token || host.empty())
    return kRefused;
  const std::string path = TokenPath(
      app_id.empty() ? Settings::Get().app_id : app_id, room_name, user_id);
  if (path.empty())
    return kRefused;
  const RoomServiceClient::Answer answer =
      RoomServiceClient(host, Settings::Get().ca_file)
          .Get(path, timeout_s > 0 ? timeout_s : 1);
  if (!answer.answered)
    return kNoAnswer;
  if (answer.status != 200)
    return kRefused;
  *token = answer.body;
  return 0;
}

}  // namespace zelvo
