/*
 * Covers both forms of RedactSecrets: one returns a copy of a text with each secret replaced by
 * "***", the other rewrites a parsed JSON document in place with a mask the caller chooses and
 * returns whether it replaced anything.
 */
#include "src/common/log_redaction.h"

#include <string>

#include "gtest/gtest.h"
#include "src/common/json_parse.h"

namespace zelvo {
namespace {

TEST(LogRedactionTest, HidesSecretsInAnyText) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // An SDP in a signalling frame: its line ends are escaped.
      {R"(publish={"sdp":"v=0\r\na=ice-ufrag:u\r\na=ice-pwd:s3cr3t\r\nm=x"})",
       R"(publish={"sdp":"v=0\r\na=ice-ufrag:u\r\na=ice-pwd:***\r\nm=x"})"},
      // An SDP on its own keeps its line ends, "\r\n" or "\n".
      {"a=ice-ufrag:u\r\na=ice-pwd:s3cr3t\r\na=x\na=ice-pwd:p\n",
       "a=ice-ufrag:u\r\na=ice-pwd:***\r\na=x\na=ice-pwd:***\n"},
      {"a=ice-pwd:", "a=ice-pwd:"},
      // Member names without regard to case, values of any JSON text.
      {R"({"accessToken":"a.b.c","relayToken" : 5,"user":"u"})",
       R"({"accessToken":"***","relayToken" : "***","user":"u"})"},
      {R"({"ice_pwd":"p","key":"token"})",
       R"({"ice_pwd":"***","key":"token"})"},
      {R"({"a":"x\"token\":1"})", R"({"a":"x\"token\":1"})"},
      {R"({"token":)", R"({"token":)"},
      {"GET /auth?user=u&token=abc&x=1", "GET /auth?user=u&token=***&x=1"},
      {"auth={\"token\":\"abc\",\"x\":1}", "auth={\"token\":\"***\",\"x\":1}"},
      {"{\"reconntoken\":12345}", "{\"reconntoken\":\"***\"}"},
      {"{\"iceParameters\":{\"password\":\"p\\\"w\"}}",
       "{\"iceParameters\":{\"password\":\"***\"}}"},
      {"{\"sourceInfo\":{\"token\" : \"t\"}}",
       "{\"sourceInfo\":{\"token\" : \"***\"}}"},
      {"{\"token\":\"cut", "{\"token\":\"***\""},
      {"no secrets", "no secrets"},
  };
  // The edge rows fix what counts as a value. A name with nothing after it stays as it is, a
  // string cut off before its closing quote gets that quote added, and the number 12345 turns into
  // the quoted string "***". The word token as a value, or inside another string, is no member
  // name and stays.
  for (const Case& c : cases) {
    EXPECT_EQ(c.out, RedactSecrets(c.in)) << c.in;
  }
}

TEST(LogRedactionTest, RedactsADocumentAtAnyDepth) {
  // One secret sits in an object inside an array, one is part of an SDP string, and one is the
  // number 1, which becomes the string "#".
  Json::Value document;
  ASSERT_TRUE(ParseJson(
      R"({"a":[{"Room_Token":"r"}],"sdp":"a=ice-pwd:p\r\n","n":{"password":1}})",
      &document));
  EXPECT_TRUE(RedactSecrets(&document, "#"));
  EXPECT_EQ("#", document["a"][0]["Room_Token"].asString());
  EXPECT_EQ("a=ice-pwd:#\r\n", document["sdp"].asString());
  EXPECT_EQ("#", document["n"]["password"].asString());
  Json::Value clean(Json::objectValue);
  clean["user"] = "u";
  EXPECT_FALSE(RedactSecrets(&clean, "#"));
}

}  // namespace
}  // namespace zelvo
