#ifndef COMMON_VIDEO_H264_SEI_USER_DATA_H_
#define COMMON_VIDEO_H264_SEI_USER_DATA_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace webrtc {
namespace H264 {

constexpr size_t kSeiUuidSize = 16;
// The UUID of our user data when the application gives none of 16 bytes.
extern const uint8_t kDefaultSeiUuid[kSeiUuidSize];

// One SEI NAL unit of the type user data unregistered carrying `content`
// under `uuid` (any other length than 16 selects the default UUID), as an
// Annex B unit: the 4-byte start code, the NAL header, the message, the
// trailing bits. Emulation-prevention bytes keep any content from forming a
// start code inside the unit.
std::vector<uint8_t> BuildSeiUserData(const std::string& content,
                                      const std::string& uuid);

// Reads the user data unregistered message of one SEI NAL unit (from its
// NAL header on, without start code); false when the unit is not SEI or
// carries no such message, or does not hold together.
bool ParseSeiUserData(const uint8_t* nalu,
                      size_t size,
                      std::string* uuid,
                      std::string* content);

// Emulation prevention of a NAL unit's payload: an 03 after every two zero
// bytes that would otherwise be followed by 00..03; and the reverse.
std::vector<uint8_t> EscapeRbsp(const uint8_t* rbsp, size_t size);
std::vector<uint8_t> UnescapeRbsp(const uint8_t* payload, size_t size);

}  // namespace H264
}  // namespace webrtc

#endif  // COMMON_VIDEO_H264_SEI_USER_DATA_H_
