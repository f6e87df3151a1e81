/*
 * Turns a negotiated pair of descriptions into running RTP streams and keeps them supplied with
 * bitrates and feedback. Update works out the wanted streams, keeps the unchanged ones, destroys
 * the others and builds what is new; OnTransportReady then lets tracks and capture into the send
 * streams. mutex_ guards the stream maps and transport_ready_ against feedback and statistics
 * calls, while streams are built and destroyed outside it. Outgoing packets pass through pacer_ at
 * the rate estimator_ gives; incoming ones arrive through demuxer_. RTP state saved from a
 * destroyed send stream carries over to its successor.
 */
#include "pc/media_path.h"

#include <algorithm>
#include <utility>

#include "call/rsfec_receive_stream_impl.h"
#include "media/base/remote_audio_source.h"
#include "media/base/remote_video_track_source.h"
#include "media/engine/degradation_preference.h"
#include "modules/rtp_rtcp/source/rtcp_transceiver.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "system_wrappers/include/clock.h"
#include "system_wrappers/include/field_trial.h"

namespace webrtc {

namespace {

// Opus gets this much of the estimate before video shares the rest.
constexpr int kAudioTargetBps = 64000;
// Floor for each video stream's share. It holds even when the estimate is lower, so the sum of the
// shares can exceed the estimate.
constexpr int kMinVideoTargetBps = 50000;

// Takes the first section of the type that is not rejected, so senders and receivers of one type
// all share that section's codecs and extensions. The result points into desc.
const cricket::MediaContentDescription* FindMedia(
    const cricket::SessionDescription& desc,
    cricket::MediaType type) {
  for (const cricket::ContentInfo& content : desc.contents()) {
    const cricket::MediaContentDescription* media = content.media_description();
    if (media && !content.rejected && media->type() == type)
      return media;
  }
  return nullptr;
}

// The cast is unchecked: the track must be a video track or null. Null, and a track without a
// source, count as no screencast.
bool IsScreencast(const MediaStreamTrackInterface* track) {
  const auto* video = static_cast<const VideoTrackInterface*>(track);
  return video && video->GetSource() && video->GetSource()->is_screencast();
}

bool IsVideoMediaCodec(const cricket::SdpCodec& codec) {
  return codec.IsNamed("H264") || codec.IsNamed("VP8");
}

// Parameters without a name are left out here and in ToAudioFormat, because a format holds its
// parameters by name.
SdpVideoFormat ToVideoFormat(const cricket::SdpCodec& codec) {
  SdpVideoFormat format(codec.name);
  for (const auto& param : codec.params) {
    if (!param.first.empty())
      format.parameters[param.first] = param.second;
  }
  return format;
}

SdpAudioFormat ToAudioFormat(const cricket::SdpCodec& codec) {
  SdpAudioFormat::Parameters parameters;
  for (const auto& param : codec.params) {
    if (!param.first.empty())
      parameters[param.first] = param.second;
  }
  // A description that gives no channel count leaves 0 here, which is read as mono.
  return SdpAudioFormat(codec.name, codec.clockrate,
                        std::max<size_t>(codec.channels, 1), parameters);
}

// The RTX payload type carrying `payload_type`; -1 when none.
int RtxPayloadTypeFor(const cricket::MediaContentDescription& media,
                      int payload_type) {
  // With H264 on 96 and rtx on 97 with apt=96, asking for 96 gives 97. An rtx entry without a
  // readable apt is passed over.
  for (const cricket::SdpCodec& codec : media.codecs()) {
    int apt = -1;
    if (codec.IsRtx() && codec.GetParam("apt", &apt) && apt == payload_type)
      return codec.id;
  }
  return -1;
}

// List order decides between several matches. The pointer is into the description, so it is good
// only while that lives.
const cricket::SdpCodec* FirstCodec(
    const cricket::MediaContentDescription& media,
    bool (*wanted)(const cricket::SdpCodec&)) {
  for (const cricket::SdpCodec& codec : media.codecs()) {
    if (wanted(codec))
      return &codec;
  }
  return nullptr;
}

bool IsOpus(const cricket::SdpCodec& codec) {
  return codec.IsNamed("opus");
}

bool IsRed(const cricket::SdpCodec& codec) {
  return codec.IsNamed("red");
}

bool IsRsfec(const cricket::SdpCodec& codec) {
  return codec.IsNamed(cricket::kRsfecCodecName);
}

constexpr char kRsfecTrial[] = "WebRTC-RSFEC-01";
constexpr char kRsfecAdvertisedTrial[] = "WebRTC-RSFEC-01-Advertised";

// The payload type both ends list for "rsfec-01" (the far end's number,
// which its receiver expects); -1 when not negotiated.
int NegotiatedRsfecPayloadType(const cricket::MediaContentDescription& local,
                               const cricket::MediaContentDescription& remote) {
  const cricket::SdpCodec* remote_rsfec = FirstCodec(remote, IsRsfec);
  if (!remote_rsfec || !FirstCodec(local, IsRsfec))
    return -1;
  return remote_rsfec->id;
}

// The FEC-FR partner of the first primary SSRC that has one; the others
// go unprotected.
void FillRsfecSendConfig(const cricket::StreamParams& stream,
                         VideoSendStream::Config* config) {
  // With primaries 1 and 2 whose FEC partners are 11 and 12, the config gets FEC SSRC 11
  // protecting {1}, and 12 is only logged. An rsfec.ssrc of 0 means that no partner has been taken
  // yet.
  for (uint32_t ssrc : config->ssrcs) {
    uint32_t fec_ssrc = 0;
    if (!stream.GetFecFrSsrc(ssrc, &fec_ssrc)) {
      RTC_LOG(LS_INFO) << "Not found fec ssrc";
      continue;
    }
    if (config->rsfec.ssrc != 0) {
      RTC_LOG(LS_INFO)
          << "Multiple RSFEC streams in local SDP, but our implementation "
             "only supports a single RSFEC stream. Will not enable RSFEC for "
             "proposed stream with SSRC: "
          << fec_ssrc << ".";
      continue;
    }
    config->rsfec.ssrc = fec_ssrc;
    config->rsfec.protected_media_ssrcs = {ssrc};
  }
}

// The media type in front keeps an audio and a video sender with the same id apart in
// send_streams_.
std::string SendKey(const RtpSender& sender) {
  return (sender.media_type() == cricket::MEDIA_TYPE_VIDEO ? "video:"
                                                           : "audio:") +
         sender.id();
}

}  // namespace

// The pointers passed in are not owned, and the demultiplexer is still used while the destructor
// takes the receive streams down, so it must outlive this object. The pacer gets the estimator's
// starting rate before any stream can send through it.
MediaPath::MediaPath(const Dependencies& dependencies,
                     Transport* transport,
                     RtpDemuxer* demuxer,
                     RtcpTransceiver* rtcp,
                     ReceiveStatistics* receive_statistics)
    : dependencies_(dependencies),
      demuxer_(demuxer),
      rtcp_(rtcp),
      receive_statistics_(receive_statistics),
      estimator_(Clock::GetRealTimeClock()),
      pacer_(transport),
      parameters_link_(std::make_shared<ParametersLink>()),
      recv_rsfec_payload_type_(dependencies.recv_rsfec_payload_type) {
  pacer_.SetTargetBitrate(estimator_.target_bps());
  parameters_link_->path = this;
}

// The link is cut first. Taking its mutex waits for a parameters callback that is running, and
// later ones find a null path, so no sender can call into an object being destroyed. The streams
// are then moved out under the lock and taken down without it.
MediaPath::~MediaPath() {
  {
    std::lock_guard<std::mutex> lock(parameters_link_->mutex);
    parameters_link_->path = nullptr;
  }
  std::map<std::string, SendEntry> send;
  std::map<uint32_t, ReceiveEntry> receive;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    send.swap(send_streams_);
    receive.swap(receive_streams_);
  }
  for (auto& entry : send)
    DestroySendEntry(&entry.second);
  for (auto& entry : receive)
    DestroyReceiveEntry(&entry.second);
}

