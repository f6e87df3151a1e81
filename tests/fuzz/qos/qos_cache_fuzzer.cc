// The telemetry cache file is read back at start-up from the working
// directory, where anything may have been written into it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "src/common/base64.h"
#include "src/qos/qos_manager.h"
#include "src/qos/qos_redaction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  size_t item_count = 0;
  std::string report = zelvo::QosManager::RecoverReport(content, &item_count);
  if (!report.empty() && item_count == 0)
    __builtin_trap();
  zelvo::RedactSecretsInText(report.empty() ? content : report);

  bool complete = false;
  std::string decoded =
      zelvo::Base64Decode(content, zelvo::Base64Alphabet::kStandard,
                          zelvo::Base64Reading::kStrict, &complete);
  if (complete && zelvo::Base64Encode(decoded) != content)
    __builtin_trap();
  return 0;
}
