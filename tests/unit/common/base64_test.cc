#include "src/common/base64.h"

#include <string>

#include "gtest/gtest.h"

namespace zelvo {
namespace {

TEST(Base64Test, EncodesStandardAlphabetWithPadding) {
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
    std::string text = Base64Encode(c.data);
    if (c.text.find('?') == std::string::npos)
      EXPECT_EQ(text, c.text);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    bool complete = false;
    EXPECT_EQ(Base64Decode(text, Base64Alphabet::kStandard,
                           Base64Reading::kStrict, &complete),
              c.data);
    EXPECT_TRUE(complete);
  }
}

TEST(Base64Test, StrictReadingKeepsWhatDecodedBeforeAnError) {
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
    EXPECT_EQ(Base64Decode(c.text, Base64Alphabet::kStandard,
                           Base64Reading::kStrict, &complete),
              c.decoded);
    EXPECT_EQ(complete, c.complete);
  }
}

TEST(Base64Test, LenientReadingKeepsWhatDecodedBeforeABreak) {
  struct Case {
    const char* text;
    Base64Alphabet alphabet;
    std::string expected;
  } cases[] = {
      {"TWFu", Base64Alphabet::kStandard, "Man"},
      {"TWE=", Base64Alphabet::kStandard, "Ma"},
      {"TWE", Base64Alphabet::kStandard, "Ma"},  // padding missing
      {"TQ==", Base64Alphabet::kStandard, "M"},
      {"TQ", Base64Alphabet::kStandard, "M"},
      {"T", Base64Alphabet::kStandard, ""},
      {"TWFuTQ", Base64Alphabet::kStandard, "ManM"},
      // Decoding ends after a padded group.
      {"TQ==TWFu", Base64Alphabet::kStandard, "M"},
      // Data after "=" and "=" early in a group stop it.
      {"TWE=u", Base64Alphabet::kStandard, "Ma"},
      {"TWFu=Q==", Base64Alphabet::kStandard, "Man"},
      {"TWFuT===", Base64Alphabet::kStandard, "Man"},
      // Characters outside the alphabet stop, keeping what came before.
      {"TWFu TWFu", Base64Alphabet::kStandard, "Man"},
      {"TWFuTW-u", Base64Alphabet::kStandard, "ManM"},
      {"-_-_", Base64Alphabet::kStandard, ""},
      {"-_-_", Base64Alphabet::kStandardOrUrlSafe, "\xfb\xff\xbf"},
      {"+/+/", Base64Alphabet::kStandardOrUrlSafe, "\xfb\xff\xbf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected,
              Base64Decode(c.text, c.alphabet, Base64Reading::kLenient))
        << c.text;
  }
}

}  // namespace
}  // namespace zelvo
