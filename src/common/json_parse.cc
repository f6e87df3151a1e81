#include "src/common/json_parse.h"

#include <json/reader.h>

#include <memory>

namespace zelvo {
namespace {

const Json::CharReaderBuilder& ReaderSettings() {
  static const Json::CharReaderBuilder* const kSettings = [] {
    auto* builder = new Json::CharReaderBuilder();
    (*builder)["collectComments"] = false;
    return builder;
  }();
  return *kSettings;
}

}  // namespace

bool ParseJson(const std::string& text, Json::Value* value) {
  *value = Json::Value();
  std::unique_ptr<Json::CharReader> reader(ReaderSettings().newCharReader());
  std::string errors;
  try {
    if (reader->parse(text.data(), text.data() + text.size(), value, &errors))
      return true;
  } catch (const Json::Exception&) {
    // jsoncpp throws past its nesting limit ("Exceeded stackLimit"); such
    // text is as unreadable to us as any other malformed text.
  }
  *value = Json::Value();
  return false;
}

}  // namespace zelvo
