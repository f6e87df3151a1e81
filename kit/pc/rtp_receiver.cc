/*
 * Builds a receiver around one remote track and answers queries about it. The track, streams and
 * media type are fixed at construction and read without a lock. The SSRC lists and the frame
 * decryptor can change later, so their accessors lock mutex_ and return by value. GetParameters is
 * derived from the primary SSRCs on each call, so it follows the last SetSsrcs.
 */
#include "pc/rtp_receiver.h"

#include <utility>

#include "rtc_base/ref_counted_object.h"

namespace webrtc {

rtc::scoped_refptr<RtpReceiver> RtpReceiver::Create(
    rtc::scoped_refptr<MediaStreamTrackInterface> track,
    const std::vector<rtc::scoped_refptr<MediaStreamInterface>>& streams) {
  return new rtc::RefCountedObject<RtpReceiver>(std::move(track), streams);
}

// The kind is read from track_ because the parameter has already been moved from. The track must
// not be null.
RtpReceiver::RtpReceiver(
    rtc::scoped_refptr<MediaStreamTrackInterface> track,
    const std::vector<rtc::scoped_refptr<MediaStreamInterface>>& streams)
    : track_(std::move(track)),
      streams_(streams),
      media_type_(track_->kind() == MediaStreamTrackInterface::kVideoKind
                      ? cricket::MEDIA_TYPE_VIDEO
                      : cricket::MEDIA_TYPE_AUDIO) {}

RtpReceiver::~RtpReceiver() = default;

std::vector<std::string> RtpReceiver::stream_ids() const {
  std::vector<std::string> ids;
  for (const auto& stream : streams_)
    ids.push_back(stream->id());
  return ids;
}

RtpParameters RtpReceiver::GetParameters() const {
  RtpParameters parameters;
  // primary_ssrcs() locks and returns a copy, so the loop runs without the lock. Primaries {5, 6}
  // give two encodings; before SetSsrcs there are none.
  for (uint32_t ssrc : primary_ssrcs()) {
    RtpEncodingParameters encoding;
    encoding.ssrc = ssrc;
    parameters.encodings.push_back(encoding);
  }
  return parameters;
}

void RtpReceiver::SetFrameDecryptor(
    rtc::scoped_refptr<FrameDecryptorInterface> frame_decryptor) {
  std::lock_guard<std::mutex> lock(mutex_);
  frame_decryptor_ = std::move(frame_decryptor);
}

rtc::scoped_refptr<FrameDecryptorInterface> RtpReceiver::GetFrameDecryptor()
    const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frame_decryptor_;
}

void RtpReceiver::SetSsrcs(const std::vector<uint32_t>& primary,
                           const std::vector<uint32_t>& all) {
  std::lock_guard<std::mutex> lock(mutex_);
  primary_ssrcs_ = primary;
  ssrcs_ = all;
}

std::vector<uint32_t> RtpReceiver::primary_ssrcs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return primary_ssrcs_;
}

std::vector<uint32_t> RtpReceiver::ssrcs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ssrcs_;
}

}  // namespace webrtc
