#include "src/common/log_redaction.h"

#include <strings.h>

#include <cctype>
#include <cstring>

namespace zelvo {

const char kLogRedaction[] = "***";

namespace {

constexpr const char* kSecretKeys[] = {
    "token",           "room_token",  "roomtoken",  "access_token",
    "accesstoken",     "relay_token", "relaytoken", "reconntoken",
    "reconnect_token", "password",    "ice_pwd",
};

bool IsSecretKey(const char* key, size_t size) {
  for (const char* secret : kSecretKeys) {
    if (strlen(secret) == size && strncasecmp(key, secret, size) == 0)
      return true;
  }
  return false;
}

// Markers of secrets inside a text, each ending at the first of its
// terminators. A backslash or a quote ends them too, so that an SDP inside
// JSON text, whose line ends are escaped, loses only the secret.
struct TextSecret {
  const char* marker;
  const char* terminators;
};
constexpr TextSecret kTextSecrets[] = {
    {"a=ice-pwd:", "\r\n\"\\"},
    {"?token=", "&# \r\n\"\\"},
    {"&token=", "&# \r\n\"\\"},
};

bool ScrubText(std::string* text, const char* mark) {
  bool changed = false;
  for (const TextSecret& secret : kTextSecrets) {
    const size_t marker_size = strlen(secret.marker);
    size_t pos = 0;
    while ((pos = text->find(secret.marker, pos)) != std::string::npos) {
      const size_t start = pos + marker_size;
      size_t end = text->find_first_of(secret.terminators, start);
      if (end == std::string::npos)
        end = text->size();
      if (end > start) {
        text->replace(start, end - start, mark);
        changed = true;
      }
      pos = start;
    }
  }
  return changed;
}

size_t SkipSpaces(const std::string& text, size_t pos) {
  while (pos < text.size() &&
         std::isspace(static_cast<unsigned char>(text[pos])))
    ++pos;
  return pos;
}

// The end of the JSON string starting at `pos` (a quote), past its closing
// quote, or the end of the text when it is cut short.
size_t StringEnd(const std::string& text, size_t pos) {
  size_t i = pos + 1;
  while (i < text.size() && text[i] != '"')
    i += text[i] == '\\' ? 2 : 1;
  return i < text.size() ? i + 1 : text.size();
}

// The end of the JSON string or number starting at `pos`, or `pos` when
// there is none.
size_t ValueEnd(const std::string& text, size_t pos) {
  if (pos >= text.size())
    return pos;
  if (text[pos] == '"')
    return StringEnd(text, pos);
  size_t i = pos;
  if (text[i] == '-')
    ++i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    ++i;
  return i == pos + 1 && text[pos] == '-' ? pos : i;
}

// Replaces the values of secret members in JSON text, whole or not.
void RedactMembers(std::string* text, const char* mark) {
  const std::string replacement = std::string("\"") + mark + "\"";
  size_t pos = text->find('"');
  while (pos != std::string::npos && pos < text->size()) {
    const size_t key_end = StringEnd(*text, pos);
    const size_t colon = SkipSpaces(*text, key_end);
    size_t next = key_end;
    if (colon < text->size() && (*text)[colon] == ':' && key_end - pos >= 2 &&
        IsSecretKey(text->data() + pos + 1, key_end - pos - 2)) {
      const size_t value = SkipSpaces(*text, colon + 1);
      const size_t end = ValueEnd(*text, value);
      if (end > value) {
        text->replace(value, end - value, replacement);
        next = value + replacement.size();
      }
    }
    pos = text->find('"', next);
  }
}

}  // namespace

std::string RedactSecrets(const std::string& text, const char* mark) {
  std::string out = text;
  RedactMembers(&out, mark);
  ScrubText(&out, mark);
  return out;
}

bool RedactSecrets(Json::Value* value, const char* mark) {
  bool changed = false;
  if (value->isString()) {
    std::string text = value->asString();
    if (ScrubText(&text, mark)) {
      *value = text;
      changed = true;
    }
  } else if (value->isArray()) {
    for (Json::Value& element : *value)
      changed |= RedactSecrets(&element, mark);
  } else if (value->isObject()) {
    for (const std::string& key : value->getMemberNames()) {
      Json::Value& member = (*value)[key];
      if (IsSecretKey(key.data(), key.size())) {
        member = mark;
        changed = true;
      } else {
        changed |= RedactSecrets(&member, mark);
      }
    }
  }
  return changed;
}

}  // namespace zelvo
