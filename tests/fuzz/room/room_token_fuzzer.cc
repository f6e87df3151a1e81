#include <cstddef>
#include <cstdint>
#include <string>

#include "src/common/base64.h"
#include "src/room/auth_answer.h"
#include "src/room/room_token.h"

// Room tokens and room-service answers come from outside: neither may crash
// or read out of bounds, whatever their bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zelvo::RoomToken token;
  std::string error;
  zelvo::RoomToken::Parse(text, "fuzz", &token, &error);
  zelvo::RoomToken::ParseRelay(text, "fuzz");
  zelvo::Base64Decode(text, zelvo::Base64Alphabet::kStandardOrUrlSafe,
                      zelvo::Base64Reading::kLenient);
  zelvo::AuthAnswer::Read(200, text, "fuzz");
  std::vector<zelvo::SignalServerEntry> servers;
  zelvo::AuthAnswer::ReadAccessToken(text, {"127.0.0.1"}, "fuzz", &servers);
  return 0;
}