// Called with each newly negotiated pair of descriptions. The wanted streams hold pointers into
// local and remote, so both must stay unchanged until this returns.
void MediaPath::Update(
    const cricket::SessionDescription& local,
    const cricket::SessionDescription& remote,
    const std::vector<rtc::scoped_refptr<RtpSender>>& senders,
    const std::vector<rtc::scoped_refptr<RtpReceiver>>& receivers) {
  // Comes first because the receive configs built below read the new payload type, and because a
  // change forces video receive streams to be rebuilt.
  const bool rsfec_changed = UpdateRecvRsfecPayloadType(local);
  std::map<std::string, WantedSend> wanted_send =
      WantedSendStreams(local, remote, senders);
  std::map<uint32_t, WantedReceive> wanted_receive =
      WantedReceiveStreams(local, remote, receivers);
  // Also removes from the wanted maps whatever goes on running, so that the two build steps see
  // just the streams that are missing.
  DropChangedStreams(rsfec_changed, &wanted_send, &wanted_receive);
  std::map<std::string, SendEntry> added_send = BuildSendEntries(wanted_send);
  std::map<uint32_t, ReceiveEntry> added_receive =
      BuildReceiveEntries(wanted_receive);
  std::lock_guard<std::mutex> lock(mutex_);
  // emplace never replaces an entry, and none is in the way here: a key still in a wanted map has
  // had its old stream dropped above.
  for (auto& added : added_send)
    send_streams_.emplace(added.first, std::move(added.second));
  for (auto& added : added_receive)
    receive_streams_.emplace(added.first, std::move(added.second));
  // New streams get their bitrate, and running ones a smaller or larger share, now that the number
  // of streams may differ.
  ApplyBitratesLocked();
}

// The lock is held just long enough to read the flag. Streams built before the transport is ready
// get neither track nor capture here; OnTransportReady makes up for it.
std::map<std::string, MediaPath::SendEntry> MediaPath::BuildSendEntries(
    const std::map<std::string, WantedSend>& wanted_send) {
  bool ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready = transport_ready_;
  }
  std::map<std::string, SendEntry> added;
  for (const auto& wanted : wanted_send) {
    absl::optional<SendEntry> entry =
        wanted.second.video
            ? BuildVideoSendEntry(wanted.first, wanted.second, ready)
            : BuildAudioSendEntry(wanted.second, ready);
    if (entry)
      added.emplace(wanted.first, std::move(*entry));
  }
  return added;
}

std::map<uint32_t, MediaPath::ReceiveEntry> MediaPath::BuildReceiveEntries(
    const std::map<uint32_t, WantedReceive>& wanted_receive) {
  std::map<uint32_t, ReceiveEntry> added;
  for (const auto& wanted : wanted_receive) {
    absl::optional<ReceiveEntry> entry =
        BuildReceiveEntry(wanted.first, wanted.second);
    if (entry)
      added.emplace(wanted.first, std::move(*entry));
  }
  return added;
}

// A sender gets no stream while the far end is not receiving (sendonly or inactive), while it has
// no SSRC, or when its media type has no accepted section on both sides. A stream that was running
// for it is then missing from the result, which is what makes DropChangedStreams remove it.
std::map<std::string, MediaPath::WantedSend> MediaPath::WantedSendStreams(
    const cricket::SessionDescription& local,
    const cricket::SessionDescription& remote,
    const std::vector<rtc::scoped_refptr<RtpSender>>& senders) const {
  std::map<std::string, WantedSend> wanted_send;
  for (const auto& sender : senders) {
    const cricket::MediaContentDescription* local_media =
        FindMedia(local, sender->media_type());
    const cricket::MediaContentDescription* remote_media =
        FindMedia(remote, sender->media_type());
    if (!local_media || !remote_media || sender->primary_ssrcs().empty() ||
        remote_media->direction() == RtpTransceiverDirection::kSendOnly ||
        remote_media->direction() == RtpTransceiverDirection::kInactive) {
      continue;
    }
    WantedSend wanted;
    wanted.sender = sender;
    if (sender->media_type() == cricket::MEDIA_TYPE_VIDEO)
      wanted.video = VideoSendConfig(*local_media, *remote_media, *sender);
    else
      wanted.audio = AudioSendConfig(*local_media, *remote_media, *sender);
    if (wanted.video || wanted.audio)
      wanted_send.emplace(SendKey(*sender), std::move(wanted));
  }
  return wanted_send;
}

