/*
 * Converts integers to and from byte sequences one byte at a time, so neither the host's byte
 * order nor the alignment of the pointer matters. The caller must provide B accessible bytes, as
 * no length is passed.
 */
#ifndef MODULES_RTP_RTCP_SOURCE_BYTE_IO_H_
#define MODULES_RTP_RTCP_SOURCE_BYTE_IO_H_

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

namespace webrtc {

// Reads a B-byte big- or little-endian integer into T; signed types of fewer
// bytes than T are sign-extended from their top bit.
template <typename T, unsigned int B = sizeof(T)>
class ByteReader {
  static_assert(B >= 1 && B <= sizeof(T), "field wider than its type");
  using U = typename std::make_unsigned<T>::type;

 public:
  // Works in the unsigned type, so shifts never touch a sign bit; the bytes 12 34 hex read as
  // 0x1234, and as 0x3412 in little-endian.
  static T ReadBigEndian(const uint8_t* data) {
    U value = 0;
    for (unsigned int i = 0; i < B; ++i)
      value = static_cast<U>((value << 8) | data[i]);
    return SignExtend(value);
  }
  static T ReadLittleEndian(const uint8_t* data) {
    U value = 0;
    for (unsigned int i = 0; i < B; ++i)
      value = static_cast<U>(value | (static_cast<U>(data[i]) << (8 * i)));
    return SignExtend(value);
  }

 private:
  // A full-width field needs only the cast. With B = 3 in an int32_t, 0xFFFFFE has bit 23 set,
  // gains 0xFF000000 and becomes -2.
  static T SignExtend(U value) {
    if (std::is_signed<T>::value && B < sizeof(T)) {
      const U sign_bit = static_cast<U>(U{1} << (B * 8 - 1));
      if (value & sign_bit)
        value = static_cast<U>(value | ~static_cast<U>((sign_bit << 1) - 1));
    }
    return static_cast<T>(value);
  }
};

// Writes the low B bytes and drops higher ones without notice: 0x01020304 with B = 3 gives 02 03
// 04 big-endian, 04 03 02 little-endian.
template <typename T, unsigned int B = sizeof(T)>
class ByteWriter {
  static_assert(B >= 1 && B <= sizeof(T), "field wider than its type");
  using U = typename std::make_unsigned<T>::type;

 public:
  static void WriteBigEndian(uint8_t* data, T value) {
    U bits = static_cast<U>(value);
    for (unsigned int i = 0; i < B; ++i)
      data[i] = static_cast<uint8_t>(bits >> ((B - 1 - i) * 8));
  }
  static void WriteLittleEndian(uint8_t* data, T value) {
    U bits = static_cast<U>(value);
    for (unsigned int i = 0; i < B; ++i)
      data[i] = static_cast<uint8_t>(bits >> (i * 8));
  }
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_BYTE_IO_H_
