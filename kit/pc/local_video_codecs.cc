/*
 * Builds the list of video codecs offered locally, with payload types and RTCP feedback.
 * BuildLocalVideoCodecs first collects the encoder's formats and the FEC entries, then numbers
 * them in a second pass that slips in the RTX entries.
 */
#include "pc/local_video_codecs.h"

#include <string>

#include "rtc_base/logging.h"

namespace cricket {

namespace {

constexpr int kFirstDynamicPayloadType = 96;
constexpr int kLastDynamicPayloadType = 127;

SdpCodec VideoCodec(const std::string& name) {
  SdpCodec codec;
  codec.name = name;
  codec.clockrate = 90000;
  return codec;
}

// FEC packets are never retransmitted, so they get no RTX entry.
bool TakesRtx(const SdpCodec& codec) {
  return !codec.IsNamed(kUlpfecCodecName) && !codec.IsNamed(kRsfecCodecName) &&
         !codec.IsNamed(kFlexfecCodecName);
}

}  // namespace

// Each early return cuts the list short for one group of names, so the order of the additions
// matters: what stands above a return is also offered by the codecs that leave there.
void AddFeedbackDefaults(SdpCodec* codec) {
  if (codec->IsNamed(kRedCodecName) || codec->IsNamed(kUlpfecCodecName))
    return;
  codec->AddFeedbackParam({"goog-remb", ""});
  codec->AddFeedbackParam({"transport-cc", ""});
  if (codec->IsNamed(kRsfecCodecName) || codec->IsNamed(kFlexfecCodecName))
    return;
  codec->AddFeedbackParam({"ccm", "fir"});
  codec->AddFeedbackParam({"nack", ""});
  codec->AddFeedbackParam({"nack", "pli"});
}

std::vector<SdpCodec> BuildLocalVideoCodecs(
    const std::vector<webrtc::SdpVideoFormat>& formats) {
  std::vector<SdpCodec> listed;
  if (formats.empty())
    return listed;
  for (const webrtc::SdpVideoFormat& format : formats) {
    SdpCodec codec = VideoCodec(format.name);
    for (const auto& parameter : format.parameters)
      codec.SetParam(parameter.first, parameter.second);
    listed.push_back(codec);
  }
  listed.push_back(VideoCodec(kRedCodecName));
  listed.push_back(VideoCodec(kUlpfecCodecName));
  listed.push_back(VideoCodec(kRsfecCodecName));

  std::vector<SdpCodec> codecs;
  int payload_type = kFirstDynamicPayloadType;
  // Steps to the next number and says whether it may still be used: after 127 it returns false and
  // the loop below ends.
  auto next_payload_type = [&payload_type]() {
    if (++payload_type <= kLastDynamicPayloadType)
      return true;
    RTC_LOG(LS_ERROR) << "Out of dynamic payload types, skipping the rest.";
    return false;
  };
  // With H264 as the one format: H264 96, rtx 97 (apt 96), red 98, rtx 99 (apt 98), ulpfec 100,
  // rsfec-01 101.
  for (SdpCodec& codec : listed) {
    codec.id = payload_type;
    AddFeedbackDefaults(&codec);
    codecs.push_back(codec);
    if (!next_payload_type())
      break;
    if (!TakesRtx(codec))
      continue;
    SdpCodec repair = VideoCodec(kRtxCodecName);
    repair.id = payload_type;
    // Ties the repair entry to its codec: the receiver reads apt to learn which payload type a
    // retransmission restores.
    repair.SetParam(kCodecParamAssociatedPayloadType, codec.id);
    codecs.push_back(repair);
    if (!next_payload_type())
      break;
  }
  return codecs;
}

}  // namespace cricket
