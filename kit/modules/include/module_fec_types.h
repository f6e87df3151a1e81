#ifndef MODULES_INCLUDE_MODULE_FEC_TYPES_H_
#define MODULES_INCLUDE_MODULE_FEC_TYPES_H_

namespace webrtc {

// How the packets of a forward error correction group are chosen for each
// FEC packet: spread out (random losses) or consecutive (bursts).
enum FecMaskType {
  kFecMaskRandom,
  kFecMaskBursty,
};

// The protection asked for one frame type.
struct FecProtectionParams {
  int fec_rate = 0;  // 0..255, a fraction of 256.
  int max_fec_frames = 0;
  FecMaskType fec_mask_type = kFecMaskRandom;
};

}  // namespace webrtc

#endif  // MODULES_INCLUDE_MODULE_FEC_TYPES_H_
