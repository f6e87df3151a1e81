/*
 * Turns base64 text into bytes in one pass: characters become six-bit values, which collect into
 * groups of four that are appended to the output. A bad character ends the loop, not the call, so
 * the caller gets what came before it.
 */
#include "src/room/lenient_base64.h"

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

// Appends the bytes that `count` sextets (2 to 4) of a group carry.
void AppendGroup(const int* sextets, int count, std::string* out) {
  // A lone sextet carries six bits, less than one byte, so it yields nothing.
  if (count < 2)
    return;
  // For "TWE=" the sextets 19, 22, 4 give 76 | 1 = 77 ('M'), then 96 | 1 = 97 ('a').
  out->push_back(static_cast<char>((sextets[0] << 2) | (sextets[1] >> 4)));
  if (count >= 3)
    out->push_back(
        static_cast<char>(((sextets[1] & 0x0f) << 4) | (sextets[2] >> 2)));
  if (count >= 4)
    out->push_back(static_cast<char>(((sextets[2] & 0x03) << 6) | sextets[3]));
}

}  // namespace

std::string DecodeBase64Lenient(const std::string& text,
                                Base64Alphabet alphabet) {
  std::string out;
  // Seven characters reserve 5 bytes: 3 for the full group, 2 for the short one.
  out.reserve(text.size() / 4 * 3 + 2);
  int sextets[4] = {0, 0, 0, 0};
  int data_count = 0;
  int pad_count = 0;
  for (char c : text) {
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
    if (data_count + pad_count == 4) {
      AppendGroup(sextets, data_count, &out);
      const bool padded = pad_count > 0;
      data_count = 0;
      pad_count = 0;
      if (padded)
        return out;
    }
  }
  AppendGroup(sextets, data_count, &out);
  return out;
}

}  // namespace zelvo
