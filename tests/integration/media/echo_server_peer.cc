/*
 * Plays the server end of a loopback media connection: it turns an SDP offer into a hand-written
 * answer, then echoes RTP and relays feedback. Answer must run first, since it fills the SSRC
 * tables and starts the transport that the packet callbacks and the periodic reports depend on.
 * Incoming RTP goes through OnRtp, which finds the echo SSRC, counts, perhaps drops, and sends the
 * packet back. Incoming RTCP goes through OnRtcp to HandleFeedback, which sends a new request to
 * the kit. The tables and counters are guarded by mutex_, because the caller's thread reads and
 * resets them while packets arrive.
 */
#include "tests/integration/media/echo_server_peer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "api/candidate.h"
#include "api/jsep.h"
#include "modules/rtp_rtcp/source/byte_io.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "modules/rtp_rtcp/source/rtcp_packet/fir.h"
#include "modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "pc/session_description.h"
#include "rtc_base/event.h"
#include "rtc_base/time_utils.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {
namespace test {
namespace {

// Used both in the SDP's ssrc lines and in the RTCP reports. The two must agree, and sharing one
// cname is what ties the echoed audio and video together as one synchronized source.
constexpr char kCname[] = "echo-server";
constexpr char kStreamId[] = "echo-stream";
constexpr uint32_t kReportIntervalMs = 500;

cricket::IceConfig ServerIceConfig() {
  cricket::IceConfig config;
  // An ICE-lite agent answers connectivity checks but does not start them, so the kit has to be
  // the controlling side.
  config.role = cricket::IceRole::kControlled;
  config.lite = true;
  config.local_addresses = {"127.0.0.1"};
  return config;
}

// Finds the nth entry, counted from 0, among those with this name. The result points into `media`
// and is valid no longer than it.
const cricket::SdpCodec* FindCodec(
    const cricket::MediaContentDescription& media,
    const std::string& name,
    int nth) {
  for (const cricket::SdpCodec& codec : media.codecs()) {
    // The name test comes first so that nth falls only on a match. With H264, VP8, H264 and nth =
    // 1, the first H264 lowers nth to 0, VP8 leaves it alone, and the second H264 is returned.
    if (codec.IsNamed(name.c_str()) && nth-- == 0)
      return &codec;
  }
  return nullptr;
}

// An RTX payload type names the one it repairs in its "apt" parameter, so an offer with several
// codecs has several RTX entries and the name alone would not pick the right one.
const cricket::SdpCodec* FindRtxFor(
    const cricket::MediaContentDescription& media,
    int payload_type) {
  for (const cricket::SdpCodec& codec : media.codecs()) {
    int apt = -1;
    if (codec.IsRtx() && codec.GetParam("apt", &apt) && apt == payload_type)
      return &codec;
  }
  return nullptr;
}

std::string RtpmapLine(const cricket::SdpCodec& codec) {
  std::string line = "a=rtpmap:" + std::to_string(codec.id) + " " + codec.name +
                     "/" + std::to_string(codec.clockrate);
  // The channel count is written only above one: opus with id 111 gives "111 opus/48000/2", VP8
  // with id 96 gives "96 VP8/90000".
  if (codec.channels > 1)
    line += "/" + std::to_string(codec.channels);
  return line + "\r\n";
}

// Entries with an empty key are skipped, and if nothing is left there is no line at all rather
// than an fmtp line without parameters. An RTX codec 97 for 96 gives "a=fmtp:97 apt=96".
std::string FmtpLine(const cricket::SdpCodec& codec) {
  std::string params;
  for (const auto& param : codec.params) {
    if (param.first.empty())
      continue;
    params += (params.empty() ? "" : ";") + param.first + "=" + param.second;
  }
  return params.empty()
             ? ""
             : "a=fmtp:" + std::to_string(codec.id) + " " + params + "\r\n";
}

// Whether an RTP payload begins a key frame: VP8 (RFC 7741 4.2, 4.3) or
// H.264 (RFC 6184 5.4, an IDR or parameter sets first).
bool BeginsKeyFrame(const std::string& codec,
                    rtc::ArrayView<const uint8_t> payload) {
  if (payload.empty())
    return false;
  if (codec == "VP8") {
    const uint8_t first = payload[0];
    // The S bit with partition index 0 marks the very start of a frame. Later packets of a key
    // frame fail here, as they carry no frame header to look at.
    const bool start = (first & 0x10) != 0 && (first & 0x07) == 0;
    // `pos` walks over the optional descriptor bytes to the VP8 frame header, whose lowest bit is
    // 0 for a key frame. For 90 80 81 23 00: 0x90 has extensions and a start, 0x80 announces a
    // picture id, 0x81 makes it two bytes long, so pos goes 1, 2, 4 and the 00 there means a key
    // frame. A truncated descriptor leaves pos at or past the end, which the size test in the
    // return catches.
    size_t pos = 1;
    if (first & 0x80) {  // extensions
      if (payload.size() <= pos)
        return false;
      const uint8_t x = payload[pos++];
      if (x & 0x80)  // picture id, 7 or 15 bits
        pos += (payload.size() > pos && (payload[pos] & 0x80)) ? 2 : 1;
      if (x & 0x40)
        ++pos;
      // The T and K fields share a single byte, so either bit or both move pos by one.
      if (x & 0x30)
        ++pos;
    }
    return start && payload.size() > pos && (payload[pos] & 0x01) == 0;
  }
  // Any codec name other than VP8 is read as H.264. In an aggregate, byte 0 is followed by a
  // two-byte size, which puts the first unit's header at index 3. In a fragment the real type is
  // in byte 1: 7C 85 is a starting fragment of type 5 and counts, while 7C 05 is a later one,
  // becomes 0 and does not.
  uint8_t nal = payload[0] & 0x1F;
  if (nal == 24 && payload.size() > 3)  // STAP-A: the first unit
    nal = payload[3] & 0x1F;
  else if (nal == 28 && payload.size() > 1)  // FU-A: its start
    nal = (payload[1] & 0x80) ? (payload[1] & 0x1F) : 0;
  return nal == 5 || nal == 7;
}

std::string SsrcLines(uint32_t ssrc) {
  return "a=ssrc:" + std::to_string(ssrc) + " cname:" + kCname + "\r\n";
}

}  // namespace

// Our reports leave through the server's transport.
class EchoServerPeer::RtcpOut : public Transport {
 public:
  explicit RtcpOut(DtlsSrtpTransport* transport) : transport_(transport) {}
  // The echo goes straight to the transport in OnRtp, so this object carries RTCP alone.
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override {
    return false;
  }
  bool SendRtcp(const uint8_t* packet, size_t length) override {
    return transport_->SendRtcpPacket(
        rtc::ArrayView<const uint8_t>(packet, length));
  }

