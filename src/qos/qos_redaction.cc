#include "src/qos/qos_redaction.h"

#include <cstring>

#include "src/common/json_parse.h"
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

// Replaces what follows each `marker` up to the first of `terminators`;
// true when something was replaced.
bool ScrubAfter(std::string* text,
                const std::string& marker,
                const char* terminators) {
  bool changed = false;
  size_t pos = 0;
  while ((pos = text->find(marker, pos)) != std::string::npos) {
    size_t start = pos + marker.size();
    size_t end = text->find_first_of(terminators, start);
    if (end == std::string::npos)
      end = text->size();
    if (end > start) {
      text->replace(start, end - start, kQosRedactionText);
      changed = true;
    }
    pos = start + std::strlen(kQosRedactionText);
  }
  return changed;
}

bool ScrubText(std::string* text) {
  bool changed = ScrubAfter(text, "?token=", "&# \r\n\"");
  changed |= ScrubAfter(text, "&token=", "&# \r\n\"");
  changed |= ScrubAfter(text, "a=ice-pwd:", "\r\n");
  return changed;
}

bool RedactValue(Json::Value* value) {
  bool changed = false;
  if (value->isString()) {
    std::string text = value->asString();
    if (ScrubText(&text)) {
      *value = text;
      changed = true;
    }
  } else if (value->isArray()) {
    for (Json::Value& element : *value)
      changed |= RedactValue(&element);
  } else if (value->isObject()) {
    for (const std::string& key : value->getMemberNames()) {
      Json::Value& member = (*value)[key];
      if (IsSecretKey(key)) {
        member = kQosRedactionText;
        changed = true;
      } else {
        changed |= RedactValue(&member);
      }
    }
  }
  return changed;
}

}  // namespace

bool RedactSecrets(Json::Value* document) {
  return RedactValue(document);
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
