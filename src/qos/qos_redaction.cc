#include "src/qos/qos_redaction.h"

#include <cstring>

#include "src/qos/qos_json.h"

namespace zelvo {

const char kQosRedactionText[] = "******";

namespace {

constexpr const char* kSecretKeys[] = {
    "token",       "room_token",      "access_token", "relay_token",
    "reconntoken", "reconnect_token", "password",     "ice_pwd",
};

bool IsSecretKey(const std::string& key) {
  for (const char* secret : kSecretKeys) {
    if (key == secret)
      return true;
  }
  return false;
}

// Replaces what follows each `marker` up to the first of `terminators`.
void ScrubAfter(std::string* text,
                const std::string& marker,
                const char* terminators) {
  size_t pos = 0;
  while ((pos = text->find(marker, pos)) != std::string::npos) {
    size_t start = pos + marker.size();
    size_t end = text->find_first_of(terminators, start);
    if (end == std::string::npos)
      end = text->size();
    if (end > start)
      text->replace(start, end - start, kQosRedactionText);
    pos = start + std::strlen(kQosRedactionText);
  }
}

void ScrubText(std::string* text) {
  ScrubAfter(text, "?token=", "&# \r\n\"");
  ScrubAfter(text, "&token=", "&# \r\n\"");
  ScrubAfter(text, "a=ice-pwd:", "\r\n");
}

void RedactValue(Json::Value* value) {
  if (value->isString()) {
    std::string text = value->asString();
    ScrubText(&text);
    *value = text;
  } else if (value->isArray()) {
    for (Json::Value& element : *value)
      RedactValue(&element);
  } else if (value->isObject()) {
    for (const std::string& key : value->getMemberNames()) {
      Json::Value& member = (*value)[key];
      if (IsSecretKey(key))
        member = kQosRedactionText;
      else
        RedactValue(&member);
    }
  }
}

}  // namespace

void RedactSecrets(Json::Value* document) {
  RedactValue(document);
}

std::string RedactSecretsInText(const std::string& text) {
  Json::Value document;
  if (!ParseJson(text, &document)) {
    std::string scrubbed = text;
    ScrubText(&scrubbed);
    return scrubbed;
  }
  RedactSecrets(&document);
  return WriteCompactJson(document);
}

}  // namespace zelvo