// Keyed by the first primary SSRC, which stands for the whole stream. The far end's description
// must list that SSRC; otherwise the receiver gets no stream. WantedReceive keeps plain pointers
// to the stream and to the local section.
std::map<uint32_t, MediaPath::WantedReceive> MediaPath::WantedReceiveStreams(
    const cricket::SessionDescription& local,
    const cricket::SessionDescription& remote,
    const std::vector<rtc::scoped_refptr<RtpReceiver>>& receivers) {
  std::map<uint32_t, WantedReceive> wanted_receive;
  for (const auto& receiver : receivers) {
    const cricket::MediaContentDescription* local_media =
        FindMedia(local, receiver->media_type());
    const cricket::MediaContentDescription* remote_media =
        FindMedia(remote, receiver->media_type());
    const std::vector<uint32_t> primaries = receiver->primary_ssrcs();
    if (!local_media || !remote_media || primaries.empty())
      continue;
    const cricket::StreamParams* stream =
        remote_media->FindStreamBySsrc(primaries[0]);
    if (stream)
      wanted_receive[primaries[0]] = {stream, receiver, local_media};
  }
  return wanted_receive;
}

// Entries are taken out of the maps under the lock and destroyed after it is released, so that
// stopping a stream does not hold up feedback or statistics calls.
void MediaPath::DropChangedStreams(
    bool rsfec_changed,
    std::map<std::string, WantedSend>* wanted_send,
    std::map<uint32_t, WantedReceive>* wanted_receive) {
  std::vector<SendEntry> dropped_send;
  std::vector<ReceiveEntry> dropped_receive;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    TakeChangedSendStreamsLocked(wanted_send, &dropped_send);
    TakeChangedReceiveStreamsLocked(rsfec_changed, wanted_receive,
                                    &dropped_receive);
  }
  // Old streams go before new ones take their SSRCs.
  for (SendEntry& entry : dropped_send)
    DestroySendEntry(&entry);
  for (ReceiveEntry& entry : dropped_receive)
    DestroyReceiveEntry(&entry);
}

void MediaPath::TakeChangedSendStreamsLocked(
    std::map<std::string, WantedSend>* wanted_send,
    std::vector<SendEntry>* dropped) {
  for (auto it = send_streams_.begin(); it != send_streams_.end();) {
    auto wanted = wanted_send->find(it->first);
    // The same sender with an equal config keeps its stream, and with it the encoder. If the
    // sender is now a different object, or any compared setting differs, the stream is rebuilt.
    const bool same =
        wanted != wanted_send->end() &&
        wanted->second.sender == it->second.sender &&
        ((it->second.video && wanted->second.video &&
          SameVideoSend(it->second.video->config(), *wanted->second.video)) ||
         (it->second.audio && wanted->second.audio &&
          SameAudioSend(it->second.audio->config(), *wanted->second.audio)));
    if (same) {
      wanted_send->erase(wanted);  // the running stream stays
      ++it;
      continue;
    }
    dropped->push_back(std::move(it->second));
    it = send_streams_.erase(it);
  }
}

void MediaPath::TakeChangedReceiveStreamsLocked(
    bool rsfec_changed,
    std::map<uint32_t, WantedReceive>* wanted_receive,
    std::vector<ReceiveEntry>* dropped) {
  for (auto it = receive_streams_.begin(); it != receive_streams_.end();) {
    auto wanted = wanted_receive->find(it->first);
    // A video stream and its RS-FEC stream are rebuilt on a new RS-FEC
    // payload type.
    if (wanted != wanted_receive->end() &&
        wanted->second.receiver == it->second.receiver &&
        !(rsfec_changed && it->second.video)) {
      wanted_receive->erase(it->first);
      ++it;
      continue;
    }
    dropped->push_back(std::move(it->second));
    it = receive_streams_.erase(it);
  }
}

// Looks up the state that an earlier stream on the same SSRC left behind, so that the new one
// continues it instead of starting afresh. An SSRC not seen before adds nothing.
void MediaPath::AddRtpStates(VideoSendStream::Config* config) const {
  auto add = [this, config](uint32_t ssrc) {
    auto state = rtp_states_.find(ssrc);
    if (state != rtp_states_.end())
      config->rtp_states.insert(*state);
  };
  for (uint32_t ssrc : config->ssrcs)
    add(ssrc);
  for (uint32_t ssrc : config->rtx_ssrcs)
    add(ssrc);
  // The RS-FEC stream of a rebuilt send stream goes on too.
  if (config->rsfec.ssrc != 0)
    add(config->rsfec.ssrc);
}

absl::optional<MediaPath::SendEntry> MediaPath::BuildVideoSendEntry(
    const std::string& key,
    const WantedSend& wanted,
    bool ready) {
  SendEntry entry;
  entry.sender = wanted.sender;
  // A copy, because the saved states belong to the stream to be built and not to the wanted
  // config.
  VideoSendStream::Config config = *wanted.video;
  AddRtpStates(&config);
  entry.video = std::make_unique<VideoSendStream>(config, &pacer_);
  if (ready)
    AttachVideoSource(entry.sender->track(), entry.sender->GetParameters(),
                      &entry);
  std::shared_ptr<ParametersLink> link = parameters_link_;
  // The callback holds the link and not this object, since the sender may outlive it. It locks the
  // link's mutex first and mutex_ second, inside OnSenderParameters; code that needs both must
  // keep that order. The stream is looked up by key on each call, so a callback for a stream that
  // is gone does nothing.
  entry.sender->SetParametersCallback(
      [link, key](const RtpParameters& parameters) {
        std::lock_guard<std::mutex> lock(link->mutex);
        if (link->path)
          link->path->OnSenderParameters(key, parameters);
      });
  // A request for every image goes on in a rebuilt stream; a counted
  // one was spent on the stream it was made for.
  const RtpParameters parameters = entry.sender->GetParameters();
  if (!parameters.encodings.empty() &&
      parameters.encodings[0].sei_times == -1) {
    ForwardSei(parameters, &entry);
  }
  return entry;
}

absl::optional<MediaPath::SendEntry> MediaPath::BuildAudioSendEntry(
    const WantedSend& wanted,
    bool ready) {
  SendEntry entry;
  entry.sender = wanted.sender;
  AudioSendStream::Config config = *wanted.audio;
  auto state = rtp_states_.find(config.ssrc);
  if (state != rtp_states_.end())
    config.rtp_state = state->second;
  // Creation can fail, and the sender then has no stream. As the next Update finds none in the
  // map, it tries again.
  entry.audio = AudioSendStream::Create(config, &pacer_);
  if (!entry.audio)
    return absl::nullopt;
  if (ready)
    StartCapture(&entry);
  return entry;
}

