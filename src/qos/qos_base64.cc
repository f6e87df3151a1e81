#include "src/qos/qos_base64.h"

#include <openssl/evp.h>

#include <cstring>
#include <vector>

namespace zelvo {

namespace {

bool IsAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '+' || c == '/';
}

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  return c == '+' ? 62 : 63;
}

// Number of padding characters of a well-formed group, or -1. A padded
// group's last character carries bits that no byte fills; they must be zero,
// so that every text decodes from exactly one encoding.
int GroupPadding(const char* group) {
  if (!IsAlphabet(group[0]) || !IsAlphabet(group[1]))
    return -1;
  if (group[2] == '=')
    return group[3] == '=' && (SextetOf(group[1]) & 0x0f) == 0 ? 2 : -1;
  if (!IsAlphabet(group[2]))
    return -1;
  if (group[3] == '=')
    return (SextetOf(group[2]) & 0x03) == 0 ? 1 : -1;
  return IsAlphabet(group[3]) ? 0 : -1;
}

}  // namespace

std::string QosBase64Encode(const std::string& data) {
  if (data.empty())
    return std::string();
  std::vector<unsigned char> out(4 * ((data.size() + 2) / 3) + 1);
  int written = EVP_EncodeBlock(
      out.data(), reinterpret_cast<const unsigned char*>(data.data()),
      static_cast<int>(data.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), written);
}

std::string QosBase64Decode(const std::string& text, bool* complete) {
  size_t valid = 0;
  int padding = 0;
  while (valid + 4 <= text.size()) {
    int group_padding = GroupPadding(text.data() + valid);
    if (group_padding < 0)
      break;
    valid += 4;
    padding = group_padding;
    if (padding > 0)
      break;  // A padded group ends the text.
  }
  if (complete)
    *complete = valid == text.size();
  if (valid == 0)
    return std::string();
  std::vector<unsigned char> out(valid / 4 * 3);
  int decoded = EVP_DecodeBlock(
      out.data(), reinterpret_cast<const unsigned char*>(text.data()),
      static_cast<int>(valid));
  if (decoded < padding)
    return std::string();
  return std::string(reinterpret_cast<const char*>(out.data()),
                     decoded - padding);
}

}  // namespace zelvo
