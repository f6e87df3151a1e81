/*
 * Moves the local user's kit tracks in and out of the connection's local stream and keeps their
 * senders' bitrate in step with the track records. Each operation starts from the record that the
 * store holds under the local id in kLocalRecords. An update goes both ways: the record's bitrate
 * goes down to the sender whose id is the local id, and the sender's SSRCs come back into the
 * record. Statistics code matches RTP streams to simulcast layers by those SSRCs, so they are
 * written under the record's shared-fields mutex.
 */
#include "src/rtc/peer_connection_publish.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "api/media_stream_interface.h"
#include "api/rtp_sender_interface.h"
#include "rtc_base/logging.h"
#include "src/common/common_helpers.h"
#include "src/common/user_track_record_callback.h"

namespace zelvo {
namespace {

void LogNotValid(const char* name,
                 const void* record,
                 const webrtc::MediaStreamInterface* stream) {
  RTC_LOG(LS_WARNING) << name << " Track " << record << " media steram "
                      << static_cast<const void*>(stream) << " not valid!";
}

// kbps to bps without overflow: the records come from the application.
int BitrateBps(int32_t kbps) {
  // Widened before the multiplication: 3000000 kbps becomes 3000000000, above the int maximum, and
  // is cut to 2147483647. A negative rate becomes 0, which the update below takes as "no bitrate
  // configured".
  const int64_t bps = static_cast<int64_t>(std::max<int32_t>(kbps, 0)) * 1000;
  return static_cast<int>(
      std::min<int64_t>(bps, std::numeric_limits<int>::max()));
}

}  // namespace

PeerConnectionPublish::PeerConnectionPublish(
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory,
    IUserTrackRecordCallback* track_records)
    : PeerConnectionManager(std::move(factory), track_records, true) {}

int PeerConnectionPublish::OnCreateSourceTrack(const std::string& local_id) {
  constexpr char kName[] = "zelvo::PeerConnectionPublish::OnCreateSourceTrack";
  // A missing record store reads as a missing record, so both end in the same failure branch.
  IUserTrackRecordCallback::RecordPtr record =
      track_records() ? track_records()->GetTrackRecord(kLocalRecords, local_id)
                      : nullptr;
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream = media_stream();
  if (!record || !stream) {
    LogNotValid(kName, record.get(), stream.get());
    return kCreateFailed;
  }
  const ZVTrackInfo* info = record->GetTrackInfo();
  RTC_LOG(LS_INFO) << kName << " kind: " << info->kind
                   << " local id: " << local_id;
  if (info->kind == "video") {
    if (!info->video_track) {
      LogNotValid(kName, record.get(), stream.get());
      return kCreateFailed;
    }
    // The stream refuses a track whose id it already holds, so creating the same source twice
    // fails here without changing the stream.
    if (!stream->AddTrack(info->video_track.get())) {
      RTC_LOG(LS_WARNING) << kName << " has add current video track";
      return kCreateFailed;
    }
    return 0;
  }
  // Every kind other than the exact text "video" takes this audio path.
  if (!info->audio_track) {
    LogNotValid(kName, record.get(), stream.get());
    return kCreateFailed;
  }
  if (!stream->AddTrack(info->audio_track.get())) {
    RTC_LOG(LS_WARNING) << kName << " has add current audio track";
    return kCreateFailed;
  }
  return 0;
}

void PeerConnectionPublish::OnRemoveSourceTrack(const std::string& local_id) {
  constexpr char kName[] = "zelvo::PeerConnectionPublish::OnRemoveSourceTrack";
  RTC_LOG(LS_INFO) << kName << " local id:" << local_id;
  if (!track_records())
    return;
  IUserTrackRecordCallback::RecordPtr record =
      track_records()->GetTrackRecord(kLocalRecords, local_id);
  if (!record)
    return;
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream = media_stream();
  if (!stream) {
    LogNotValid(kName, record.get(), stream.get());
    return;
  }
  const ZVTrackInfo* info = record->GetTrackInfo();
  if (info->kind == "video") {
    // The stream is searched by id first, so removing a track that never joined, or has already
    // left, leaves the stream as it is.
    if (info->video_track && stream->FindVideoTrack(local_id))
      stream->RemoveTrack(info->video_track.get());
  } else if (info->kind == "audio") {
    if (info->audio_track && stream->FindAudioTrack(local_id))
      stream->RemoveTrack(info->audio_track.get());
  }
  // A record not marked destroyed outlives the removal, so OnCreateSourceTrack can find it under
  // the same id and add its track again.
  if (info->destroyed)
    track_records()->RemoveTrackRecord(kLocalRecords, local_id);
}

int PeerConnectionPublish::OnUpdateSourceTrackParameters(
    const std::string& local_id) {
  constexpr char kName[] =
      "zelvo::PeerConnectionPublish::OnUpdateSourceTrackParameters";
  IUserTrackRecordCallback::RecordPtr record =
      track_records() ? track_records()->GetTrackRecord(kLocalRecords, local_id)
                      : nullptr;
  // Unlike in OnCreateSourceTrack, a missing record or connection is no failure here: there is
  // nothing to update, and 0 is returned.
  if (!record)
    return 0;
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection =
      GetPeerConnection();
  if (!connection)
    return 0;
  const ZVTrackInfo* info = record->GetTrackInfo();
  const bool video = IsVideoKind(info->kind);
  const int bitrate =
      BitrateBps(video ? info->encode_bitrate_kbps : info->audio_bitrate_kbps);
  for (const rtc::scoped_refptr<webrtc::RtpSenderInterface>& sender :
       connection->GetSenders()) {
    if (!sender || sender->id() != local_id)
      continue;
    // The kit accepts only parameters that come from a fresh GetParameters call on the same
    // sender, so they are read, changed and handed back rather than built anew.
    webrtc::RtpParameters parameters = sender->GetParameters();
    if (parameters.encodings.empty())
      return 0;
    // A track configured without a bitrate keeps the kit's.
    if (bitrate > 0) {
      // Only the last encoding is limited. With three encodings the first two keep the kit's
      // values; the last is also the one whose SSRC the statistics assign to the track's own
      // block.
      parameters.encodings.back().max_bitrate_bps = bitrate;
      const webrtc::RTCError error = sender->SetParameters(parameters);
      if (!error.ok()) {
        RTC_LOG(LS_ERROR) << kName << " bitrate " << bitrate << " for "
                          << info->kind
                          << " refused by the sender: " << error.message();
        return kCreateFailed;
      }
      RTC_LOG(LS_INFO) << kName << " Update bitrate to rtp encoding " << bitrate
                       << " for " << info->kind;
    }
    std::vector<uint32_t> ssrcs;
    // Keeps the order of the encodings, because an SSRC's position tells its layer. An encoding
    // without an SSRC adds 0 so that the later ones do not shift.
    for (const webrtc::RtpEncodingParameters& encoding : parameters.encodings)
      ssrcs.push_back(encoding.ssrc.value_or(0));
    // Locked only for the store, after the kit calls are done; the statistics code reads the list
    // under the same mutex.
    std::lock_guard<std::mutex> lock(record->shared_fields_mutex());
    record->GetTrackInfo()->ssrcs = std::move(ssrcs);
    return 0;
  }
  return 0;
}

}  // namespace zelvo