// Builds the stream, then registers it with the demultiplexer. Whatever was made is undone on
// failure, so an entry that is returned is complete and a nullopt leaves nothing registered.
absl::optional<MediaPath::ReceiveEntry> MediaPath::BuildReceiveEntry(
    uint32_t ssrc,
    const WantedReceive& wanted) {
  ReceiveEntry entry;
  entry.receiver = wanted.receiver;
  RtpPacketSinkInterface* sink = nullptr;
  if (wanted.receiver->media_type() == cricket::MEDIA_TYPE_VIDEO) {
    // The FEC stream has to exist before the video stream, which is given a pointer to it. For the
    // same reason the video stream is destroyed first on every path that has both.
    const RSfecReceiveStream::Config rsfec =
        RsfecReceiveConfig(*wanted.local_media, *wanted.stream, ssrc);
    if (rsfec.IsCompleteAndEnabled())
      entry.rsfec = CreateRSfecReceiveStream(rsfec);
    entry.video =
        MakeVideoReceiveStream(*wanted.local_media, *wanted.stream, ssrc,
                               *wanted.receiver, entry.rsfec.get());
    sink = entry.video.get();
    if (!sink && entry.rsfec)
      DestroyRSfecReceiveStream(std::move(entry.rsfec));
  } else {
    entry.audio =
        MakeAudioReceiveStream(*wanted.local_media, ssrc, wanted.receiver);
    sink = entry.audio.get();
  }
  if (!sink)
    return absl::nullopt;
  // Fails when the SSRC already has a sink. Two streams cannot share one, so this one is given up.
  if (!demuxer_->AddSink(ssrc, sink)) {
    RTC_LOG(LS_WARNING) << "webrtc::MediaPath::Update SSRC " << ssrc
                        << " is taken; its stream is not received";
    entry.video.reset();
    if (entry.rsfec)
      DestroyRSfecReceiveStream(std::move(entry.rsfec));
    return absl::nullopt;
  }
  // Retransmissions arrive on their own SSRC and go to the same sink, which restores the original
  // packets from them.
  uint32_t rtx_ssrc = 0;
  if (entry.video && wanted.stream->GetFidSsrc(ssrc, &rtx_ssrc))
    demuxer_->AddSink(rtx_ssrc, sink);
  // Counted only once nothing can fail any more; DestroyReceiveEntry makes the matching
  // RemoveReceiveStream call.
  if (entry.audio && dependencies_.audio_state)
    dependencies_.audio_state->AddReceiveStream();
  return entry;
}

// Describes the video stream to send. Payload types and header extensions come from the far end's
// section, because it receives the packets and expects its own numbers; the RTX and FEC SSRCs come
// from ours.
absl::optional<VideoSendStream::Config> MediaPath::VideoSendConfig(
    const cricket::MediaContentDescription& local,
    const cricket::MediaContentDescription& remote,
    const RtpSender& sender) const {
  if (!dependencies_.video_encoder_factory)
    return absl::nullopt;
  const cricket::SdpCodec* codec = FirstCodec(remote, IsVideoMediaCodec);
  if (!codec)
    return absl::nullopt;
  VideoSendStream::Config config;
  config.ssrcs = sender.primary_ssrcs();
  config.payload_type = codec->id;
  config.rtx_payload_type = RtxPayloadTypeFor(remote, codec->id);
  const cricket::StreamParams* stream = local.FindStreamById(sender.id());
  // RTX is all or nothing. If primaries 1 and 2 have a partner only for 1, the list is cleared
  // again, so rtx_ssrcs either matches ssrcs entry by entry or is empty.
  for (uint32_t ssrc : config.ssrcs) {
    uint32_t rtx_ssrc = 0;
    if (config.rtx_payload_type < 0 || !stream ||
        !stream->GetFidSsrc(ssrc, &rtx_ssrc)) {
      config.rtx_ssrcs.clear();
      break;
    }
    config.rtx_ssrcs.push_back(rtx_ssrc);
  }
  config.format = ToVideoFormat(*codec);
  auto* track = static_cast<VideoTrackInterface*>(sender.track().get());
  config.is_screencast =
      track && track->GetSource() && track->GetSource()->is_screencast();
  config.encoder_factory = dependencies_.video_encoder_factory;
  config.extensions = remote.rtp_header_extensions();
  const int rsfec_payload_type = NegotiatedRsfecPayloadType(local, remote);
  // A negotiated payload type is not enough to send FEC: the field trial must be on as well.
  // Without it the config keeps its defaults, and media goes out unprotected.
  if (rsfec_payload_type >= 0 && !field_trial::IsEnabled(kRsfecTrial)) {
    RTC_LOG(LS_INFO) << "Remote supports rsfec-01, but we will not send since "
                     << "WebRTC-RSFEC-01 field trial is not enabled.";
  } else if (rsfec_payload_type >= 0) {
    config.rsfec.payload_type = rsfec_payload_type;
    if (stream)
      FillRsfecSendConfig(*stream, &config);
  }
  return config;
}

// Leaves out rtp_states, which is filled in only when a stream is built: a wanted config has none,
// so comparing it would make a continued stream look changed. A setting added to the config must
// be added here too, or a change to it will not reach a running stream.
bool MediaPath::SameVideoSend(const VideoSendStream::Config& a,
                              const VideoSendStream::Config& b) {
  return a.ssrcs == b.ssrcs && a.rtx_ssrcs == b.rtx_ssrcs &&
         a.payload_type == b.payload_type &&
         a.rtx_payload_type == b.rtx_payload_type && a.format == b.format &&
         a.extensions == b.extensions && a.is_screencast == b.is_screencast &&
         a.rsfec.payload_type == b.rsfec.payload_type &&
         a.rsfec.ssrc == b.rsfec.ssrc &&
         a.rsfec.protected_media_ssrcs == b.rsfec.protected_media_ssrcs;
}

bool MediaPath::SameAudioSend(const AudioSendStream::Config& a,
                              const AudioSendStream::Config& b) {
  return a.ssrc == b.ssrc && a.encoder.payload_type == b.encoder.payload_type &&
         a.encoder.format == b.encoder.format &&
         a.encoder.red_payload_type == b.encoder.red_payload_type &&
         a.extensions == b.extensions;
}

