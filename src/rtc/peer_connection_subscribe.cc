/*
 * Binds each remote track that the kit reports to its track record, through a new frame sink, and
 * undoes the binding when the track is removed. OnAddTrack first asks the signalling manager's
 * callback whether the track id is known, then attaches by media type. The record owns the track
 * and sink as a pair, exchanged under its shared-fields mutex, while calls into the kit are made
 * after that mutex is released. The kit track holds its sink by raw pointer, so a sink has to be
 * detached before its last owner lets go.
 */
#include "src/rtc/peer_connection_subscribe.h"

#include <memory>
#include <utility>

#include "api/rtp_receiver_interface.h"
#include "rtc_base/logging.h"
#include "src/common/peer_connection_callback.h"
#include "src/common/user_track_record_callback.h"
#include "src/rtc/audio_frame_decryptor.h"
#include "src/rtc/audio_sink.h"
#include "src/rtc/video_sink.h"

namespace zelvo {
namespace {

constexpr char kAddTrack[] = "zelvo::PeerConnectionSubscribe::OnAddTrack";

}  // namespace

PeerConnectionSubscribe::PeerConnectionSubscribe(
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory,
    IUserTrackRecordCallback* track_records)
    : PeerConnectionManager(std::move(factory), track_records, false) {}

void PeerConnectionSubscribe::OnAddTrack(
    rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver,
    const std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>>&
        streams) {
  RTC_LOG(LS_INFO) << kAddTrack;
  if (!receiver) {
    RTC_LOG(LS_ERROR) << kAddTrack << " receiver is null";
    return;
  }
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track =
      receiver->track();
  if (!track)
    return;
  const std::string track_id = track->id();
  bool known = false;
  bool has_callback = false;
  // The call runs at once, under the callback mutex, so capturing locals by reference is fine.
  // Only the lookup happens inside it; attaching waits until the mutex is free. The two flags tell
  // a missing callback from a callback that does not know the track.
  WithCallback([&](IPeerConnectionCallback* callback) {
    has_callback = true;
    known = callback->HasRemoteTrack(track_id);
  });
  if (!has_callback) {
    RTC_LOG(LS_ERROR) << kAddTrack << " pc_callback_ptr_ is null";
    return;
  }
  if (!known) {
    RTC_LOG(LS_ERROR) << kAddTrack
                      << " subscribe peerconnection no this track's record! "
                         "track id: "
                      << track_id;
    return;
  }
  // The receiver's media type is what justifies the downcasts below: the kit gives a video
  // receiver a video track and an audio receiver an audio track. Other types get no sink.
  switch (receiver->media_type()) {
    case cricket::MEDIA_TYPE_VIDEO:
      AttachVideo(track_id,
                  rtc::scoped_refptr<webrtc::VideoTrackInterface>(
                      static_cast<webrtc::VideoTrackInterface*>(track.get())));
      break;
    case cricket::MEDIA_TYPE_AUDIO:
      AttachAudio(track_id, receiver,
                  rtc::scoped_refptr<webrtc::AudioTrackInterface>(
                      static_cast<webrtc::AudioTrackInterface*>(track.get())));
      break;
    default:
      break;
  }
}

void PeerConnectionSubscribe::AttachVideo(
    const std::string& track_id,
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track) {
  IUserTrackRecordCallback::RecordPtr record =
      track_records()->GetTrackRecord(kRemoteRecords, track_id);
  if (!record)
    return;
  // Each attachment gets a sink of its own, fully set up before the track can deliver to it, so
  // the first frame already finds its callbacks.
  auto sink = std::make_shared<VideoSink>();
  rtc::scoped_refptr<webrtc::VideoTrackInterface> old_track;
  std::shared_ptr<rtc::VideoSinkInterface<webrtc::VideoFrame>> old_sink;
  {
    // One lock covers reading the callbacks and exchanging the pair, so another holder of the
    // mutex sees the old track with the old sink or the new with the new, never a mix.
    std::lock_guard<std::mutex> lock(record->shared_fields_mutex());
    ZVTrackInfo* info = record->GetTrackInfo();
    sink->SetRenderCallback(info->track_id, info->render_callback);
    sink->SetFrameListener(info->user_id, info->track_id,
                           info->video_frame_listener);
    // The locals keep the previous pair alive until RemoveSink has returned, since the old track
    // still points at the old sink. On a first attachment both are null and nothing is detached.
    old_track = std::move(info->video_track);
    old_sink = std::move(info->video_sink);
    info->video_track = track;
    info->video_sink = sink;
  }
  // The earlier sink receives nothing more once this returns.
  if (old_track && old_sink)
    old_track->RemoveSink(old_sink.get());
  // Default wants put no limit on resolution or frame rate. The track does not own the sink; the
  // reference stored in the record keeps it alive.
  track->AddOrUpdateSink(sink.get(), rtc::VideoSinkWants());
}

void PeerConnectionSubscribe::AttachAudio(
    const std::string& track_id,
    rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver,
    rtc::scoped_refptr<webrtc::AudioTrackInterface> track) {
  IUserTrackRecordCallback::RecordPtr record =
      track_records()->GetTrackRecord(kRemoteRecords, track_id);
  if (!record)
    return;
  auto sink = std::make_shared<AudioSink>();
  rtc::scoped_refptr<webrtc::AudioTrackInterface> old_track;
  std::shared_ptr<webrtc::AudioTrackSinkInterface> old_sink;
  {
    // The same exchange as for video: set up the sink and swap the pair under the lock, then
    // detach the old sink outside it.
    std::lock_guard<std::mutex> lock(record->shared_fields_mutex());
    ZVTrackInfo* info = record->GetTrackInfo();
    sink->SetFrameListener(info->user_id, info->track_id,
                           info->audio_frame_listener);
    old_track = std::move(info->audio_track);
    old_sink = std::move(info->audio_sink);
    info->audio_track = track;
    info->audio_sink = sink;
  }
  if (old_track && old_sink)
    old_track->RemoveSink(old_sink.get());
  // The decryptor belongs to the receiver and the sink to the track, which is why this method
  // takes both. Each attachment creates a new decryptor for the track id.
  receiver->SetFrameDecryptor(AudioFrameDecryptor::Create(track_id));
  track->AddSink(sink.get());
}

void PeerConnectionSubscribe::OnRemoveRemoteTrack(const std::string& track_id) {
  RTC_LOG(LS_INFO) << "zelvo::PeerConnectionSubscribe::OnRemoveRemoteTrack "
                      "track id:"
                   << track_id;
  if (!track_records())
    return;
  IUserTrackRecordCallback::RecordPtr record =
      track_records()->GetTrackRecord(kRemoteRecords, track_id);
  // A track without a record has nothing to detach, so a second removal of the same id ends here.
  if (!record)
    return;
  rtc::scoped_refptr<webrtc::VideoTrackInterface> video_track;
  std::shared_ptr<rtc::VideoSinkInterface<webrtc::VideoFrame>> video_sink;
  rtc::scoped_refptr<webrtc::AudioTrackInterface> audio_track;
  std::shared_ptr<webrtc::AudioTrackSinkInterface> audio_sink;
  {
    // The pointers are copied so that RemoveSink can run without the mutex. That call may have to
    // wait for a kit thread, and AttachVideo and AttachAudio take this same mutex on one, so
    // holding it could block both sides.
    std::lock_guard<std::mutex> lock(record->shared_fields_mutex());
    ZVTrackInfo* info = record->GetTrackInfo();
    video_track = info->video_track;
    video_sink = info->video_sink;
    audio_track = info->audio_track;
    audio_sink = info->audio_sink;
  }
  // No kit thread calls a sink after these return.
  if (video_track && video_sink)
    video_track->RemoveSink(video_sink.get());
  if (audio_track && audio_sink)
    audio_track->RemoveSink(audio_sink.get());
  // Comes last, because the record's references must not be the ones that free a sink still
  // attached to its track.
  track_records()->RemoveTrackRecord(kRemoteRecords, track_id);
}

}  // namespace zelvo
