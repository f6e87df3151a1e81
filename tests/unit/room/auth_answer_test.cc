/*
 * Checks how AuthAnswer::Read turns an HTTP status and body into either an error code with a
 * message or a list of signalling servers. Bodies are built in two layers: JwtFor wraps a JSON
 * payload into a token, and AnswerWith puts that token into the outer answer. The tests cover
 * failures, a token that lists several servers, and a token that names a single URL.
 */
#include "src/room/auth_answer.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/unit/room/token_test_util.h"

namespace zelvo {
namespace {

using test::JwtFor;

std::string AnswerWith(const std::string& access_token,
                       const std::string& extra = "") {
  // `extra` lands just before the closing brace, so it must start with a comma. Nothing is
  // escaped: AnswerWith("nodots") gives {"accessToken":"nodots"}.
  return R"({"accessToken":")" + access_token + "\"" + extra + "}";
}

// With a status other than 200, the code is that status and the message is the body's "error"
// string, or the whole body if there is no such string, as with the null in the 404 case. With
// status 200, anything unusable gives 21005, and the message tells which stage failed: the outer
// JSON, the accessToken field, the token itself or its server list.
TEST(AuthAnswerTest, RefusalsAndUnreadableAnswers) {
  const std::string good_jwt = JwtFor(R"({"signalingurl2":"wss://s"})");
  struct Case {
    int status;
    std::string body;
    int code;
    std::string message;
  } cases[] = {
      {403, R"({"error":"token expired"})", 403, "token expired"},
      {500, "gateway exploded", 500, "gateway exploded"},
      {404, R"({"error":null,"x":1})", 404, R"({"error":null,"x":1})"},
      {200, "<html>", 21005, "Parse json string failed."},
      // Deeper than the JSON reader's nesting limit, answer and payload.
      {200, std::string(1001, '['), 21005, "Parse json string failed."},
      {200, AnswerWith(JwtFor(std::string(1001, '{'))), 21005,
       "Jwt Token format error"},
      {200, R"({"token":"x"})", 21005, "parse accessToken failed"},
      {200, R"({"accessToken":5})", 21005, "parse accessToken failed"},
      {200, AnswerWith("nodots"), 21005, "Jwt Token format error"},
      {200, AnswerWith("one.dot"), 21005, "Jwt Token format error"},
      {200, AnswerWith("a.bm90IGpzb24.c"), 21005, "Jwt Token format error"},
      {200, AnswerWith(JwtFor(R"({"signalingurl2":3})")), 21005,
       "Jwt Token format error"},
      {200, AnswerWith(JwtFor(R"({"roomServers":[]})")), 21005,
       "Jwt Token format error"},
      // An empty server list ends the join instead of connecting for ever.
      {200,
       AnswerWith(JwtFor(R"({"signalingurl2":"wss://s","roomServers":[]})")),
       21005, "No signalling server in access token"},
  };
  for (const Case& c : cases) {
    const AuthAnswer answer = AuthAnswer::Read(c.status, c.body, "t");
    EXPECT_EQ(c.code, answer.code) << c.body;
    EXPECT_EQ(c.message, answer.message) << c.body;
  }
}

TEST(AuthAnswerTest, RoomServersMakeOneNodeEach) {
  const std::string jwt = JwtFor(
      R"({"signalingurl2":"wss://single","roomServers":[)"
      R"({"url":"wss://a:1/x","score":2.5,"ips":["10.0.0.1","10.0.0.2"]},)"
      R"({"ips":[7,"10.0.0.3"]}]})");
  const AuthAnswer answer = AuthAnswer::Read(
      200, AnswerWith(jwt, R"(,"roomServerIps":["9.9.9.9"])"), "t");
  ASSERT_EQ(0, answer.code) << answer.message;
  EXPECT_EQ(jwt, answer.access_token);
  ASSERT_EQ(2u, answer.servers.size());
  EXPECT_EQ(0, answer.servers[0].type);
  EXPECT_EQ("wss://a:1/x", answer.servers[0].url);
  EXPECT_EQ(2.5, answer.servers[0].score);
  EXPECT_EQ((std::vector<std::string>{"10.0.0.1", "10.0.0.2"}),
            answer.servers[0].ips);
  // The second entry has neither url nor score and still makes a node with defaults. Its ips keep
  // only the strings, so the number 7 is dropped.
  EXPECT_EQ(0, answer.servers[1].type);
  EXPECT_EQ("", answer.servers[1].url);
  EXPECT_EQ(0.0, answer.servers[1].score);
  EXPECT_EQ(std::vector<std::string>{"10.0.0.3"}, answer.servers[1].ips);
}

TEST(AuthAnswerTest, SingleNodeFromSignalingUrl) {
  struct Case {
    bool url_safe;
    std::string extra;
    std::vector<std::string> ips;
  } cases[] = {
      {false, R"(,"roomServerIps":["127.0.0.1","::1"])", {"127.0.0.1", "::1"}},
      {false, "", {}},
      // Base64url payloads, as many issuers write them, read as well.
      {true, R"(,"roomServerIps":["127.0.0.1"])", {"127.0.0.1"}},
  };
  // "~~~" makes "+"/"/" (or "-"/"_") appear in the payload's Base64 text.
  const std::string payload = R"({"signalingurl2":"wss://sig.test:9/~~~?"})";
  for (const Case& c : cases) {
    const AuthAnswer answer = AuthAnswer::Read(
        200, AnswerWith(JwtFor(payload, c.url_safe), c.extra), "t");
    ASSERT_EQ(0, answer.code) << answer.message;
    ASSERT_EQ(1u, answer.servers.size());
    // Type 1 marks the node made from signalingurl2, where nodes from roomServers have type 0. Its
    // score is fixed at 1.0, and its ips come from the outer answer, not from the token.
    EXPECT_EQ(1, answer.servers[0].type);
    EXPECT_EQ("wss://sig.test:9/~~~?", answer.servers[0].url);
    EXPECT_EQ(1.0, answer.servers[0].score);
    EXPECT_EQ(c.ips, answer.servers[0].ips);
  }
}

}  // namespace
}  // namespace zelvo