absl::optional<AudioSendStream::Config> MediaPath::AudioSendConfig(
    const cricket::MediaContentDescription& local,
    const cricket::MediaContentDescription& remote,
    const RtpSender& sender) const {
  if (!dependencies_.audio_encoder_factory)
    return absl::nullopt;
  const cricket::SdpCodec* opus = FirstCodec(remote, IsOpus);
  if (!opus)
    return absl::nullopt;
  AudioSendStream::Config config;
  // Element 0 exists because WantedSendStreams skips senders without SSRCs. An audio stream uses
  // just the first one.
  config.ssrc = sender.primary_ssrcs()[0];
  config.encoder.encoder_factory = dependencies_.audio_encoder_factory;
  config.encoder.payload_type = opus->id;
  config.encoder.format = ToAudioFormat(*opus);
  // Redundancy only as negotiated: we listed "red" (only while its switch
  // was on) and so did the far end, at the voice codec's rate and channels.
  if (FirstCodec(local, IsRed)) {
    for (const cricket::SdpCodec& codec : remote.codecs()) {
      if (IsRed(codec) && codec.clockrate == opus->clockrate &&
          codec.channels == opus->channels) {
        config.encoder.red_payload_type = codec.id;
        break;
      }
    }
  }
  config.extensions = remote.rtp_header_extensions();
  return config;
}

// The FEC SSRC is filled in only when the trial is on and the far end pairs one with this SSRC.
// Otherwise the config stays incomplete, and BuildReceiveEntry asks IsCompleteAndEnabled before it
// creates a stream. This trial is not the one that governs sending.
RSfecReceiveStream::Config MediaPath::RsfecReceiveConfig(
    const cricket::MediaContentDescription& local,
    const cricket::StreamParams& stream,
    uint32_t ssrc) const {
  RSfecReceiveStream::Config config;
  config.payload_type = recv_rsfec_payload_type_;
  uint32_t fec_ssrc = 0;
  if (field_trial::IsEnabled(kRsfecAdvertisedTrial) &&
      stream.GetFecFrSsrc(ssrc, &fec_ssrc)) {
    config.remote_ssrc = fec_ssrc;
    config.protected_media_ssrcs = {ssrc};
    config.rtp_header_extensions = local.rtp_header_extensions();
  }
  return config;
}

// Reads the number from our own description, since the far end sends with the numbers we listed.
// Returns true only on a change; -1 stands for no RS-FEC, so gaining or losing it counts as one.
bool MediaPath::UpdateRecvRsfecPayloadType(
    const cricket::SessionDescription& local) {
  const cricket::MediaContentDescription* video =
      FindMedia(local, cricket::MEDIA_TYPE_VIDEO);
  const cricket::SdpCodec* rsfec =
      video ? FirstCodec(*video, IsRsfec) : nullptr;
  const int payload_type = rsfec ? rsfec->id : -1;
  if (payload_type == recv_rsfec_payload_type_)
    return false;
  RTC_LOG(LS_INFO) << "Changing RSFEC payload type (recv) from "
                   << recv_rsfec_payload_type_ << " to " << payload_type;
  recv_rsfec_payload_type_ = payload_type;
  return true;
}

std::unique_ptr<RSfecReceiveStream> MediaPath::CreateRSfecReceiveStream(
    const RSfecReceiveStream::Config& config) {
  // It takes packets of its SSRC from the demultiplexer as soon as it is
  // built.
  return std::make_unique<RSfecReceiveStreamImpl>(Clock::GetRealTimeClock(),
                                                  demuxer_, config, this);
}

void MediaPath::DestroyRSfecReceiveStream(
    std::unique_ptr<RSfecReceiveStream> stream) {
  // Its destructor leaves the demultiplexer, waiting out a delivery.
  stream.reset();
}

// Called by the RS-FEC stream with a packet it has rebuilt. The packet goes back through the
// demultiplexer and so reaches the video stream like a received one, but marked as recovered and
// stamped with the time of recovery. Bytes that do not parse as RTP are dropped.
void MediaPath::OnRecoveredPacket(const uint8_t* packet, size_t length) {
  RtpPacketReceived parsed;
  if (!parsed.Parse(packet, length))
    return;
  parsed.set_recovered(true);
  parsed.set_arrival_time_ms(rtc::TimeMillis());
  demuxer_->OnRtpPacket(parsed);
}

// Collects what the stream needs from our section, whose payload types the far end uses when it
// sends to us. Returns null without a decoder factory or without a codec we handle. The receiver's
// track must be a remote video track, as the casts are unchecked.
std::unique_ptr<VideoReceiveStream> MediaPath::MakeVideoReceiveStream(
    const cricket::MediaContentDescription& local,
    const cricket::StreamParams& stream,
    uint32_t ssrc,
    const RtpReceiver& receiver,
    RSfecReceiveStream* rsfec) {
  if (!dependencies_.video_decoder_factory)
    return nullptr;
  VideoReceiveStream::Config config;
  config.remote_ssrc = ssrc;
  stream.GetFidSsrc(ssrc, &config.rtx_ssrc);
  bool first_codec = true;
  for (const cricket::SdpCodec& codec : local.codecs()) {
    int apt = -1;
    if (IsVideoMediaCodec(codec) && first_codec) {
      // The codecs of a description share their feedback in practice; the
      // first, the one sent, says how the far end takes key-frame requests.
      first_codec = false;
      // FIR is used only when the codec lists "ccm fir" and not "nack pli"; with both listed, PLI
      // wins.
      config.key_frame_request_by_fir =
          !codec.HasFeedbackParam({"nack", "pli"}) &&
          codec.HasFeedbackParam({"ccm", "fir"});
    }
    // With H264 on 96 and rtx on 97 with apt=96, codecs gets 96 and the RTX map gets 97 to 96, so
    // a packet of type 97 is taken as a repair of type 96.
    if (IsVideoMediaCodec(codec))
      config.codecs.emplace(codec.id, ToVideoFormat(codec));
    else if (codec.IsRtx() && codec.GetParam("apt", &apt))
      config.rtx_associated_payload_types[codec.id] = apt;
  }
  if (config.codecs.empty())
    return nullptr;
  auto* track = static_cast<VideoTrackInterface*>(receiver.track().get());
  config.sink =
      static_cast<RemoteVideoTrackSource*>(track->GetSource())->sink();
  config.decoder_factory = dependencies_.video_decoder_factory;
  config.rtcp = rtcp_;
  config.receive_statistics = receive_statistics_;
  for (const RtpExtension& extension : local.rtp_header_extensions()) {
    // The delay estimate needs send times. If this extension is not negotiated, the stream gets no
    // estimator and adds nothing to the estimate that MaybeSendRemb reports.
    if (extension.uri == RtpExtension::kAbsSendTimeUri) {
      config.abs_send_time_id = extension.id;
      config.bitrate_estimator = &remote_estimator_;
    }
  }
  // Lets the FEC stream see the media packets as well: it can rebuild a lost one only from the
  // others that its FEC packet covers.
  if (rsfec)
    config.secondary_sinks.push_back(rsfec);
  return std::make_unique<VideoReceiveStream>(config);
}

