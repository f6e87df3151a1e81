/*
 * Builds the capabilities object afresh on each call and keeps no state between calls. Small
 * helpers each return one JSON object, and the public function gathers them into a list of codecs
 * and a list of header extensions. The payload type and extension numbers come from the shared
 * constants, so a change there reaches the send and receive fields together.
 */
#include "tools/localroom/media/rtp_capabilities.h"

#include <json/json.h>

#include "api/rtp_parameters.h"

namespace zelvo {
namespace localroom {

namespace {

Json::Value Feedback(const char* type, const char* parameter) {
  Json::Value entry(Json::objectValue);
  entry["type"] = type;
  // With a null parameter the key is left out rather than written as a JSON null, which keeps
  // plain "nack" distinct from "nack" with "pli".
  if (parameter)
    entry["parameter"] = parameter;
  return entry;
}

Json::Value Opus() {
  Json::Value codec(Json::objectValue);
  codec["kind"] = "audio";
  codec["name"] = "opus";
  codec["clockRate"] = 48000;
  codec["channels"] = 2;
  codec["sendPayloadType"] = kOpusPayloadType;
  codec["recvPayloadType"] = kOpusPayloadType;
  codec["parameters"]["minptime"] = 10;
  codec["parameters"]["useinbandfec"] = 1;
  // Set explicitly, so that the key is present as an empty array although no feedback is listed.
  codec["rtcpFeedback"] = Json::Value(Json::arrayValue);
  return codec;
}

Json::Value H264() {
  Json::Value codec(Json::objectValue);
  codec["kind"] = "video";
  codec["name"] = "H264";
  codec["clockRate"] = 90000;
  codec["channels"] = 1;
  codec["sendPayloadType"] = kH264PayloadType;
  codec["recvPayloadType"] = kH264PayloadType;
  codec["sendRtxPayloadType"] = kH264RtxPayloadType;
  codec["recvRtxPayloadType"] = kH264RtxPayloadType;
  codec["sendRsFecPayloadType"] = kRsFecPayloadType;
  codec["recvRsFecPayloadType"] = kRsFecPayloadType;
  codec["parameters"]["level-asymmetry-allowed"] = 1;
  codec["parameters"]["packetization-mode"] = 1;
  codec["parameters"]["profile-level-id"] = "42e01f";
  // The member starts as null; the first append turns it into an array.
  Json::Value& feedback = codec["rtcpFeedback"];
  feedback.append(Feedback("nack", nullptr));
  feedback.append(Feedback("nack", "pli"));
  feedback.append(Feedback("ccm", "fir"));
  feedback.append(Feedback("goog-remb", nullptr));
  return codec;
}

Json::Value AbsSendTime() {
  Json::Value extension(Json::objectValue);
  extension["kind"] = "video";
  extension["uri"] = webrtc::RtpExtension::kAbsSendTimeUri;
  extension["sendId"] = kAbsSendTimeExtensionId;
  extension["recvId"] = kAbsSendTimeExtensionId;
  return extension;
}

}  // namespace

Json::Value RtpCapabilities() {
  Json::Value caps(Json::objectValue);
  caps["codecs"].append(Opus());
  caps["codecs"].append(H264());
  caps["headerExtensions"].append(AbsSendTime());
  return caps;
}

}  // namespace localroom
}  // namespace zelvo
