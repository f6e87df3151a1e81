#include "src/qos/qos_redaction.h"

#include "src/common/json_parse.h"
#include "src/qos/qos_json.h"

namespace zelvo {

const char kQosRedactionText[] = "******";

std::string RedactSecretsInText(const std::string& text) {
  Json::Value document;
  if (!ParseJson(text, &document))
    return RedactSecrets(text, kQosRedactionText);
  RedactSecrets(&document);
  return WriteCompactJson(document);
}

}  // namespace zelvo
