#ifndef TOOLS_LOCALROOM_MEDIA_RTP_CAPABILITIES_H_
#define TOOLS_LOCALROOM_MEDIA_RTP_CAPABILITIES_H_

namespace Json {
class Value;
}

namespace zelvo {
namespace localroom {

// The payload types the forwarder takes from publishers and gives to
// subscribers. Both directions use the same numbers, so packets keep their
// payload type on the way through. They are those of the kit's own codec
// list, so that the synthesised answer agrees with the client's offer.
constexpr int kOpusPayloadType = 111;
constexpr int kH264PayloadType = 96;
constexpr int kH264RtxPayloadType = 97;
// "rsfec-01" after the kit's five video formats with their RTX entries, RED
// with its RTX entry and ULPFEC.
constexpr int kRsFecPayloadType = 109;
// The abs-send-time extension on video, under the kit's own id: the
// forwarder reads it to estimate what each publisher's uplink carries.
constexpr int kAbsSendTimeExtensionId = 2;

// The "rtpcaps" object of the join answer: Opus, and H.264 with RTX and
// RS-FEC on both sides, video with abs-send-time. "sendRsFecPayloadType" must
// be present, or clients switch RS-FEC off for good.
Json::Value RtpCapabilities();

}  // namespace localroom
}  // namespace zelvo

#endif  // TOOLS_LOCALROOM_MEDIA_RTP_CAPABILITIES_H_
