#include "src/common/base64.h"

#include <openssl/evp.h>

#include <vector>

namespace zelvo {
namespace {

// The 6-bit value of `c`, or -1 when `c` is not in the alphabet.
int SextetOf(char c, Base64Alphabet alphabet) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  if (alphabet == Base64Alphabet::kStandardOrUrlSafe) {
    if (c == '-')
      return 62;
    if (c == '_')
      return 63;
  }
  return -1;
}

// Whether the bits of the last of `count` sextets (2 or 3) that no byte
// takes are zero.
bool UnusedBitsAreZero(const int* sextets, int count) {
  return count == 2 ? (sextets[1] & 0x0f) == 0 : (sextets[2] & 0x03) == 0;
}

// Appends the bytes that `count` sextets (2 to 4) of a group carry.
void AppendGroup(const int* sextets, int count, std::string* out) {
  if (count < 2)
    return;
  out->push_back(static_cast<char>((sextets[0] << 2) | (sextets[1] >> 4)));
  if (count >= 3)
    out->push_back(
        static_cast<char>(((sextets[1] & 0x0f) << 4) | (sextets[2] >> 2)));
  if (count >= 4)
    out->push_back(static_cast<char>(((sextets[2] & 0x03) << 6) | sextets[3]));
}

}  // namespace

std::string Base64Encode(const std::string& data) {
  if (data.empty())
    return std::string();
  std::vector<unsigned char> out(4 * ((data.size() + 2) / 3) + 1);
  const int written = EVP_EncodeBlock(
      out.data(), reinterpret_cast<const unsigned char*>(data.data()),
      static_cast<int>(data.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), written);
}

std::string Base64Decode(const std::string& text,
                         Base64Alphabet alphabet,
                         Base64Reading reading,
                         bool* complete) {
  const bool strict = reading == Base64Reading::kStrict;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  int sextets[4] = {0, 0, 0, 0};
  int data_count = 0;
  int pad_count = 0;
  size_t whole = 0;  // Characters in the groups decoded so far.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      if (data_count < 2)
        break;
      ++pad_count;
    } else {
      const int value = SextetOf(c, alphabet);
      if (value < 0 || pad_count > 0)
        break;
      sextets[data_count++] = value;
    }
    if (data_count + pad_count < 4)
      continue;
    const bool padded = pad_count > 0;
    if (strict && padded && !UnusedBitsAreZero(sextets, data_count)) {
      data_count = 0;
      break;
    }
    AppendGroup(sextets, data_count, &out);
    whole = i + 1;
    data_count = 0;
    pad_count = 0;
    if (padded)
      break;
  }
  if (!strict)
    AppendGroup(sextets, data_count, &out);
  if (complete)
    *complete = whole == text.size();
  return out;
}

}  // namespace zelvo
