/*
 * Checks how room tokens are read and redacted: colon-separated parts, the last being Base64 of a
 * JSON object that names application, room and user. Parse reports a refusal by its result and a
 * message, while ParseRelay shows it as an empty map.
 */
#include "src/room/room_token.h"

#include <string>

#include "gtest/gtest.h"
#include "tests/unit/room/token_test_util.h"

namespace zelvo {
namespace {

using test::Base64;
using test::RoomTokenFor;

TEST(RoomTokenTest, ReadsTheThreeMembers) {
  RoomToken token;
  std::string error;
  // The extra member "x" must be ignored, not refused.
  const std::string json =
      R"({"appId":"app1","roomName":"room 1","userId":"u1","x":5})";
  ASSERT_TRUE(RoomToken::Parse(RoomTokenFor(json), "t", &token, &error));
  EXPECT_EQ("app1", token.app_id);
  EXPECT_EQ("room 1", token.room_name);
  EXPECT_EQ("u1", token.user_id);

  // Two parts only, and Base64 without its trailing "=".
  std::string unpadded = Base64(R"({"appId":"a","roomName":"r","userId":"u"})");
  // The JSON is 41 bytes, two more than a multiple of three, so its Base64 ends in one "=" that is
  // dropped here.
  while (unpadded.back() == '=')
    unpadded.pop_back();
  ASSERT_TRUE(RoomToken::Parse("sig:" + unpadded, "t", &token, &error));
  EXPECT_EQ("u", token.user_id);
}

TEST(RoomTokenTest, RefusesUnreadableTokens) {
  const std::string good = R"({"appId":"a","roomName":"r","userId":"u"})";
  std::string url_safe =
      test::Base64Url(R"({"appId":"a?>","roomName":"r","userId":"u"})");
  // Makes sure the sample really contains a URL-safe character; without one, its case below would
  // hold an ordinary readable token.
  ASSERT_NE(std::string::npos, url_safe.find_first_of("-_"));
  struct Case {
    std::string token;
    const char* message;
  } cases[] = {
      {"", "Empty room token !"},
      {Base64(good), "Room token invalid!"},                // no ":"
      {":" + Base64(good), "Room token invalid!"},          // ":" first
      {"v1:" + Base64(good) + ":", "Room token invalid!"},  // empty part
      {"v1:" + url_safe, "Room token invalid!"},  // stops at "-" or "_"
      {RoomTokenFor("not json"), "Room token invalid!"},
      {RoomTokenFor(R"({"appId":"a","roomName":"r","userId":7})"),
       "Room token invalid!"},
      {RoomTokenFor(R"({"appId":"a","roomName":null,"userId":"u"})"),
       "Room token invalid!"},
      {RoomTokenFor(R"({"appId":"a","userId":"u"})"), "Room token invalid!"},
      {RoomTokenFor(R"(["a","r","u"])"), "Room token invalid!"},
      // Deeper than the JSON reader's nesting limit.
      {RoomTokenFor(std::string(1001, '[')), "Room token invalid!"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left by an earlier refusal cannot satisfy the check.
    RoomToken token;
    std::string error;
    EXPECT_FALSE(RoomToken::Parse(c.token, "t", &token, &error)) << c.token;
    EXPECT_EQ(c.message, error) << c.token;
  }
}

TEST(RoomTokenTest, RelayTokens) {
  const auto info = RoomToken::ParseRelay(
      RoomTokenFor(R"({"appId":"a","roomName":"r","userId":"u"})"), "t");
  const std::map<std::string, std::string> expected = {
      {"app_id", "a"}, {"room_name", "r"}, {"user_id", "u"}};
  EXPECT_EQ(expected, info);
  EXPECT_TRUE(RoomToken::ParseRelay("", "t").empty());
  EXPECT_TRUE(RoomToken::ParseRelay("x:bm90IGpzb24=", "t").empty());
}

TEST(RoomTokenTest, RedactionHidesTheToken) {
  const std::string token = RoomTokenFor(R"({"appId":"a"})");
  const std::string redacted = RedactedToken(token);
  // substr(3) skips the leading "v1:", so the test also fails if the rest of the token appears
  // without its prefix.
  EXPECT_EQ(std::string::npos, redacted.find(token.substr(3)));
  // The token's length is expected to stay visible in the redacted text.
  EXPECT_NE(std::string::npos, redacted.find(std::to_string(token.size())));
}

}  // namespace
}  // namespace zelvo
