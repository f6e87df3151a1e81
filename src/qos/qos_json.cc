#include "src/qos/qos_json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace zelvo {

namespace {

const Json::StreamWriterBuilder& CompactBuilder() {
  static const Json::StreamWriterBuilder* builder = [] {
    auto* b = new Json::StreamWriterBuilder();
    (*b)["indentation"] = "";
    return b;
  }();
  return *builder;
}

}  // namespace

std::string WriteCompactJson(const Json::Value& value) {
  std::string text = Json::writeString(CompactBuilder(), value);
  text.push_back('\n');
  return text;
}

bool ParseJson(const std::string& text, Json::Value* value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), value, &errors);
}

}  // namespace zelvo