std::unique_ptr<AudioReceiveStream> MediaPath::MakeAudioReceiveStream(
    const cricket::MediaContentDescription& local,
    uint32_t ssrc,
    rtc::scoped_refptr<RtpReceiver> receiver) const {
  if (!dependencies_.audio_decoder_factory)
    return nullptr;
  const cricket::SdpCodec* opus = FirstCodec(local, IsOpus);
  if (!opus)
    return nullptr;
  AudioReceiveStream::Config config;
  config.remote_ssrc = ssrc;
  config.payload_type = opus->id;
  config.format = ToAudioFormat(*opus);
  if (const cricket::SdpCodec* red = FirstCodec(local, IsRed))
    config.red_payload_type = red->id;
  config.decoder_factory = dependencies_.audio_decoder_factory;
  if (dependencies_.audio_state)
    config.mixer = dependencies_.audio_state->mixer_ref();
  auto* track = static_cast<AudioTrackInterface*>(receiver->track().get());
  rtc::scoped_refptr<RemoteAudioSource> source(
      static_cast<RemoteAudioSource*>(track->GetSource()));
  // A plain pointer. The playout gain callback below captures a counted reference to the same
  // source, which keeps it alive for as long as the callback exists.
  config.sink = source.get();
  // The track's SetVolume is the stream's playout gain.
  config.playout_gain = [source] { return source->volume(); };
  // Asks the receiver each time instead of storing a decryptor, so one that is set or replaced
  // later takes effect without a new stream. The capture keeps the receiver alive.
  config.decryptor = [receiver] { return receiver->GetFrameDecryptor(); };
  return AudioReceiveStream::Create(config);
}

// Runs when the application changes a sender's parameters. Audio streams are passed over here and
// pick up their limits in ApplyBitratesLocked. The preference is checked against the track already
// attached; a replaced track is noticed at the next bitrate update.
void MediaPath::OnSenderParameters(const std::string& key,
                                   const RtpParameters& parameters) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = send_streams_.find(key);
  if (it == send_streams_.end() || !it->second.video)
    return;
  ForwardSei(parameters, &it->second);
  if (transport_ready_ &&
      DegradationPreferenceFor(it->second.source_track.get(), parameters) !=
          it->second.degradation_preference) {
    AttachVideoSource(it->second.source_track, parameters, &it->second);
  }
}

// Only the first encoding's fields are used. The last request forwarded is remembered in the
// entry, so a rebuilt stream starts without one.
void MediaPath::ForwardSei(const RtpParameters& parameters, SendEntry* entry) {
  if (parameters.encodings.empty())
    return;
  const RtpEncodingParameters& first = parameters.encodings[0];
  SeiRequest request{first.sei_times, first.sei_content, first.sei_uuid};
  // Bitrate updates carry the same fields again; only a new request
  // restarts the count.
  if (entry->sei == request)
    return;
  RTC_LOG(LS_VERBOSE) << "update sei times " << first.sei_times.value_or(0)
                      << " content length " << first.sei_content.size();
  entry->video->UpdateSeiInfo(first.sei_times, first.sei_content,
                              first.sei_uuid);
  entry->sei = std::move(request);
}

// Capture is detached before the stream stops, so no more audio is delivered to a sink about to
// go. StopSending hands back the final RTP state for each SSRC, which must be stored before the
// reset and is read again when a stream is built on that SSRC.
void MediaPath::DestroySendEntry(SendEntry* entry) {
  if (entry->audio && entry->capturing && dependencies_.audio_state)
    dependencies_.audio_state->RemoveSendStream(entry->audio->capture_sink());
  if (entry->video) {
    for (const auto& state : entry->video->StopSending())
      rtp_states_[state.first] = state.second;
  }
  if (entry->audio)
    rtp_states_[entry->audio->config().ssrc] = entry->audio->StopSending();
  entry->video.reset();
  entry->audio.reset();
}

// The capturing flag makes a second call harmless and tells DestroySendEntry whether there is a
// sink to remove. Without an audio state it stays false.
void MediaPath::StartCapture(SendEntry* entry) {
  if (entry->capturing || !dependencies_.audio_state)
    return;
  entry->capturing = true;
  dependencies_.audio_state->AddSendStream(entry->audio->capture_sink());
}

DegradationPreference MediaPath::DegradationPreferenceFor(
    const MediaStreamTrackInterface* track,
    const RtpParameters& parameters) const {
  return cricket::GetDegradationPreference(
      parameters.degradation_preference,
      dependencies_.enable_cpu_overuse_detection, IsScreencast(track));
}

void MediaPath::AttachVideoSource(
    rtc::scoped_refptr<MediaStreamTrackInterface> track,
    const RtpParameters& parameters,
    SendEntry* entry) {
  // Worked out before the move below, which empties track. The track and the preference are both
  // remembered, so that later checks attach again only when one of them differs.
  entry->degradation_preference =
      DegradationPreferenceFor(track.get(), parameters);
  entry->source_track = std::move(track);
  entry->video->SetSource(
      static_cast<VideoTrackInterface*>(entry->source_track.get()),
      entry->degradation_preference);
}

void MediaPath::OnTransportReady() {
  std::vector<SendEntry*> audio;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (transport_ready_)
      return;
    // Must be set before ApplyBitratesLocked, which attaches video tracks only when it is true.
    // Later calls return above, so this runs once.
    transport_ready_ = true;
    // Video streams attach to their tracks here; a new encoder's first
    // frame is a key frame.
    ApplyBitratesLocked();
    // Collects pointers so that capture can start without the lock. They stay good after it is
    // released because a std::map does not move its elements.
    for (auto& entry : send_streams_) {
      if (entry.second.audio)
        audio.push_back(&entry.second);
    }
  }
  // The entries change only on this thread.
  for (SendEntry* entry : audio)
    StartCapture(entry);
}

void MediaPath::DestroyReceiveEntry(ReceiveEntry* entry) {
  // After this no packet reaches the stream.
  if (entry->video)
    demuxer_->RemoveSink(entry->video.get());
  if (entry->audio) {
    demuxer_->RemoveSink(entry->audio.get());
    if (dependencies_.audio_state)
      dependencies_.audio_state->RemoveReceiveStream();
  }
  // The video stream holds a plain pointer to the FEC stream among its secondary sinks, so it has
  // to go first.
  entry->video.reset();
  if (entry->rsfec)
    DestroyRSfecReceiveStream(std::move(entry->rsfec));
  entry->audio.reset();
}