 private:
  // Not owned. It points at the peer's transport_, which is declared before rtcp_out_ and
  // therefore destroyed after it.
  DtlsSrtpTransport* const transport_;
};

EchoServerPeer::EchoServerPeer()
    : certificate_(rtc::RTCCertificate::Generate()),
      transport_(ServerIceConfig(), certificate_),
      statistics_(ReceiveStatistics::Create(Clock::GetRealTimeClock())),
      rtcp_out_(std::make_unique<RtcpOut>(&transport_)) {
  // The config holds raw pointers to rtcp_out_ and statistics_. Both are declared before rtcp_, so
  // they are built before it and outlive it; keep that order in the class.
  RtcpTransceiver::Config rtcp;
  rtcp.clock = Clock::GetRealTimeClock();
  rtcp.outgoing_transport = rtcp_out_.get();
  rtcp.receive_statistics = statistics_.get();
  rtcp.feedback_ssrc = kVideoSsrc;
  rtcp.audio_feedback_ssrc = kAudioSsrc;
  rtcp.cname = kCname;
  rtcp_ = std::make_unique<RtcpTransceiver>(rtcp);
  // The callbacks are set after rtcp_ exists, because both handlers use it.
  transport_.SetRtpPacketCallback(
      [this](rtc::ArrayView<const uint8_t> packet, int64_t) { OnRtp(packet); });
  transport_.SetRtcpPacketCallback([this](rtc::ArrayView<const uint8_t> packet,
                                          int64_t) { OnRtcp(packet); });
  report_queue_ = std::make_unique<rtc::TaskQueue>("EchoServerReports");
}

EchoServerPeer::~EchoServerPeer() {
  // Stopped from the report queue itself, so that a report task running
  // now does not post again to a queue being destroyed.
  rtc::Event stopped;
  // Capturing the local event by reference works because the Wait below keeps this frame alive
  // until the task has set it.
  report_queue_->PostTask([this, &stopped] {
    reports_stopped_ = true;
    stopped.Set();
  });
  stopped.Wait(rtc::Event::kForever);
  // The queue goes before the transport is stopped, since a report task uses both transport_ and
  // rtcp_.
  report_queue_.reset();
  // No transport callback after this.
  transport_.Stop();
}

std::string EchoServerPeer::Answer(const std::string& offer_text,
                                   const std::string& video_codec,
                                   int nth) {
  SdpParseError error;
  std::unique_ptr<SessionDescriptionInterface> offer(
      CreateSessionDescription("offer", offer_text, &error));
  if (!offer || !offer->description())
    return "";
  const cricket::SessionDescription& desc = *offer->description();
  // Done before the transport starts, so that the first packets already find their SSRC. It also
  // runs for later offers, which may bring other streams or payload types.
  LearnKitSsrcs(desc);
  if (!started_ && !StartTransport(*offer))
    return "";
  started_ = true;

  const cricket::IceParameters ice = transport_.local_ice_parameters();
  std::string candidates;
  for (const cricket::IceCandidateAddress& c : transport_.local_candidates()) {
    // The answer offers RTP over UDP only. Component 1 is enough, because rtcp-mux puts RTCP on
    // the same port.
    if (c.protocol != "udp")
      continue;
    candidates += "a=candidate:" + c.foundation + " 1 udp " +
                  std::to_string(c.priority) + " " + c.address + " " +
                  std::to_string(c.port) + " typ host\r\n";
  }
  // All sections are bundled on one transport, which is why each m-section below repeats the same
  // ICE credentials, fingerprint and candidates.
  std::string bundle = "a=group:BUNDLE";
  for (const cricket::ContentInfo& content : desc.contents())
    bundle += " " + content.name;
  std::string sdp = "v=0\r\no=- 7 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n" +
                    bundle + "\r\na=ice-lite\r\na=msid-semantic: WMS " +
                    kStreamId + "\r\n";
  for (const cricket::ContentInfo& content : desc.contents()) {
    const cricket::MediaContentDescription* media = content.media_description();
    const bool video = media->type() == cricket::MEDIA_TYPE_VIDEO;
    // Anything that is not video is looked up as opus. One section without a usable codec makes
    // the whole answer empty.
    const cricket::SdpCodec* codec = video ? FindCodec(*media, video_codec, nth)
                                           : FindCodec(*media, "opus", 0);
    if (!codec)
      return "";
    const cricket::SdpCodec* rtx =
        video ? FindRtxFor(*media, codec->id) : nullptr;
    std::string formats = std::to_string(codec->id);
    if (rtx)
      formats += " " + std::to_string(rtx->id);
    // Port 9 is the usual placeholder when ICE is used; the real addresses are in the candidate
    // lines.
    sdp += std::string("m=") + (video ? "video" : "audio") +
           " 9 UDP/TLS/RTP/SAVPF " + formats +
           "\r\nc=IN IP4 127.0.0.1\r\n"
           "a=ice-ufrag:" +
           ice.ufrag + "\r\na=ice-pwd:" + ice.pwd +
           "\r\na=fingerprint:" + certificate_->fingerprint_algorithm() + " " +
           certificate_->fingerprint() +
           "\r\na=setup:active\r\na=mid:" + content.name +
           "\r\na=sendrecv\r\na=msid:" + kStreamId + " echo-" +
           (video ? "video" : "audio") + "\r\na=rtcp-mux\r\na=rtcp-rsize\r\n";
    sdp += RtpmapLine(*codec) + FmtpLine(*codec);
    if (video) {
      const std::string pt = std::to_string(codec->id);
      // These lines permit the kit to send the NACK, PLI and FIR messages that HandleFeedback
      // counts.
      sdp += "a=rtcp-fb:" + pt + " nack\r\na=rtcp-fb:" + pt +
             " nack pli\r\na=rtcp-fb:" + pt + " ccm fir\r\na=rtcp-fb:" + pt +
             " goog-remb\r\n";
      if (rtx)
        sdp += RtpmapLine(*rtx) + FmtpLine(*rtx);
      sdp += "a=ssrc-group:FID " + std::to_string(kVideoSsrc) + " " +
             std::to_string(kVideoRtxSsrc) + "\r\n" + SsrcLines(kVideoSsrc) +
             SsrcLines(kVideoRtxSsrc);
    } else {
      sdp += SsrcLines(kAudioSsrc);
    }
    sdp += candidates + "a=end-of-candidates\r\n";
  }
  return sdp;
}

bool EchoServerPeer::StartTransport(const SessionDescriptionInterface& offer) {
  const cricket::SessionDescription& desc = *offer.description();
  if (desc.transport_infos().empty() || !transport_.Start())
    return false;
  // With everything bundled, the first section's credentials and fingerprint stand for all of
  // them.
  const cricket::TransportDescription& kit =
      desc.transport_infos()[0].description;
  std::vector<cricket::IceCandidateAddress> candidates;
  for (size_t i = 0; i < offer.number_of_mediasections(); ++i) {
    const IceCandidateCollection* collection = offer.candidates(i);
    // A section may have no candidate collection, so the null test is part of the loop condition.
    for (size_t j = 0; collection && j < collection->count(); ++j) {
      const cricket::Candidate& c = collection->at(j)->candidate();
      cricket::IceCandidateAddress address;
      address.foundation = c.foundation();
      address.protocol = c.protocol();
      address.address = c.ip();
      address.port = c.port();
      address.priority = c.priority();
      address.type = c.type();
      if (c.component() == cricket::kIceCandidateComponentRtp &&
          address.protocol == "udp") {
        candidates.push_back(address);
      }
    }
  }
  // DTLS "active": the server is the client of the handshake.
  if (!transport_.SetRemoteParameters(
          {kit.ice_ufrag, kit.ice_pwd}, candidates, kit.fingerprint.algorithm,
          kit.fingerprint.value, cricket::SslRole::kClient)) {
    return false;
  }
  // Answer does not come back here after a success, so a single chain of report tasks runs.
  ScheduleReports();
  return true;
}

void EchoServerPeer::LearnKitSsrcs(const cricket::SessionDescription& offer) {
  std::lock_guard<std::mutex> lock(mutex_);
  // SSRCs of an earlier offer must not linger, or their packets would still be echoed. The
  // counters are kept across offers.
  kit_ssrcs_.clear();
  kit_primaries_.clear();
  video_codecs_.clear();
  std::map<uint32_t, RtcpMediaKind> rtcp_kinds;
  for (const cricket::ContentInfo& content : offer.contents()) {
    const cricket::MediaContentDescription* media = content.media_description();
    const bool video = media->type() == cricket::MEDIA_TYPE_VIDEO;
    if (video) {
      for (const cricket::SdpCodec& codec : media->codecs())
        video_codecs_[codec.id] = codec.name;
    }
    for (const cricket::StreamParams& stream : media->streams()) {
      const uint32_t primary = stream.first_ssrc();
      // The first stream of a medium wins; further ones do not replace the target to which
      // feedback is passed on.
      if (kit_primaries_.count(video ? Medium::kVideo : Medium::kAudio) == 0)
        kit_primaries_[video ? Medium::kVideo : Medium::kAudio] = primary;
      uint32_t rtx = 0;
      stream.GetFidSsrc(primary, &rtx);
      for (uint32_t ssrc : stream.ssrcs) {
        KitSsrc& kit = kit_ssrcs_[ssrc];
        kit.medium = video ? Medium::kVideo : Medium::kAudio;
        // With the kit's audio at 0x10000, video at 0x90000 and RTX at 0x90001, these become
        // kAudioSsrc, kVideoSsrc and kVideoRtxSsrc. Any other video SSRC gets 0: OnRtp does not
        // echo it, yet its medium is still known when it sends RTCP.
        kit.echo_ssrc = !video            ? kAudioSsrc
                        : ssrc == primary ? kVideoSsrc
                        : ssrc == rtx     ? kVideoRtxSsrc
                                          : 0;
        rtcp_kinds[ssrc] =
            video ? RtcpMediaKind::kVideo : RtcpMediaKind::kAudio;
      }
    }
  }
  rtcp_->SetRemoteSsrcKinds(rtcp_kinds);
}

// Replaces whatever was left of an earlier request. The rest of a frame already under way is still
// echoed, since its timestamp is not new.
void EchoServerPeer::DropVideoFrames(int frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  frames_to_drop_ = frames;
  dropped_timestamps_.clear();
}

void EchoServerPeer::OnRtp(rtc::ArrayView<const uint8_t> packet) {
  RtpPacketReceived parsed;
  if (!parsed.Parse(packet.data(), packet.size()))
    return;
  std::vector<uint8_t> echo(packet.begin(), packet.end());
  uint32_t echo_ssrc = 0;
  bool audio = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto kit = kit_ssrcs_.find(parsed.Ssrc());
    if (kit == kit_ssrcs_.end() || kit->second.echo_ssrc == 0)
      return;
    audio = kit->second.medium == Medium::kAudio;
    // The packet itself does not carry its clock rate, and the receive statistics need it to
    // compute jitter.
    parsed.set_payload_type_frequency(audio ? 48000 : 90000);
    if (kit->second.echo_ssrc == kVideoSsrc) {
      video_payload_type_ = parsed.PayloadType();
      ++video_packets_[parsed.PayloadType()];
      // A new frame of the kit's video: dropped while any are to drop.
      if (!seen_video_) {
        video_began_with_key_frame_ = BeginsKeyFrame(
            video_codecs_[parsed.PayloadType()], parsed.payload());
      }
      // Packets of one frame share a timestamp, so a change of it means a new frame. With two
      // frames to drop and timestamps 3000, 3000, 6000, 9000, the first packet lowers the count to
      // 1, the second leaves it, 6000 lowers it to 0, and 9000 is echoed.
      if (!seen_video_ || parsed.Timestamp() != last_video_timestamp_) {
        seen_video_ = true;
        last_video_timestamp_ = parsed.Timestamp();
        if (frames_to_drop_ > 0) {
          --frames_to_drop_;
          dropped_timestamps_.insert(parsed.Timestamp());
        }
      }
    }
    // RTX packets are tested too: a retransmission carries the original timestamp, so it cannot
    // bring a dropped frame back. Returning here also keeps the packet out of the echo counters
    // and the receive statistics.
    if (!audio && dropped_timestamps_.count(parsed.Timestamp()) != 0)
      return;
    echo_ssrc = kit->second.echo_ssrc;
    ++packets_echoed_[echo_ssrc];
    bytes_echoed_[echo_ssrc] += static_cast<uint32_t>(echo.size());
  }
  statistics_->OnRtpPacket(parsed);
  // The SSRC is at bytes 8 to 11 of the fixed RTP header, whose presence the successful parse has
  // shown. Sequence numbers stay as they were, so dropped frames appear to the kit as gaps, that
  // is, as loss.
  ByteWriter<uint32_t>::WriteBigEndian(echo.data() + 8, echo_ssrc);
  // The lock is not held while sending and is taken again to read the counters. RTX gets no sender
  // info.
  if (transport_.SendRtpPacket(echo) && echo_ssrc != kVideoRtxSsrc) {
    std::lock_guard<std::mutex> lock(mutex_);
    rtcp_->SetSenderInfo(echo_ssrc, packets_echoed_[echo_ssrc],
                         bytes_echoed_[echo_ssrc], parsed.Timestamp(),
                         rtc::TimeMillis(), audio ? 48000 : 90000,
                         audio ? RtcpMediaKind::kAudio : RtcpMediaKind::kVideo);
  }
}

