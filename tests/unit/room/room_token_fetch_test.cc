// GetRoomToken_s against loopback HTTPS servers: one that records the paths
// it is asked for, and the local room service that issues real tokens.
#include <stdlib.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/room/room_token.h"
#include "tests/unit/room/https_test_server.h"
#include "tools/localroom/room_service/room_service.h"
#include "zvrtc/zv_rtc.h"

namespace zelvo {
namespace {

// One server for the program: the library reads its CA setting once.
class TokenServerEnvironment : public ::testing::Environment {
 public:
  static TokenServerEnvironment* instance;
  void SetUp() override {
    https = std::make_unique<test::HttpsTestServer>();
    localroom::RoomService::Config config;
    service = std::make_unique<localroom::RoomService>(config);
    // Records every path; the room "missing" is not found.
    https->server().set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
          std::lock_guard<std::mutex> lock(mutex);
          paths.push_back(request.target);
          if (request.target.find("/room/missing/") == std::string::npos)
            return httplib::Server::HandlerResponse::Unhandled;
          response.status = 404;
          return httplib::Server::HandlerResponse::Handled;
        });
    service->Register(&https->server());
    https->Start();
    setenv("ZVRTC_CA_FILE", https->ca_file().c_str(), 1);
    setenv("ZVRTC_QOS_ENDPOINT", "127.0.0.1:9", 1);
  }
  void TearDown() override {
    https.reset();
    service.reset();
  }
  std::string LastPath() {
    std::lock_guard<std::mutex> lock(mutex);
    return paths.empty() ? std::string() : paths.back();
  }
  size_t PathCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return paths.size();
  }

  std::unique_ptr<test::HttpsTestServer> https;
  std::unique_ptr<localroom::RoomService> service;
  std::mutex mutex;
  std::vector<std::string> paths;
};
TokenServerEnvironment* TokenServerEnvironment::instance =
    static_cast<TokenServerEnvironment*>(
        ::testing::AddGlobalTestEnvironment(new TokenServerEnvironment()));

std::string Host() {
  return TokenServerEnvironment::instance->https->host();
}

TEST(RoomTokenFetchTest, IssuedTokenIsReadable) {
  std::string token;
  ASSERT_EQ(0, GetRoomToken_s("app1", "room 1", "alice", Host(), 3, &token));
  RoomToken read;
  std::string message;
  ASSERT_TRUE(RoomToken::Parse(token, "test", &read, &message)) << token;
  EXPECT_EQ("app1", read.app_id);
  EXPECT_EQ("room 1", read.room_name);
  EXPECT_EQ("alice", read.user_id);
}

// The path each request goes to: the default application id, the
// administrator path for the administrator's own id only, and values
// encoded inside their segments.
TEST(RoomTokenFetchTest, PathsAsSent) {
  struct Case {
    std::string app, room, user, path;
  } cases[] = {
      {"", "r", "u", "/v1/rtc/token/app/zvdemoapp/room/r/user/u"},
      {"a", "r", "zvadmin", "/v1/rtc/token/zvadmin/app/a/room/r/user/zvadmin"},
      {"a", "r", "zvad", "/v1/rtc/token/app/a/room/r/user/zvad"},
      {"a", "r", "zvadmin2", "/v1/rtc/token/app/a/room/r/user/zvadmin2"},
      {"a", "x/y?z&w", "u", "/v1/rtc/token/app/a/room/x%2Fy%3Fz%26w/user/u"},
  };
  for (const Case& c : cases) {
    std::string token;
    EXPECT_EQ(0, GetRoomToken_s(c.app, c.room, c.user, Host(), 3, &token))
        << c.path;
    EXPECT_EQ(c.path, TokenServerEnvironment::instance->LastPath());
    EXPECT_FALSE(token.empty());
  }
}

// Refusals leave the token as it was; some never reach the network.
TEST(RoomTokenFetchTest, RefusalsAndFailures) {
  const size_t before = TokenServerEnvironment::instance->PathCount();
  std::string token = "unchanged";
  EXPECT_EQ(-1, GetRoomToken_s("a", "", "u", Host(), 3, &token));
  EXPECT_EQ(-1, GetRoomToken_s("a", "r", "", Host(), 3, &token));
  EXPECT_EQ(-1, GetRoomToken_s("a", "r", "u", Host(), 3, nullptr));
  EXPECT_EQ(
      -1, GetRoomToken_s("a", std::string(2000, 'r'), "u", Host(), 3, &token));
  EXPECT_EQ(before, TokenServerEnvironment::instance->PathCount());

  // A slash in a value stays inside its segment.
  std::string traversal;
  EXPECT_EQ(0, GetRoomToken_s("a", "r", "../../x", Host(), 3, &traversal));
  EXPECT_EQ("/v1/rtc/token/app/a/room/r/user/..%2F..%2Fx",
            TokenServerEnvironment::instance->LastPath());
  // Any status but 200.
  EXPECT_EQ(-1, GetRoomToken_s("a", "missing", "u", Host(), 3, &token));
  // Nobody listens on port 1.
  EXPECT_EQ(-3, GetRoomToken_s("a", "r", "u", "127.0.0.1:1", 1, &token));
  EXPECT_EQ("unchanged", token);
}

}  // namespace
}  // namespace zelvo
