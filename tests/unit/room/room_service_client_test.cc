/*
 * Checks how RoomServiceClient builds paths, verifies TLS and extracts relay tokens, mostly
 * through real HTTPS requests to a test server in the same process. A test registers a handler on
 * the server, calls Start(), then builds a client from the server's host and CA file. Handlers
 * capture the test's locals by reference, so the test can see what arrived or choose the next
 * reply. The length test needs no server, because the path builders are static.
 */
#include "src/room/room_service_client.h"

#include <string>

#include "gtest/gtest.h"
#include "tests/unit/room/https_test_server.h"

namespace zelvo {
namespace {

using test::HttpsTestServer;

TEST(RoomServiceClientTest, PathValuesArriveIntact) {
  HttpsTestServer service;
  std::string app, room, user, token;
  service.server().Get(
      R"(/v3/apps/([^/]+)/rooms/([^/]+)/auth)",
      [&](const httplib::Request& request, httplib::Response& response) {
        app = request.matches[1];
        room = request.matches[2];
        user = request.get_param_value("user");
        token = request.get_param_value("token");
        response.set_content(R"({"ok":1})", "application/json");
      });
  service.Start();

  // Each value holds characters that change meaning if sent raw: in the query "+" can decode to a
  // space and "&" starts a new parameter, while in the path "?" and "#" would end the room name.
  const std::string kToken = "v1:ab+c/d==:e f&g=h;i'j,k";
  const std::string kRoom = "room \xc3\xa4?#%";
  RoomServiceClient client(service.host(), service.ca_file());
  const std::string path =
      RoomServiceClient::AuthPath("app-1", kRoom, "user&1", kToken);
  // Only the start of the path is compared; the token's encoding is checked by the round trip
  // below, so its exact escapes are not fixed here.
  EXPECT_EQ(0u, path.find("/v3/apps/app-1/rooms/room%20%C3%A4%3F%23%25/auth"
                          "?user=user%261&token="));
  const RoomServiceClient::Answer answer = client.Get(path);
  ASSERT_TRUE(answer.answered);
  EXPECT_EQ(200, answer.status);
  EXPECT_EQ(R"({"ok":1})", answer.body);
  EXPECT_EQ("app-1", app);
  EXPECT_EQ(kRoom, room);
  EXPECT_EQ("user&1", user);
  EXPECT_EQ(kToken, token);
}

TEST(RoomServiceClientTest, TooLongRequestsAreRefusedNotCut) {
  // The fixed text takes 34 characters and the three one-letter values 3, so 986 x's give a path
  // of exactly 1023. None of these letters needs escaping, so one more character makes 1024 and
  // the result must be empty.
  const std::string fits(1023 -
                             std::string("/v3/apps//rooms//auth?user="
                                         "&token=")
                                 .size() -
                             3,
                         'x');
  EXPECT_FALSE(RoomServiceClient::AuthPath("a", "r", "u", fits).empty());
  EXPECT_TRUE(RoomServiceClient::AuthPath("a", "r", "u", fits + "y").empty());
  EXPECT_TRUE(
      RoomServiceClient::RelayTokenPath("a", "r", "u", std::string(1100, 'x'))
          .empty());
}

TEST(RoomServiceClientTest, TlsIsVerified) {
  // A certificate for another name than the one connected to.
  HttpsTestServer wrong_name({"localhost"});
  wrong_name.server().Get(
      "/x", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("x", "text/plain");
      });
  wrong_name.Start();
  EXPECT_FALSE(RoomServiceClient(wrong_name.host(), wrong_name.ca_file())
                   .Get("/x")
                   .answered);
  // Same server and CA, reached by the name in its certificate: this shows that the refusal above
  // came from the name alone.
  EXPECT_TRUE(
      RoomServiceClient("localhost:" + std::to_string(wrong_name.port()),
                        wrong_name.ca_file())
          .Get("/x")
          .answered);

  // A CA nobody trusts.
  HttpsTestServer untrusted;
  untrusted.server().Get(
      "/x", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("x", "text/plain");
      });
  untrusted.Start();
  EXPECT_FALSE(RoomServiceClient(untrusted.host(), "").Get("/x").answered);
  EXPECT_FALSE(RoomServiceClient(untrusted.host(), wrong_name.ca_file())
                   .Get("/x")
                   .answered);

  // Why there was no answer, and whether asking again could help.
  struct Case {
    std::string host;
    std::string ca_file;
    // Set when the certificate was rejected, and clear when no connection was made, as with port 1
    // in the last case.
    bool untrusted;
    std::string failure;
  } cases[] = {
      {wrong_name.host(), wrong_name.ca_file(), true,
       "SSLServerVerification: host name mismatch"},
      {untrusted.host(), "", true,
       "SSLServerVerification: unable to get local issuer certificate"},
      {"127.0.0.1:1", "", false, "Connection"},
  };
  for (const Case& c : cases) {
    const RoomServiceClient::Answer answer =
        RoomServiceClient(c.host, c.ca_file).Get("/x");
    EXPECT_FALSE(answer.answered) << c.failure;
    EXPECT_EQ(c.untrusted, answer.untrusted) << c.failure;
    // An exact match, so a change in the TLS library's wording breaks this too.
    EXPECT_EQ(c.failure, answer.failure);
  }
}

TEST(RoomServiceClientTest, RelayToken) {
  HttpsTestServer service;
  std::string body;
  int status = 200;
  std::string seen_room;
  // Route matching is case-sensitive, so the capitals in "/V3/Apps" are part of what is tested.
  service.server().Get(
      R"(/V3/Apps/([^/]+)/rooms/([^/]+)/relay/token)",
      [&](const httplib::Request& request, httplib::Response& response) {
        seen_room = request.matches[2];
        response.status = status;
        response.set_content(body, "application/json");
      });
  service.Start();
  RoomServiceClient client(service.host(), service.ca_file());

  // A token comes back only for a 200 whose relayToken is a string; a number, a body that is not
  // JSON or a 403 gives an empty string.
  struct Case {
    int status;
    std::string body;
    std::string expected;
  } cases[] = {
      {200, R"({"relayToken":"rt-1"})", "rt-1"},
      {200, R"({"relayToken":1})", ""},
      {200, "not json", ""},
      {403, R"({"error":"no"})", ""},
  };
  for (const Case& c : cases) {
    status = c.status;
    body = c.body;
    EXPECT_EQ(c.expected, client.GetRelayToken("a", "relay room", "u", "t"))
        << c.body;
  }
  EXPECT_EQ("relay room", seen_room);

  // Nobody listening.
  const int closed_port = service.port();
  service.server().stop();
  EXPECT_EQ("", RoomServiceClient("127.0.0.1:" + std::to_string(closed_port),
                                  service.ca_file())
                    .GetRelayToken("a", "r", "u", "t"));
}

}  // namespace
}  // namespace zelvo