void EchoServerPeer::OnRtcp(rtc::ArrayView<const uint8_t> packet) {
  // For the report blocks of our own reports (last SR and its delay).
  rtcp_->ReceivePacket(packet);
  const uint8_t* pos = packet.data();
  const uint8_t* end = packet.data() + packet.size();
  // A datagram may hold several RTCP packets back to back. A malformed header ends the walk, since
  // the next boundary is then unknown.
  while (pos < end) {
    rtcp::CommonHeader header;
    if (!header.Parse(pos, static_cast<size_t>(end - pos)))
      return;
    rtcp::SenderReport sr;
    rtcp::Pli pli;
    rtcp::Fir fir;
    rtcp::Nack nack;
    if (sr.Parse(header)) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++sender_reports_[sr.sender_ssrc()];
    } else if (pli.Parse(header)) {
      HandleFeedback(pli.sender_ssrc(), pli.media_ssrc(), true, {});
    } else if (fir.Parse(header)) {
      // One FIR can name several streams, and each entry is counted and passed on as a request of
      // its own.
      for (const auto& request : fir.requests())
        HandleFeedback(fir.sender_ssrc(), request.ssrc, true, {});
    } else if (nack.Parse(header)) {
      HandleFeedback(nack.sender_ssrc(), nack.media_ssrc(), false,
                     nack.packet_ids());
    }
    pos = header.NextPacket();
  }
}

