/*
 * Checks the text side of telemetry: event names by id, the masking of secrets, and the compact
 * JSON form. Masked JSON comes out in that same compact form, with sorted keys and a final line
 * feed.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/qos/qos_event_id.h"
#include "src/qos/qos_json.h"
#include "src/qos/qos_redaction.h"

namespace zelvo {
namespace {

TEST(QosEventIdTest, NamesFollowTheEventTable) {
  // The rows sit on the edges of the named ranges, such as 31 and 32 or 41 and 42, where a shifted
  // table would show first.
  const struct {
    int id;
    const char* name;
  } cases[] = {
      {0, ""},
      {1, "Init"},
      {15, "ICEConnectionState"},
      {31, "AbnormalDisconnect"},
      {32, ""},
      {35, ""},
      {36, "CreateForwardJob"},
      {41, "WebsocketHandshake"},
      {42, ""},
      {46, "NetworkChange"},
      {51, ""},
      {52, "FirstFrameCaptured"},
      {60, "MCURelayAuth"},
      {63, "APIFired"},
      {64, ""},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(QosEventName(c.id), c.name) << c.id;
}

TEST(QosRedactionTest, HidesSecretsAtAnyDepth) {
  // Keys must match in full, so `tokens` and `my_token` are kept. A masked number becomes a
  // string, as with 42. Inside longer strings just the secret part goes: up to the next `&` in a
  // URL, up to the line end in SDP.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"token":"t","user":"u"})", R"({"token":"******","user":"u"})"},
      {R"({"a":[{"room_token":"r","access_token":"x"}]})",
       R"({"a":[{"access_token":"******","room_token":"******"}]})"},
      {R"({"src":{"relay_token":"r"},"reconntoken":42})",
       R"({"reconntoken":"******","src":{"relay_token":"******"}})"},
      {R"({"ice":{"password":"p","usernameFragment":"u"}})",
       R"({"ice":{"password":"******","usernameFragment":"u"}})"},
      {R"({"auth_url":"/v3/apps/a/auth?user=u&token=abc&x=1"})",
       R"({"auth_url":"/v3/apps/a/auth?user=u&token=******&x=1"})"},
      {R"({"sdp":"a=ice-ufrag:u\r\na=ice-pwd:secret\r\na=x"})",
       R"({"sdp":"a=ice-ufrag:u\r\na=ice-pwd:******\r\na=x"})"},
      {R"({"tokens":"kept","my_token":"kept"})",
       R"({"my_token":"kept","tokens":"kept"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(RedactSecretsInText(c.in), std::string(c.out) + "\n");
  }
  // Text that is not JSON is still masked, but it is not rewritten, so no line feed is added.
  EXPECT_EQ(RedactSecretsInText("not json ?token=abc"),
            "not json ?token=******");
}

TEST(QosJsonTest, CompactFormSortsKeysAndEndsWithLineFeed) {
  Json::Value value(Json::objectValue);
  value["b"] = 1;
  // Indexing a member that does not exist yet turns it into an object. The keys are set out of
  // order to show that the writer sorts them at both levels.
  value["a"]["z"] = "x";
  value["a"]["y"] = Json::Value(Json::arrayValue);
  value["c"] = DecimalText(-12);
  EXPECT_EQ(WriteCompactJson(value),
            "{\"a\":{\"y\":[],\"z\":\"x\"},\"b\":1,\"c\":\"-12\"}\n");
}

}  // namespace
}  // namespace zelvo
