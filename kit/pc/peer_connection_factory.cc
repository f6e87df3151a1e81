/*
 * Sets up what peer connections share and hands it to each new one: three threads, a codec and
 * header extension set, the media engines' parts and one audio state. A connection is made on the
 * signalling thread, where the stored capabilities are first cut down to what may be offered. That
 * same filtered copy goes both to the connection and to its media path, so the two agree on
 * payload types. SetMediaCapabilities writes the stored set on the same thread that reads it,
 * which is why no lock guards it.
 */
#include "pc/peer_connection_factory.h"

#include <algorithm>
#include <set>

#include <utility>

#include "media/base/audio_track.h"
#include "media/base/local_audio_source.h"
#include "media/base/video_track.h"
#include "modules/video_coding/codecs/h264/include/h264.h"
#include "pc/local_video_codecs.h"
#include "pc/media_stream.h"
#include "pc/peer_connection.h"
#include "rtc_base/ref_counted_object.h"
#include "system_wrappers/include/field_trial.h"

namespace webrtc {

PeerConnectionMediaDependencies::PeerConnectionMediaDependencies() = default;
// Move only: the encoder and decoder factories for video are held by unique_ptr, so the parts have
// one owner and pass from the caller through Create into the factory's media_.
PeerConnectionMediaDependencies::PeerConnectionMediaDependencies(
    PeerConnectionMediaDependencies&&) = default;
PeerConnectionMediaDependencies& PeerConnectionMediaDependencies::operator=(
    PeerConnectionMediaDependencies&&) = default;
PeerConnectionMediaDependencies::~PeerConnectionMediaDependencies() = default;

rtc::scoped_refptr<PeerConnectionFactory> PeerConnectionFactory::Create(
    rtc::Thread* network_thread,
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread,
    const cricket::MediaCapabilities& capabilities,
    PeerConnectionMediaDependencies media) {
  return new rtc::RefCountedObject<PeerConnectionFactory>(
      network_thread, worker_thread, signaling_thread, capabilities,
      std::move(media));
}

rtc::Thread* PeerConnectionFactory::UseOrMake(
    rtc::Thread* given,
    const char* name,
    std::unique_ptr<rtc::Thread>* owned) {
  // A given thread leaves `owned` null, so the factory never destroys it. Otherwise the new thread
  // is named and started before it is returned, since CreatePeerConnection and
  // SetMediaCapabilities block on Invoke and need a running thread.
  if (given)
    return given;
  *owned = rtc::Thread::Create();
  (*owned)->SetName(name, nullptr);
  (*owned)->Start();
  return owned->get();
}

// The initializers depend on the member order in the class. The owned_ pointers are declared
// before the raw ones, so they are already constructed when UseOrMake stores a thread in them.
// media_ is declared before audio_state_, which must read media_ because the `media` parameter has
// been moved from by then.
PeerConnectionFactory::PeerConnectionFactory(
    rtc::Thread* network_thread,
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread,
    const cricket::MediaCapabilities& capabilities,
    PeerConnectionMediaDependencies media)
    : network_thread_(
          UseOrMake(network_thread, "network_thread", &owned_network_thread_)),
      worker_thread_(
          UseOrMake(worker_thread, "worker_thread", &owned_worker_thread_)),
      signaling_thread_(UseOrMake(signaling_thread,
                                  "signaling_thread",
                                  &owned_signaling_thread_)),
      capabilities_(capabilities),
      media_(std::move(media)),
      audio_state_(AudioState::Create(media_.audio_device_module,
                                      media_.audio_mixer,
                                      media_.audio_processing)) {}

// Members go in reverse order of declaration, so audio_state_ and media_ are released while the
// threads the factory owns still exist.
PeerConnectionFactory::~PeerConnectionFactory() = default;

rtc::scoped_refptr<PeerConnectionInterface>
PeerConnectionFactory::CreatePeerConnection(
    const PeerConnectionInterface::RTCConfiguration& configuration,
    PeerConnectionDependencies dependencies) {
  PeerConnectionObserver* observer = dependencies.observer;
  // Invoke blocks until the lambda has returned, so capturing the arguments and `observer` by
  // reference is sound.
  return signaling_thread_->Invoke<rtc::scoped_refptr<PeerConnectionInterface>>(
      [&]() -> rtc::scoped_refptr<PeerConnectionInterface> {
        // Worked out anew for each connection, so a change through SetMediaCapabilities shows up
        // in the next connection made.
        const cricket::MediaCapabilities capabilities =
            AdvertisedCapabilities(capabilities_);
        rtc::scoped_refptr<PeerConnection> connection = PeerConnection::Create(
            signaling_thread_, capabilities, configuration, observer);
        // Create gives null when the transport cannot be set up, and that null goes back to the
        // caller. AttachMedia has to come before any description is applied; calling it here,
        // before the caller holds the connection, guarantees that order.
        if (connection)
          connection->AttachMedia(MediaDependencies(capabilities));
        return connection;
      });
}

MediaPath::Dependencies PeerConnectionFactory::MediaDependencies(
    const cricket::MediaCapabilities& capabilities) const {
  MediaPath::Dependencies dependencies;
  // Expects the filtered capabilities: when "rsfec-01" was erased from them, no entry matches and
  // recv_rsfec_payload_type keeps its default.
  for (const cricket::SdpCodec& codec : capabilities.video_codecs) {
    if (codec.IsNamed(cricket::kRsfecCodecName))
      dependencies.recv_rsfec_payload_type = codec.id;
  }
  // The video factories are passed as raw pointers into media_, one reason the factory must
  // outlive its connections. The audio factories and the audio state are reference counted.
  dependencies.video_encoder_factory = media_.video_encoder_factory.get();
  dependencies.video_decoder_factory = media_.video_decoder_factory.get();
  dependencies.audio_encoder_factory = media_.audio_encoder_factory;
  dependencies.audio_decoder_factory = media_.audio_decoder_factory;
  dependencies.audio_state = audio_state_;
  return dependencies;
}

// This and the source and track makers below use no factory state, so they run directly on the
// caller's thread instead of going through Invoke.
rtc::scoped_refptr<MediaStreamInterface>
PeerConnectionFactory::CreateLocalMediaStream(const std::string& stream_id) {
  return MediaStream::Create(stream_id);
}

rtc::scoped_refptr<AudioSourceInterface>
PeerConnectionFactory::CreateAudioSource(const cricket::AudioOptions& options) {
  return LocalAudioSource::Create(options);
}

rtc::scoped_refptr<VideoTrackInterface> PeerConnectionFactory::CreateVideoTrack(
    const std::string& label,
    VideoTrackSourceInterface* source) {
  return VideoTrack::Create(label, source);
}

rtc::scoped_refptr<AudioTrackInterface> PeerConnectionFactory::CreateAudioTrack(
    const std::string& label,
    AudioSourceInterface* source) {
  return AudioTrack::Create(label, source);
}

void PeerConnectionFactory::SetMediaCapabilities(
    const cricket::MediaCapabilities& capabilities) {
  signaling_thread_->Invoke<void>([&] { capabilities_ = capabilities; });
}

namespace {

cricket::SdpCodec Codec(int id,
                        const char* name,
                        int clockrate,
                        size_t channels,
                        std::map<std::string, std::string> params,
                        std::vector<cricket::FeedbackParam> feedback) {
  cricket::SdpCodec codec;
  codec.id = id;
  codec.name = name;
  codec.clockrate = clockrate;
  codec.channels = channels;
  codec.params = std::move(params);
  codec.feedback_params = std::move(feedback);
  return codec;
}

// Takes out the codecs of that name and the RTX entries that repair them.
void EraseCodecsNamed(const char* name,
                      std::vector<cricket::SdpCodec>* codecs) {
  // Payload types are collected in a first pass, so an RTX entry is found wherever it stands
  // relative to the codec it repairs. If nothing has the name, the set stays empty and the list is
  // unchanged.
  std::set<int> erased;
  for (const cricket::SdpCodec& codec : *codecs) {
    if (codec.IsNamed(name))
      erased.insert(codec.id);
  }
  codecs->erase(
      std::remove_if(codecs->begin(), codecs->end(),
                     [&erased](const cricket::SdpCodec& codec) {
                       // An RTX entry is judged by the payload type it repairs, not its own. With
                       // 63 erased, an RTX entry with apt=63 goes and one with apt=111 stays. An
                       // RTX entry without a readable apt falls through to the check of its own
                       // id.
                       int apt = -1;
                       if (codec.IsRtx() &&
                           codec.GetParam(
                               cricket::kCodecParamAssociatedPayloadType,
                               &apt)) {
                         return erased.count(apt) > 0;
                       }
                       return erased.count(codec.id) > 0;
                     }),
      codecs->end());
}

}  // namespace

cricket::MediaCapabilities DefaultMediaCapabilities() {
  cricket::MediaCapabilities caps;
  // RED's "111/111" names Opus by its payload type, so renumbering Opus means changing both.
  caps.audio_codecs = {
      Codec(111, "opus", 48000, 2, {{"minptime", "10"}, {"useinbandfec", "1"}},
            {{"transport-cc", ""}}),
      Codec(63, "red", 48000, 2, {{"", "111/111"}}, {})};
  // What the built-in encoders take, constrained baseline before baseline
  // in each packetization mode.
  caps.video_codecs = cricket::BuildLocalVideoCodecs(
      {CreateH264Format(true, "1"), CreateH264Format(false, "1"),
       CreateH264Format(true, "0"), CreateH264Format(false, "0"),
       SdpVideoFormat("VP8")});
  // Extensions found in both lists carry the same id in each: 2, 3 and 4. Audio and video share
  // one BUNDLE transport, where an id must mean the same extension in every section. Ids also have
  // to stay within 1 to 14 to fit the one-byte header form.
  caps.audio_extensions = {{RtpExtension::kAudioLevelUri, 1},
                           {RtpExtension::kAbsSendTimeUri, 2},
                           {RtpExtension::kTransportSequenceNumberUri, 3},
                           {RtpExtension::kMidUri, 4}};
  caps.video_extensions = {{RtpExtension::kTimestampOffsetUri, 14},
                           {RtpExtension::kAbsSendTimeUri, 2},
                           {RtpExtension::kVideoRotationUri, 13},
                           {RtpExtension::kTransportSequenceNumberUri, 3},
                           {RtpExtension::kPlayoutDelayUri, 12},
                           {RtpExtension::kVideoContentTypeUri, 11},
                           {RtpExtension::kVideoTimingUri, 7},
                           {RtpExtension::kMidUri, 4}};
  return caps;
}

cricket::MediaCapabilities AdvertisedCapabilities(
    const cricket::MediaCapabilities& capabilities) {
  // Filtering works on a copy, so the stored set keeps its full list and later connections are
  // filtered from it afresh.
  cricket::MediaCapabilities advertised = capabilities;
  // A trial that is not set counts as off. The default audio list then loses payload type 63 and
  // leaves Opus alone.
  if (!field_trial::IsEnabled("WebRTC-AudioRedEnabled"))
    EraseCodecsNamed("red", &advertised.audio_codecs);
  // Video RED and ULPFEC keep their payload types but are not offered:
  // the kit neither sends nor decodes them, and a peer that negotiated them
  // would wrap its video in RED with ULPFEC packets in the media sequence.
  EraseCodecsNamed(cricket::kRedCodecName, &advertised.video_codecs);
  EraseCodecsNamed(cricket::kUlpfecCodecName, &advertised.video_codecs);
  if (!field_trial::IsEnabled("WebRTC-RSFEC-01-Advertised"))
    EraseCodecsNamed(cricket::kRsfecCodecName, &advertised.video_codecs);
  return advertised;
}

rtc::scoped_refptr<PeerConnectionFactoryInterface> CreatePeerConnectionFactory(
    rtc::Thread* network_thread,
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread) {
  // With no `media` argument every engine part is null, yet connections still negotiate the
  // default codecs.
  return PeerConnectionFactory::Create(network_thread, worker_thread,
                                       signaling_thread,
                                       DefaultMediaCapabilities());
}

rtc::scoped_refptr<PeerConnectionFactoryInterface> CreatePeerConnectionFactory(
    rtc::Thread* network_thread,
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread,
    rtc::scoped_refptr<AudioDeviceModule> default_adm,
    rtc::scoped_refptr<AudioEncoderFactory> audio_encoder_factory,
    rtc::scoped_refptr<AudioDecoderFactory> audio_decoder_factory,
    std::unique_ptr<VideoEncoderFactory> video_encoder_factory,
    std::unique_ptr<VideoDecoderFactory> video_decoder_factory,
    rtc::scoped_refptr<AudioMixer> audio_mixer,
    rtc::scoped_refptr<AudioProcessing> audio_processing) {
  PeerConnectionMediaDependencies media;
  media.audio_device_module = std::move(default_adm);
  media.audio_encoder_factory = std::move(audio_encoder_factory);
  media.audio_decoder_factory = std::move(audio_decoder_factory);
  media.video_encoder_factory = std::move(video_encoder_factory);
  media.video_decoder_factory = std::move(video_decoder_factory);
  media.audio_mixer = std::move(audio_mixer);
  media.audio_processing = std::move(audio_processing);
  // The codecs come from DefaultMediaCapabilities; the encoder and decoder factories passed in are
  // not asked here for their formats.
  return PeerConnectionFactory::Create(
      network_thread, worker_thread, signaling_thread,
      DefaultMediaCapabilities(), std::move(media));
}

}  // namespace webrtc
