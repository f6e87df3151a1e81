#ifndef API_VIDEO_COLOR_SPACE_H_
#define API_VIDEO_COLOR_SPACE_H_

#include <cstdint>

namespace webrtc {

// Colour description of a frame, with the code points of ITU-T H.273.
class ColorSpace {
 public:
  enum class PrimaryID : uint8_t {
    kBT709 = 1,
    kUnspecified = 2,
    kBT470BG = 5,
    kSMPTE170M = 6,
    kBT2020 = 9
  };
  enum class TransferID : uint8_t {
    kBT709 = 1,
    kUnspecified = 2,
    kSMPTE170M = 6,
    kIEC61966_2_1 = 13
  };
  enum class MatrixID : uint8_t {
    kRGB = 0,
    kBT709 = 1,
    kUnspecified = 2,
    kBT470BG = 5,
    kSMPTE170M = 6,
    kBT2020_NCL = 9
  };
  enum class RangeID : uint8_t {
    kInvalid = 0,
    kLimited = 1,
    kFull = 2,
    kDerived = 3
  };

  ColorSpace() = default;
  ColorSpace(PrimaryID primaries,
             TransferID transfer,
             MatrixID matrix,
             RangeID range)
      : primaries_(primaries),
        transfer_(transfer),
        matrix_(matrix),
        range_(range) {}

  PrimaryID primaries() const { return primaries_; }
  TransferID transfer() const { return transfer_; }
  MatrixID matrix() const { return matrix_; }
  RangeID range() const { return range_; }

  bool operator==(const ColorSpace& other) const {
    return primaries_ == other.primaries_ && transfer_ == other.transfer_ &&
           matrix_ == other.matrix_ && range_ == other.range_;
  }
  bool operator!=(const ColorSpace& other) const { return !(*this == other); }

 private:
  PrimaryID primaries_ = PrimaryID::kUnspecified;
  TransferID transfer_ = TransferID::kUnspecified;
  MatrixID matrix_ = MatrixID::kUnspecified;
  RangeID range_ = RangeID::kInvalid;
};

}  // namespace webrtc

#endif  // API_VIDEO_COLOR_SPACE_H_
