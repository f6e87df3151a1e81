/*
 * Runs ParseJson on text that must parse, checking the type of the root value, and on text that
 * must not, checking that the output ends up null.
 */
#include "src/common/json_parse.h"

#include <string>

#include "gtest/gtest.h"

namespace zelvo {
namespace {

std::string Nested(int depth) {
  // Nested(2) gives "[[]]", so depth counts the arrays open at once; the tables use 1000 as the
  // deepest text that parses and 1001 as the first that fails.
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonParseTest, ReadsAnyValueAsTheRoot) {
  struct Case {
    std::string text;
    Json::ValueType type;
  } cases[] = {
      {R"({"a":1})", Json::objectValue},
      {"[1,2]", Json::arrayValue},
      {"\"text\"", Json::stringValue},
      {"7", Json::intValue},
      {"null", Json::nullValue},
      {"// comment\n{\"a\":/* inline */1}", Json::objectValue},
      {Nested(1000), Json::arrayValue},
  };
  for (const Case& c : cases) {
    Json::Value value;
    EXPECT_TRUE(ParseJson(c.text, &value)) << c.text.substr(0, 40);
    EXPECT_EQ(c.type, value.type()) << c.text.substr(0, 40);
  }
}

TEST(JsonParseTest, UnparsableTextLeavesNull) {
  const std::string cases[] = {
      "",
      "{",
      "{\"a\":}",
      "<html>",
      // Past the reader's nesting limit, which makes jsoncpp throw.
      std::string(1001, '['),
      Nested(1001),
      std::string(100000, '{'),
      "{\"a\":" + std::string(5000, '[') + "}",
  };
  for (const std::string& text : cases) {
    // Starting from 5 makes the null check below meaningful, since an untouched output would still
    // hold 5.
    Json::Value value(5);
    EXPECT_FALSE(ParseJson(text, &value)) << text.substr(0, 40);
    EXPECT_TRUE(value.isNull()) << text.substr(0, 40);
  }
}

}  // namespace
}  // namespace zelvo
