#include "src/qos/qos_json.h"

#include <json/writer.h>

#include <memory>
#include <sstream>

namespace zelvo {

namespace {

// Making a writer reads the builder's settings, which costs more than
// writing a small item, so each thread keeps one.
Json::StreamWriter& CompactWriter() {
  thread_local std::unique_ptr<Json::StreamWriter> writer = [] {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
  }();
  return *writer;
}

}  // namespace

std::string WriteCompactJson(const Json::Value& value) {
  std::ostringstream out;
  CompactWriter().write(value, &out);
  out << '\n';
  return out.str();
}

}  // namespace zelvo
