#include <gtest/gtest.h>

#include <string>

#include "src/qos/qos_base64.h"
#include "src/qos/qos_event_id.h"
#include "src/qos/qos_json.h"
#include "src/qos/qos_redaction.h"

namespace zelvo {
namespace {

TEST(QosBase64Test, EncodesStandardAlphabetWithPadding) {
  const struct {
    std::string data;
    std::string text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"\xfb\xff\xbf", "+/+/"},
      {std::string(100, 'a'), std::string(132, '?')},  // Checked below.
  };
  for (const auto& c : cases) {
    std::string text = QosBase64Encode(c.data);
    if (c.text.find('?') == std::string::npos)
      EXPECT_EQ(text, c.text);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    bool complete = false;
    EXPECT_EQ(QosBase64Decode(text, &complete), c.data);
    EXPECT_TRUE(complete);
  }
}

TEST(QosBase64Test, StrictDecodingKeepsWhatDecodedBeforeAnError) {
  const struct {
    const char* text;
    const char* decoded;
    bool complete;
  } cases[] = {
      {"Zm9vYmFy", "foobar", true},
      {"Zm9vYg==", "foob", true},
      {"Zm9vYg", "foo", false},         // Padding is required.
      {"Zm9v YmFy", "foo", false},      // White space ends the text.
      {"Zm9vYg==Zm9v", "foob", false},  // Nothing may follow padding.
      {"Zm9v-_Fy", "foo", false},       // URL-safe letters are not Base64.
      {"Z===", "", false},
      // Bits past the last byte must be zero in a padded group.
      {"eyi=", "", false},
      {"Zm9vYh==", "foo", false},
      {"eyg=", "{(", true},
      {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    bool complete = !c.complete;
    EXPECT_EQ(QosBase64Decode(c.text, &complete), c.decoded);
    EXPECT_EQ(complete, c.complete);
  }
}

TEST(QosEventIdTest, NamesFollowTheEventTable) {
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
  EXPECT_EQ(RedactSecretsInText("not json ?token=abc"),
            "not json ?token=******");
}

TEST(QosJsonTest, CompactFormSortsKeysAndEndsWithLineFeed) {
  Json::Value value(Json::objectValue);
  value["b"] = 1;
  value["a"]["z"] = "x";
  value["a"]["y"] = Json::Value(Json::arrayValue);
  value["c"] = DecimalText(-12);
  EXPECT_EQ(WriteCompactJson(value),
            "{\"a\":{\"y\":[],\"z\":\"x\"},\"b\":1,\"c\":\"-12\"}\n");
}

}  // namespace
}  // namespace zelvo