void MediaPath::OnNack(uint32_t ssrc,
                       const std::vector<uint16_t>& sequence_numbers) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : send_streams_) {
    if (entry.second.video && entry.second.video->HasSsrc(ssrc))
      entry.second.video->OnNack(ssrc, sequence_numbers);
  }
}

void MediaPath::OnKeyFrameRequest(uint32_t ssrc) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : send_streams_) {
    if (entry.second.video)
      entry.second.video->OnKeyFrameRequest(ssrc);
  }
}

// Takes one report block from the far end about a stream we send. A negative rtt_ms means that no
// round trip was measured: the loss still reaches the estimator, but no stream is given a time.
void MediaPath::OnReportBlock(uint32_t ssrc,
                              uint8_t fraction_lost,
                              int64_t rtt_ms) {
  estimator_.UpdateReceiverBlock(fraction_lost, rtt_ms);
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : send_streams_) {
    if (entry.second.video && rtt_ms >= 0 && entry.second.video->HasSsrc(ssrc))
      entry.second.video->OnRtt(rtt_ms);
  }
  // The round trip belongs to the path and not to one stream, so the video we receive gets it too,
  // whatever SSRC was reported on.
  for (auto& entry : receive_streams_) {
    if (entry.second.video && rtt_ms >= 0)
      entry.second.video->OnRtt(rtt_ms);
  }
  ApplyBitratesLocked();
}

// Gives the round trip to receiving video only; the send-side estimator and the bitrates are not
// touched.
void MediaPath::OnReceiverRtt(int64_t rtt_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : receive_streams_) {
    if (entry.second.video)
      entry.second.video->OnRtt(rtt_ms);
  }
}

void MediaPath::OnRemb(int64_t bitrate_bps) {
  estimator_.UpdateReceiverEstimate(bitrate_bps);
  std::lock_guard<std::mutex> lock(mutex_);
  ApplyBitratesLocked();
}

// Meant to be called regularly, since the send estimate ages here. The SSRCs are copied out under
// the lock and the message is sent after it. Without received video no REMB goes out, though the
// send side has been updated by then.
void MediaPath::MaybeSendRemb() {
  // Also the send side's tick: feedback that stops arriving lowers the
  // rate.
  estimator_.UpdateEstimate();
  std::vector<uint32_t> ssrcs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ApplyBitratesLocked();
    for (const auto& entry : receive_streams_) {
      if (entry.second.video)
        ssrcs.push_back(entry.first);
    }
  }
  if (ssrcs.empty())
    return;
  // What the delay of the arriving video allows; nothing before the
  // estimator has seen a window of it.
  const absl::optional<int64_t> estimate = remote_estimator_.LatestEstimate();
  if (estimate)
    rtcp_->SendRemb(*estimate, ssrcs);
}

// Shares the estimate out among the send streams and applies what the application may have altered
// since. The pacer gets the whole target. The caller holds mutex_.
void MediaPath::ApplyBitratesLocked() {
  const int64_t target = estimator_.target_bps();
  pacer_.SetTargetBitrate(target);
  int video_streams = 0;
  int64_t audio_share = 0;
  for (const auto& entry : send_streams_) {
    if (entry.second.video)
      ++video_streams;
    else
      audio_share += kAudioTargetBps;
  }
  // With a target of 1000000, one audio and two video streams, each video stream gets (1000000 -
  // 64000) / 2 = 468000. At a target of 50000 with one of each, the remainder is -14000 and the
  // floor of 50000 applies.
  const int64_t video_target =
      video_streams == 0
          ? 0
          : std::max<int64_t>((target - audio_share) / video_streams,
                              kMinVideoTargetBps);
  for (auto& entry : send_streams_) {
    const RtpParameters parameters = entry.second.sender->GetParameters();
    // The limit is read from the last encoding and applies to the stream as a whole; unset means
    // no limit from the application.
    const absl::optional<int> max_bps =
        parameters.encodings.empty()
            ? absl::nullopt
            : parameters.encodings.back().max_bitrate_bps;
    if (entry.second.video) {
      // The application may change the track or the preference at any
      // time.
      rtc::scoped_refptr<MediaStreamTrackInterface> track =
          entry.second.sender->track();
      if (transport_ready_ &&
          (track != entry.second.source_track ||
           DegradationPreferenceFor(track.get(), parameters) !=
               entry.second.degradation_preference)) {
        AttachVideoSource(track, parameters, &entry.second);
      }
      entry.second.video->SetMaxBitrate(max_bps);
      entry.second.video->SetTargetBitrate(static_cast<int>(video_target));
    } else {
      entry.second.audio->SetTargetBitrate(kAudioTargetBps, max_bps);
      rtc::scoped_refptr<MediaStreamTrackInterface> track =
          entry.second.sender->track();
      // A disabled track mutes the stream and leaves it running. A sender without a track is not
      // muted by this.
      entry.second.audio->SetMuted(track && !track->enabled());
    }
  }
}

// Finds the video stream that owns the SSRC, then the layer that matches it. Frame and
// retransmission figures are the layer's own, while the encoder and FEC figures cover the whole
// stream and are the same for each of its layers. Fields without a source keep what the caller put
// there.
void MediaPath::FillOutboundStats(uint32_t ssrc,
                                  RTCOutboundRTPStreamStats* out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : send_streams_) {
    if (!entry.second.video || !entry.second.video->HasSsrc(ssrc))
      continue;
    const VideoSendStream::Stats stats = entry.second.video->GetStats();
    for (const VideoSendStream::LayerStats& layer : stats.layers) {
      if (layer.ssrc != ssrc)
        continue;
      out->frames_encoded = static_cast<uint32_t>(layer.frames_encoded);
      out->qp_sum = static_cast<uint64_t>(layer.qp_sum);
      out->frame_width = static_cast<uint32_t>(layer.width);
      out->frame_height = static_cast<uint32_t>(layer.height);
      out->frames_sent = static_cast<uint32_t>(layer.frames_sent);
      out->retransmitted_packets_sent =
          static_cast<uint64_t>(layer.retransmitted_packets);
      out->retransmitted_bytes_sent =
          static_cast<uint64_t>(layer.retransmitted_bytes);
    }
    const VideoStreamEncoder::Stats& encoder = stats.encoder;
    out->encoder_name = encoder.encoder_implementation_name;
    out->input_frames_per_second = encoder.input_frame_rate;
    out->drop_frames_by_capture =
        static_cast<uint32_t>(encoder.frames_dropped_by_capture);
    out->drop_frames_by_encoder =
        static_cast<uint32_t>(encoder.frames_dropped_by_encoder);
    out->drop_frames_by_rate_limiter =
        static_cast<uint32_t>(encoder.frames_dropped_by_rate_limiter);
    if (stats.rsfec && stats.rsfec->packets_sent > 0) {
      out->fec_packets_sent = static_cast<uint32_t>(stats.rsfec->packets_sent);
    }
    // The mean time per frame in milliseconds: 300 ms over 100 frames gives 3.0. It is left alone
    // until a frame has been encoded, which also avoids a division by zero.
    if (encoder.frames_encoded > 0 && encoder.total_encode_time_ms > 0) {
      out->encode_avg_time = static_cast<double>(encoder.total_encode_time_ms) /
                             encoder.frames_encoded;
    }
  }
}

