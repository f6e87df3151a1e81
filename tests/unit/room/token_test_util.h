#ifndef TESTS_UNIT_ROOM_TOKEN_TEST_UTIL_H_
#define TESTS_UNIT_ROOM_TOKEN_TEST_UTIL_H_

#include <openssl/evp.h>

#include <string>
#include <vector>

namespace zelvo {
namespace test {

// Standard padded Base64 of `data`.
inline std::string Base64(const std::string& data) {
  std::vector<unsigned char> out(4 * ((data.size() + 2) / 3) + 1);
  const int length = EVP_EncodeBlock(
      out.data(), reinterpret_cast<const unsigned char*>(data.data()),
      static_cast<int>(data.size()));
  return std::string(reinterpret_cast<char*>(out.data()), length);
}

// Base64url without padding, as JWT issuers write it.
inline std::string Base64Url(const std::string& data) {
  std::string text = Base64(data);
  for (char& c : text) {
    if (c == '+')
      c = '-';
    else if (c == '/')
      c = '_';
  }
  while (!text.empty() && text.back() == '=')
    text.pop_back();
  return text;
}

inline std::string RoomTokenFor(const std::string& json) {
  return "v1:signature:" + Base64(json);
}

// A JWT whose payload is `payload_json`; header and signature are opaque.
inline std::string JwtFor(const std::string& payload_json,
                          bool url_safe = false) {
  return "eyJhbGciOiJIUzI1NiJ9." +
         (url_safe ? Base64Url(payload_json) : Base64(payload_json)) +
         ".c2lnbmF0dXJl";
}

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_UNIT_ROOM_TOKEN_TEST_UTIL_H_
