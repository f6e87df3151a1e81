/*
 * Runs a RoomService behind a loopback HTTPS server and reaches it through RoomServiceClient, so
 * that tokens, auth answers and injected faults are checked over real requests. A test gets a room
 * token from the service, directly or over HTTP, and Authorize parses it, requests the matching
 * auth path and turns the reply into an AuthAnswer. Access tokens that come back are verified by
 * the same service object that issued them.
 */
#include "tools/localroom/room_service/room_service.h"

#include <string>

#include "gtest/gtest.h"
#include "src/room/auth_answer.h"
#include "src/room/room_service_client.h"
#include "src/room/room_token.h"
#include "tests/unit/room/https_test_server.h"

namespace zelvo {
namespace {

using localroom::RoomService;

class RoomServiceTest : public ::testing::Test {
 protected:
  RoomServiceTest() : service_(MakeConfig()) {
    // The routes go in before the server starts, so no request can meet a server without them.
    service_.Register(&https_.server());
    https_.Start();
  }

  static RoomService::Config MakeConfig() {
    RoomService::Config config;
    config.signaling_url = "wss://127.0.0.1:7443";
    return config;
  }

  AuthAnswer Authorize(const std::string& token) {
    RoomToken parsed;
    std::string error;
    // EXPECT rather than ASSERT: the ASSERT macros return without a value, which this function
    // cannot do.
    EXPECT_TRUE(RoomToken::Parse(token, "t", &parsed, &error));
    const RoomServiceClient::Answer answer =
        client_.Get(RoomServiceClient::AuthPath(parsed.app_id, parsed.room_name,
                                                parsed.user_id, token));
    // A request without any HTTP answer becomes code -1, so a dead connection is not mistaken for
    // success, which is 0.
    if (!answer.answered) {
      AuthAnswer none;
      none.code = -1;
      return none;
    }
    return AuthAnswer::Read(answer.status, answer.body, "t");
  }

  test::HttpsTestServer https_;
  RoomService service_;
  // Must be declared after https_, which it reads. It is initialized before the constructor body
  // calls Start(), so host() and ca_file() have to work on a server that is not started yet.
  RoomServiceClient client_{https_.host(), https_.ca_file()};
};

TEST_F(RoomServiceTest, AuthAnswersAnAccessTokenForTheLocalSignalling) {
  const std::string token = service_.MakeRoomToken("app", "room 1", "alice");
  const AuthAnswer answer = Authorize(token);
  ASSERT_EQ(0, answer.code) << answer.message;
  ASSERT_EQ(1u, answer.servers.size());
  EXPECT_EQ(0, answer.servers[0].type);
  EXPECT_EQ("wss://127.0.0.1:7443", answer.servers[0].url);
  EXPECT_EQ(std::vector<std::string>{"127.0.0.1"}, answer.servers[0].ips);

  RoomService::AccessClaims claims;
  ASSERT_TRUE(service_.VerifyAccessToken(answer.access_token, &claims));
  EXPECT_EQ("room 1", claims.room_name);
  EXPECT_EQ("alice", claims.user_id);
  EXPECT_FALSE(service_.VerifyAccessToken(answer.access_token + "x", nullptr));

  // A token of another room, or a forged one, is refused.
  std::string forged = token;
  // Picks a letter that differs from the present one, so the token is changed whatever it began
  // with.
  forged[0] = forged[0] == 'A' ? 'B' : 'A';
  for (const std::string& bad :
       {forged, service_.MakeRoomToken("app", "other", "alice")}) {
    const RoomServiceClient::Answer reply =
        client_.Get(RoomServiceClient::AuthPath("app", "room 1", "alice", bad));
    EXPECT_EQ(403, reply.status);
  }
}

TEST_F(RoomServiceTest, FaultsReachTheClientAsTheirAnswerClasses) {
  const std::string token = service_.MakeRoomToken("app", "r", "u");
  struct Case {
    RoomService::Fault fault;
    int code;
    std::string message;
  } cases[] = {
      {RoomService::Fault::kHttpError, 429, "refused by test"},
      {RoomService::Fault::kNotJson, 21005, "Parse json string failed."},
      {RoomService::Fault::kNoAccessToken, 21005, "parse accessToken failed"},
      {RoomService::Fault::kBrokenJwt, 21005, "Jwt Token format error"},
      {RoomService::Fault::kNoRoomServers, 21005,
       "No signalling server in access token"},
  };
  for (const Case& c : cases) {
    RoomService::FaultPlan plan;
    plan.fault = c.fault;
    // Set for every case, but it shows only in the kHttpError answer; the other four faults are
    // expected as 21005.
    plan.status = 429;
    plan.count = 1;
    service_.SetFault(plan);
    const AuthAnswer answer = Authorize(token);
    EXPECT_EQ(c.code, answer.code) << static_cast<int>(c.fault);
    EXPECT_EQ(c.message, answer.message);
    // The fault was for one request only.
    EXPECT_EQ(0, Authorize(token).code);
  }
}

TEST_F(RoomServiceTest, IssuesRoomTokensThatItAccepts) {
  for (const char* prefix : {"/v1/rtc/token", "/v1/rtc/token/admin"}) {
    const RoomServiceClient::Answer answer =
        client_.Get(std::string(prefix) + "/app/app/room/" +
                    RoomServiceClient::PercentEncode("room/1?") + "/user/zoe");
    ASSERT_EQ(200, answer.status) << prefix;
    RoomToken token;
    std::string error;
    ASSERT_TRUE(RoomToken::Parse(answer.body, "t", &token, &error));
    // The name went out percent-encoded to stay inside one path segment, and the token must hold
    // it decoded.
    EXPECT_EQ("room/1?", token.room_name);
    EXPECT_EQ(0, Authorize(answer.body).code);
  }
}

TEST_F(RoomServiceTest, RelayToken) {
  const std::string token = service_.MakeRoomToken("app", "relay", "u");
  const std::string relay = client_.GetRelayToken("app", "relay", "u", token);
  EXPECT_TRUE(service_.VerifyAccessToken(relay, nullptr));
  // The token was made for user "u", so asking for "other" gives an empty string.
  EXPECT_EQ("", client_.GetRelayToken("app", "relay", "other", token));
}

}  // namespace
}  // namespace zelvo
