/*
 * Hands each input as one encoded frame to either an H.264 or a VP8 decoder. Both are created and
 * initialised once, on the first call, and report to a shared callback that discards the pictures.
 * Because they carry state from one input to the next, the effect of a frame can depend on those
 * before it.
 */
#include <cstddef>
#include <cstdint>
#include <memory>

#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "modules/video_coding/codecs/h264/include/h264.h"
#include "modules/video_coding/include/video_codec_interface.h"

namespace {

class DropFrames : public webrtc::DecodedImageCallback {
 public:
  int32_t Decoded(webrtc::VideoFrame& frame) override { return 0; }
};

struct Decoders {
  Decoders() {
    std::unique_ptr<webrtc::VideoDecoderFactory> factory =
        webrtc::CreateBuiltinVideoDecoderFactory();
    h264 = factory->CreateVideoDecoder(webrtc::CreateH264Format(true, "1"));
    vp8 = factory->CreateVideoDecoder(webrtc::SdpVideoFormat("VP8"));
    webrtc::VideoCodec codec;
    codec.codecType = webrtc::kVideoCodecH264;
    h264->InitDecode(&codec, 1);
    codec.codecType = webrtc::kVideoCodecVP8;
    vp8->InitDecode(&codec, 1);
    h264->RegisterDecodeCompleteCallback(&sink);
    vp8->RegisterDecodeCompleteCallback(&sink);
  }
  // Both decoders hold its address, so it is declared ahead of them and would be destroyed after
  // them.
  DropFrames sink;
  std::unique_ptr<webrtc::VideoDecoder> h264;
  std::unique_ptr<webrtc::VideoDecoder> vp8;
};

}  // namespace

// Reassembled frames from a hostile sender, straight into the decoders
// (kept across inputs, as on a long-lived stream). The first byte picks the
// decoder and the frame type.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Decoders* decoders = new Decoders();
  // One byte for the choices and at least one byte of frame data are needed.
  if (size < 2)
    return 0;
  webrtc::EncodedImage image;
  image.SetEncodedData(data + 1, size - 1);
  image._frameType = (data[0] & 2) ? webrtc::VideoFrameType::kVideoFrameKey
                                   : webrtc::VideoFrameType::kVideoFrameDelta;
  webrtc::VideoDecoder* decoder =
      (data[0] & 1) ? decoders->vp8.get() : decoders->h264.get();
  // Bit 2 is the missing-frames argument: a first byte of 5 gives a VP8 delta frame with frames
  // reported missing before it.
  decoder->Decode(image, (data[0] & 4) != 0, 0);
  return 0;
}
