/*
 * Holds one local track and the encoding parameters it is sent with. The constructor takes id and
 * media type from the first track, and SetTrack can later swap in a track of the same kind.
 * SetPrimarySsrcs decides how many encodings there are and which SSRCs they carry; SetParameters
 * changes their settings but neither of those. Accepted settings go to the registered callback
 * once the mutex is released.
 */
#include "pc/rtp_sender.h"

#include <utility>

#include "rtc_base/ref_counted_object.h"

namespace webrtc {

rtc::scoped_refptr<RtpSender> RtpSender::Create(
    rtc::scoped_refptr<MediaStreamTrackInterface> track,
    const std::vector<std::string>& stream_ids) {
  return new rtc::RefCountedObject<RtpSender>(std::move(track), stream_ids);
}

// id and kind are read before the parameter is moved into track_, so track_ has to stay declared
// after id_ and media_type_.
RtpSender::RtpSender(rtc::scoped_refptr<MediaStreamTrackInterface> track,
                     const std::vector<std::string>& stream_ids)
    : id_(track->id()),
      media_type_(track->kind() == MediaStreamTrackInterface::kVideoKind
                      ? cricket::MEDIA_TYPE_VIDEO
                      : cricket::MEDIA_TYPE_AUDIO),
      stream_ids_(stream_ids),
      track_(std::move(track)) {
  // Until a local description names the SSRCs, one encoding stands for the
  // sender so that a bitrate can be set early.
  parameters_.encodings.resize(1);
}

RtpSender::~RtpSender() = default;

bool RtpSender::SetTrack(MediaStreamTrackInterface* track) {
  if (track && track->kind() != track_->kind())
    return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // Null empties the reference. id_ and media_type_ keep the values of the first track.
  track_ = track;
  return true;
}

rtc::scoped_refptr<MediaStreamTrackInterface> RtpSender::track() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return track_;
}

uint32_t RtpSender::ssrc() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (parameters_.encodings.empty() || !parameters_.encodings[0].ssrc)
    return 0;
  return *parameters_.encodings[0].ssrc;
}

RtpParameters RtpSender::GetParameters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return parameters_;
}

RTCError RtpSender::SetParameters(const RtpParameters& parameters) {
  ParametersCallback callback;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (parameters.encodings.size() != parameters_.encodings.size()) {
      return RTCError(RTCErrorType::INVALID_MODIFICATION,
                      "Attempted to set RtpParameters with different encoding "
                      "count");
    }
    for (size_t i = 0; i < parameters.encodings.size(); ++i) {
      // Being unset has to match too: before SetPrimarySsrcs, an encoding that names an SSRC is
      // refused.
      if (parameters.encodings[i].ssrc != parameters_.encodings[i].ssrc) {
        return RTCError(RTCErrorType::INVALID_MODIFICATION,
                        "Attempted to set RtpParameters with modified SSRC");
      }
      const auto& max = parameters.encodings[i].max_bitrate_bps;
      const auto& min = parameters.encodings[i].min_bitrate_bps;
      // Limits are checked when present: a max of 0 is refused, and so is min 500000 with max
      // 300000.
      if ((max && *max <= 0) || (min && max && *min > *max)) {
        return RTCError(RTCErrorType::INVALID_RANGE,
                        "Attempted to set RtpParameters with an invalid "
                        "bitrate range");
      }
    }
    // All encodings have passed by now, so a refused set changes nothing. Other fields of the
    // argument are ignored.
    parameters_.encodings = parameters.encodings;
    parameters_.degradation_preference = parameters.degradation_preference;
    callback = parameters_callback_;
  }
  // GetParameters locks mutex_ again, and std::mutex is not recursive, so this has to stay outside
  // the scope above. The callback may call the sender for the same reason.
  if (callback)
    callback(GetParameters());
  return RTCError::OK();
}

void RtpSender::SetPrimarySsrcs(const std::vector<uint32_t>& ssrcs) {
  if (ssrcs.empty())
    return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<RtpEncodingParameters> encodings(ssrcs.size());
  for (size_t i = 0; i < ssrcs.size(); ++i) {
    // Positions beyond the old count start with default settings; old encodings beyond the new
    // count are dropped.
    if (i < parameters_.encodings.size())
      encodings[i] = parameters_.encodings[i];
    encodings[i].ssrc = ssrcs[i];
  }
  // A single encoding set before the SSRCs were known belongs to the top
  // layer, the one a bitrate cap applies to.
  if (parameters_.encodings.size() == 1 && ssrcs.size() > 1 &&
      !parameters_.encodings[0].ssrc) {
    // With one encoding capped at 500000 and SSRCs {11, 12, 13}, the loop put the cap on 11. This
    // resets 11 to defaults and moves the cap to 13.
    encodings[0] = RtpEncodingParameters();
    encodings[0].ssrc = ssrcs[0];
    encodings.back() = parameters_.encodings[0];
    encodings.back().ssrc = ssrcs.back();
  }
  parameters_.encodings = std::move(encodings);
}

std::vector<uint32_t> RtpSender::primary_ssrcs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint32_t> ssrcs;
  for (const RtpEncodingParameters& encoding : parameters_.encodings) {
    // Encodings without an SSRC are skipped, so the list is empty until SetPrimarySsrcs has run.
    if (encoding.ssrc)
      ssrcs.push_back(*encoding.ssrc);
  }
  return ssrcs;
}

void RtpSender::SetParametersCallback(ParametersCallback callback) {
  std::lock_guard<std::mutex> lock(mutex_);
  parameters_callback_ = std::move(callback);
}

}  // namespace webrtc