void EchoServerPeer::HandleFeedback(uint32_t sender_ssrc,
                                    uint32_t media_ssrc,
                                    bool key_frame,
                                    const std::vector<uint16_t>& nacked) {
  uint32_t upstream = 0;
  Medium medium;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The sender SSRC alone decides the medium. A PLI from the kit's audio SSRC about kVideoSsrc
    // counts as crossing media, is filed under kAudio, and goes on as a PLI to the kit's audio
    // stream, so no video key frame is requested.
    medium = MediumOfLocked(sender_ssrc);
    const Medium about = media_ssrc == kAudioSsrc   ? Medium::kAudio
                         : media_ssrc == kVideoSsrc ? Medium::kVideo
                                                    : Medium::kUnknown;
    if (medium != about)
      ++feedback_across_media_;
    if (medium == Medium::kUnknown)
      return;  // a sender we cannot place: dropped
    ++(key_frame ? key_frame_requests_ : nacks_)[medium];
    upstream = PrimaryOfLocked(medium);
  }
  // The offer had no stream of this medium, so there is nobody to ask.
  if (upstream == 0)
    return;
  // Passed on to the kit's stream of that medium, from our SSRC of it.
  const uint32_t ours = medium == Medium::kAudio ? kAudioSsrc : kVideoSsrc;
  std::vector<uint8_t> out;
  // FIR and PLI both leave as a PLI.
  if (key_frame) {
    rtcp::Pli pli;
    pli.SetSenderSsrc(ours);
    pli.SetMediaSsrc(upstream);
    out = pli.Build();
  } else {
    rtcp::Nack nack;
    nack.SetSenderSsrc(ours);
    nack.SetMediaSsrc(upstream);
    nack.SetPacketIds(nacked);
    out = nack.Build();
  }
  transport_.SendRtcpPacket(out);
}

