/*
 * Turns a picture size into simulcast layers with bitrates, and layers into encoder settings. One
 * table, looked up by pixel count, gives both the bitrates and the number of layers. Layers are
 * built from the top down by halving, then reversed, because CreateVideoCodec takes the last
 * stream as the top one. Streams carry bits per second, while the table and the codec settings use
 * kbps.
 */
#include "media/engine/simulcast.h"

#include <algorithm>

#include "system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

// Bitrates for a picture size, in kbps, and the layers worth sending.
struct LayerRates {
  // Smallest pixel count the row applies to. Orientation does not matter: 720x1280 uses the
  // 1280x720 row.
  int pixels;
  size_t max_layers;
  int max_kbps;
  int target_kbps;
  int min_kbps;
};

// Largest first.
const LayerRates kLayerRates[] = {
    {1920 * 1080, 3, 5000, 4000, 800},
    {1280 * 720, 3, 2500, 2500, 600},
    {960 * 540, 3, 1200, 1200, 350},
    {640 * 360, 2, 800, 600, 150},
    {480 * 270, 2, 450, 350, 150},
    {320 * 180, 1, 200, 150, 30},
    {0, 1, 200, 150, 30},
};

// Returns the first row whose threshold is reached, so the table must stay in descending order.
// 1000x600 is 600000 pixels, under 921600 but over 518400, and gets the 960x540 row.
const LayerRates& RatesFor(int pixels) {
  for (const LayerRates& rates : kLayerRates) {
    if (pixels >= rates.pixels)
      return rates;
  }
  // Only a negative count gets this far, since the last row starts at 0.
  return kLayerRates[sizeof(kLayerRates) / sizeof(kLayerRates[0]) - 1];
}

int RoundUp(int value, int multiple) {
  // 180 to a multiple of 16: (180 + 15) / 16 is 12, times 16 is 192. A multiple of 0 would divide
  // by zero, hence the alignment test before the calls.
  return (value + multiple - 1) / multiple * multiple;
}

// Lower layers rounded up when a switch asks for it; 0 leaves them.
int LowerLayerAlignment() {
  if (webrtc::field_trial::IsEnabled("ZVRTC-ForceSimulcastALignment16"))
    return 16;
  if (webrtc::field_trial::IsEnabled("ZVRTC-ForceSimulcastALignment32"))
    return 32;
  return 0;
}

webrtc::VideoStream MakeLayer(int width,
                              int height,
                              int max_qp,
                              int max_framerate) {
  // Uses the layer's size after any rounding, which can lift it a row: 956x536 rounded to 960x544
  // reaches the 960x540 row.
  const LayerRates& rates = RatesFor(width * height);
  webrtc::VideoStream stream;
  stream.width = width;
  stream.height = height;
  stream.max_framerate = max_framerate;
  stream.max_qp = max_qp;
  stream.max_bitrate_bps = rates.max_kbps * 1000;
  stream.target_bitrate_bps = rates.target_kbps * 1000;
  stream.min_bitrate_bps = rates.min_kbps * 1000;
  stream.num_temporal_layers = 1;
  return stream;
}

}  // namespace

webrtc::VideoStream GetSingleLayer(int width,
                                   int height,
                                   int max_qp,
                                   int max_framerate) {
  return MakeLayer(width, height, max_qp, max_framerate);
}

std::vector<webrtc::VideoStream> GetNormalSimulcastLayers(size_t max_layers,
                                                          int width,
                                                          int height,
                                                          int max_qp,
                                                          int max_framerate) {
  std::vector<webrtc::VideoStream> layers;
  if (width <= 0 || height <= 0 || max_layers == 0)
    return layers;
  // The table caps the request: 640x360 with max_layers 3 gives two layers.
  const size_t layer_count = std::max<size_t>(
      1, std::min(max_layers, RatesFor(width * height).max_layers));
  // The top layer divides evenly down to the lowest one.
  const int divisor = 1 << (layer_count - 1);
  // 1366x768 in three layers has divisor 4: the width becomes 1364, then 682 and 341 without
  // remainder. The lower bound keeps a tiny side from reaching 0.
  int layer_width = std::max(divisor, width / divisor * divisor);
  int layer_height = std::max(divisor, height / divisor * divisor);
  const int alignment = LowerLayerAlignment();
  for (size_t i = 0; i < layer_count; ++i) {
    if (i > 0) {
      layer_width /= 2;
      layer_height /= 2;
      if (alignment > 0) {
        // The next halving starts from the rounded size: with alignment 16, a height of 720 gives
        // 368, then 184 rounded to 192.
        layer_width = RoundUp(layer_width, alignment);
        layer_height = RoundUp(layer_height, alignment);
      }
    }
    layers.push_back(
        MakeLayer(layer_width, layer_height, max_qp, max_framerate));
  }
  std::reverse(layers.begin(), layers.end());
  // Lower layers are sent at their target; only the top may climb to max.
  for (size_t i = 0; i + 1 < layers.size(); ++i)
    layers[i].max_bitrate_bps = layers[i].target_bitrate_bps;
  return layers;
}

webrtc::VideoCodec CreateVideoCodec(
    webrtc::VideoCodecType type,
    const std::vector<webrtc::VideoStream>& streams,
    webrtc::VideoCodecMode mode) {
  webrtc::VideoCodec codec;
  codec.codecType = type;
  codec.mode = mode;
  // back() needs at least one stream; without any, only type and mode are set.
  if (streams.empty())
    return codec;
  const webrtc::VideoStream& top = streams.back();
  codec.width = static_cast<uint16_t>(top.width);
  codec.height = static_cast<uint16_t>(top.height);
  codec.maxFramerate = top.max_framerate > 0 ? top.max_framerate : 30;
  if (top.max_qp > 0)
    codec.qpMax = top.max_qp;
  unsigned int min_kbps = 0;
  unsigned int target_kbps = 0;
  unsigned int max_kbps = 0;
  const size_t count = std::min(streams.size(), webrtc::kMaxSimulcastStreams);
  for (size_t i = 0; i < count; ++i) {
    const webrtc::VideoStream& stream = streams[i];
    target_kbps += stream.target_bitrate_bps / 1000;
    max_kbps += stream.max_bitrate_bps / 1000;
    // The minimum is the lowest layer's alone, while target and maximum are sums. 1920x1080 in
    // three layers gives min 150, target 350 + 1200 + 4000 = 5550 and max 350 + 1200 + 5000 = 6550
    // kbps.
    if (i == 0)
      min_kbps = stream.min_bitrate_bps / 1000;
    if (count < 2)
      continue;
    webrtc::SimulcastStream& layer = codec.simulcastStream[i];
    layer.width = stream.width;
    layer.height = stream.height;
    layer.maxFramerate = static_cast<float>(codec.maxFramerate);
    layer.minBitrate = stream.min_bitrate_bps / 1000;
    layer.targetBitrate = stream.target_bitrate_bps / 1000;
    layer.maxBitrate = stream.max_bitrate_bps / 1000;
    layer.qpMax = codec.qpMax;
    layer.active = stream.active;
  }
  codec.numberOfSimulcastStreams =
      count < 2 ? 0 : static_cast<unsigned char>(count);
  codec.minBitrate = min_kbps;
  codec.maxBitrate = max_kbps;
  codec.startBitrate = std::min(target_kbps, max_kbps);
  return codec;
}

}  // namespace cricket
