#ifndef MEDIA_ENGINE_SIMULCAST_H_
#define MEDIA_ENGINE_SIMULCAST_H_

#include <cstddef>
#include <vector>

#include "api/video_codecs/video_codec.h"
#include "api/video_codecs/video_stream.h"

namespace cricket {

// The layers of a legacy simulcast stream for a |width| x |height| input,
// lowest first. Fewer than |max_layers| come out when the input is too
// small for them. Each lower layer halves the one above; the switches
// "ZVRTC-ForceSimulcastALignment16" (first) and
// "ZVRTC-ForceSimulcastALignment32" round lower layers up to multiples of
// 16 or 32. Read at each call.
std::vector<webrtc::VideoStream> GetNormalSimulcastLayers(size_t max_layers,
                                                          int width,
                                                          int height,
                                                          int max_qp,
                                                          int max_framerate);

// One layer: the whole input with the bitrates of its size.
webrtc::VideoStream GetSingleLayer(int width,
                                   int height,
                                   int max_qp,
                                   int max_framerate);

// Encoder settings for |streams| (lowest first; the last is the top layer).
// Several streams fill the simulcast list; one stream gives a plain codec.
webrtc::VideoCodec CreateVideoCodec(
    webrtc::VideoCodecType type,
    const std::vector<webrtc::VideoStream>& streams,
    webrtc::VideoCodecMode mode);

}  // namespace cricket

#endif  // MEDIA_ENGINE_SIMULCAST_H_