// The caller must hold mutex_. It is not recursive, so locking it again here would deadlock.
EchoServerPeer::Medium EchoServerPeer::MediumOfLocked(uint32_t kit_ssrc) const {
  auto it = kit_ssrcs_.find(kit_ssrc);
  return it == kit_ssrcs_.end() ? Medium::kUnknown : it->second.medium;
}

// Needs mutex_ held as well. 0 means that the medium has no stream.
uint32_t EchoServerPeer::PrimaryOfLocked(Medium medium) const {
  auto it = kit_primaries_.find(medium);
  return it == kit_primaries_.end() ? 0 : it->second;
}

void EchoServerPeer::ScheduleReports() {
  report_queue_->PostDelayedTask(
      [this] {
        if (reports_stopped_)
          return;
        // Before the handshake is done a round sends nothing, but the next one is still scheduled,
        // so reports begin by themselves once SRTP is up.
        if (transport_.srtp_active())
          rtcp_->SendCompoundPacket();
        ScheduleReports();
      },
      kReportIntervalMs);
}

// Uses find, as do the other lookups below, because operator[] would insert and cannot be called
// on a const map; an absent key reads as 0.
int EchoServerPeer::key_frame_requests(Medium filed_under) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = key_frame_requests_.find(filed_under);
  return it == key_frame_requests_.end() ? 0 : it->second;
}

int EchoServerPeer::nacks(Medium filed_under) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = nacks_.find(filed_under);
  return it == nacks_.end() ? 0 : it->second;
}

int EchoServerPeer::feedback_across_media() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return feedback_across_media_;
}

// Keyed by the kit's own SSRC, not by medium, so the reports of its RTX stream can be told from
// those of its video.
int EchoServerPeer::sender_reports(uint32_t kit_ssrc) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sender_reports_.find(kit_ssrc);
  return it == sender_reports_.end() ? 0 : it->second;
}

// -1 until the first video packet arrives; RTX packets do not change it.
int EchoServerPeer::video_payload_type() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return video_payload_type_;
}

// Also false while no video has arrived. It is settled by the first packet, and later offers do
// not reset it.
bool EchoServerPeer::video_began_with_key_frame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return video_began_with_key_frame_;
}

// Includes packets held back by DropVideoFrames, as they are counted before the drop is decided,
// but not RTX.
int EchoServerPeer::video_packets(int payload_type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = video_packets_.find(payload_type);
  return it == video_packets_.end() ? 0 : it->second;
}

}  // namespace test
}  // namespace webrtc