void MediaPath::FillSenderTrackStats(const std::string& track_id,
                                     RTCMediaStreamTrackStats* out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : send_streams_) {
    // The id compared is the sender's, not that of the track it currently carries.
    if (entry.second.sender->id() != track_id)
      continue;
    if (entry.second.audio) {
      out->audio_redundant_count = static_cast<uint64_t>(
          entry.second.audio->GetStats().encoder.redundant_packets);
      if (dependencies_.audio_state) {
        // Scales a 16-bit peak to 0..1, so 32767 gives 1.0. The level is that of the shared
        // capture, the same for all audio senders.
        out->audio_level = dependencies_.audio_state->capture_level() / 32767.0;
      }
    } else if (entry.second.video) {
      const VideoSendStream::Stats stats = entry.second.video->GetStats();
      if (!stats.layers.empty()) {
        // With several layers, the last one speaks for the track.
        out->frame_width = static_cast<uint32_t>(stats.layers.back().width);
        out->frame_height = static_cast<uint32_t>(stats.layers.back().height);
        out->frames_sent =
            static_cast<uint32_t>(stats.layers.back().frames_sent);
      }
    }
  }
}

// The SSRC must be the primary one that keys the receive stream; an RTX or FEC SSRC finds nothing
// and leaves out as it was. Audio fills in just the jitter buffer fields.
void MediaPath::FillInboundStats(uint32_t ssrc,
                                 RTCInboundRTPStreamStats* out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = receive_streams_.find(ssrc);
  if (it == receive_streams_.end())
    return;
  if (it->second.audio) {
    const AudioReceiveStream::Stats stats = it->second.audio->GetStats();
    out->jitter_buffer_delay = stats.jitter_buffer.jitter_buffer_delay_seconds;
    out->jitter_buffer_emitted_count =
        static_cast<uint64_t>(stats.jitter_buffer.jitter_buffer_emitted_count);
  }
  if (!it->second.video)
    return;
  const VideoReceiveStream::Stats stats = it->second.video->GetStats();
  out->frames_decoded = static_cast<uint32_t>(stats.pipeline.frames_decoded);
  out->decoder_name = stats.pipeline.decoder_implementation;
  out->fec_packets_received =
      it->second.rsfec ? static_cast<uint32_t>(
                             it->second.rsfec->GetStats().fec_packets_received)
                       : 0;
  // Stays in milliseconds, unlike the freeze and jitter buffer times below, which are turned into
  // seconds: 1500 ms of freezes becomes 1.5.
  out->decode_cost_time =
      static_cast<double>(stats.pipeline.total_decode_time_ms);
  out->nack_count = static_cast<uint32_t>(stats.nack_sent);
  out->pli_count = static_cast<uint32_t>(stats.pli_sent);
  out->fir_count = static_cast<uint32_t>(stats.fir_sent);
  out->frames_dropped = static_cast<uint32_t>(stats.pipeline.frames_dropped);
  out->freeze_count = static_cast<uint32_t>(stats.pipeline.freeze_count);
  out->total_freezes_duration =
      stats.pipeline.total_freezes_duration_ms / 1000.0;
  out->jitter_buffer_delay =
      stats.pipeline.total_jitter_buffer_delay_ms / 1000.0;
  out->jitter_buffer_emitted_count =
      static_cast<uint64_t>(stats.pipeline.jitter_buffer_emitted_count);
}

// Reports the same streams as FillInboundStats, but as a track's figures: picture size and frame
// counts for video, level and concealment for audio. An unknown SSRC leaves out untouched.
void MediaPath::FillReceiverTrackStats(uint32_t ssrc,
                                       RTCMediaStreamTrackStats* out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = receive_streams_.find(ssrc);
  if (it == receive_streams_.end())
    return;
  if (it->second.video) {
    const VideoReceivePipeline::Stats stats =
        it->second.video->GetStats().pipeline;
    out->frame_width = static_cast<uint32_t>(stats.frame_width);
    out->frame_height = static_cast<uint32_t>(stats.frame_height);
    out->frames_received = static_cast<uint32_t>(stats.frames_received);
    out->frames_decoded = static_cast<uint32_t>(stats.frames_decoded);
    out->jitter_buffer_delay = stats.total_jitter_buffer_delay_ms / 1000.0;
    out->jitter_buffer_emitted_count =
        static_cast<uint64_t>(stats.jitter_buffer_emitted_count);
    out->total_frames_duration = stats.total_frames_duration_ms / 1000.0;
    out->total_freezes_duration = stats.total_freezes_duration_ms / 1000.0;
  } else if (it->second.audio) {
    const AudioReceiveStream::Stats stats = it->second.audio->GetStats();
    out->audio_level = stats.audio_level / 32767.0;
    out->total_samples_received =
        static_cast<uint64_t>(stats.jitter_buffer.total_samples_received);
    out->concealed_samples =
        static_cast<uint64_t>(stats.jitter_buffer.concealed_samples);
    out->silent_concealed_samples =
        static_cast<uint64_t>(stats.jitter_buffer.silent_concealed_samples);
    out->concealment_events =
        static_cast<uint64_t>(stats.jitter_buffer.concealment_events);
    out->jitter_buffer_delay = stats.jitter_buffer.jitter_buffer_delay_seconds;
    out->jitter_buffer_emitted_count =
        static_cast<uint64_t>(stats.jitter_buffer.jitter_buffer_emitted_count);
  }
}

}  // namespace webrtc
