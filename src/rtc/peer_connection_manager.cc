#include "src/rtc/peer_connection_manager.h"

#include <utility>

#include "rtc_base/logging.h"
#include "rtc_base/ref_counted_object.h"
#include "src/common/log_redaction.h"
#include "src/common/peer_connection_callback.h"
#include "src/common/user_track_record_callback.h"
#include "src/rtc/description_calls.h"
#include "src/rtc/stats_helper.h"

namespace zelvo {
namespace {

constexpr char kLocalStreamId[] = "LocalStream";

void ReplaceAll(std::string* text,
                const std::string& from,
                const std::string& to) {
  size_t pos = 0;
  while ((pos = text->find(from, pos)) != std::string::npos) {
    text->replace(pos, from.size(), to);
    pos += to.size();
  }
}

}  // namespace

// The statistics callback that the kit holds by reference count. A report
// that arrives after the manager has gone finds no target and is dropped.
class PeerConnectionManager::StatsRelay
    : public webrtc::RTCStatsCollectorCallback {
 public:
  explicit StatsRelay(PeerConnectionManager* target) : target_(target) {}

  void OnStatsDelivered(
      const rtc::scoped_refptr<const webrtc::RTCStatsReport>& report) override {
    // Held through the delivery so that Detach waits for it: the manager
    // is not destroyed under a running delivery.
    std::lock_guard<std::mutex> lock(mutex_);
    if (target_)
      target_->OnStatsDelivered(report);
  }

  void Detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = nullptr;
  }

 protected:
  ~StatsRelay() override = default;

 private:
  std::mutex mutex_;
  PeerConnectionManager* target_;
};

PeerConnectionManager::PeerConnectionManager(
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory,
    IUserTrackRecordCallback* track_records,
    bool is_publish)
    : peer_connection_factory_ptr_(std::move(factory)),
      track_record_ptr_(track_records),
      is_publish_(is_publish),
      stats_relay_(new rtc::RefCountedObject<StatsRelay>(this)) {}

PeerConnectionManager::~PeerConnectionManager() {
  stats_relay_->Detach();
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connection = std::move(peer_connection_ptr_);
  }
  // Closing first means the kit calls no observer of this object any more.
  if (connection)
    connection->Close();
  connection = nullptr;
  media_stream_ptr_ = nullptr;
  peer_connection_factory_ptr_ = nullptr;
}

void PeerConnectionManager::SetPeerConnectionCallback(
    IPeerConnectionCallback* callback) {
  std::lock_guard<std::mutex> lock(callback_mutex_);
  pc_callback_ptr_ = callback;
}

void PeerConnectionManager::SetTransportPolicy(int policy) {
  transport_policy_ = policy;
}

rtc::scoped_refptr<webrtc::PeerConnectionInterface>
PeerConnectionManager::GetPeerConnection() {
  std::lock_guard<std::mutex> lock(mutex_);
  return peer_connection_ptr_;
}

rtc::scoped_refptr<webrtc::MediaStreamInterface>
PeerConnectionManager::media_stream() {
  std::lock_guard<std::mutex> lock(mutex_);
  return media_stream_ptr_;
}

int PeerConnectionManager::CreatePeerConnection(bool force) {
  constexpr char kName[] = "zelvo::PeerConnectionManager::CreatePeerConnection";
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> existing =
      GetPeerConnection();
  if (existing && !force) {
    RTC_LOG(LS_WARNING) << kName << " peerconnection already created:"
                        << static_cast<const void*>(existing.get());
    return 0;
  }

  rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection;
  if (peer_connection_factory_ptr_) {
    webrtc::PeerConnectionInterface::RTCConfiguration config;
    config.sdp_semantics = webrtc::SdpSemantics::kPlanB;
    config.rtcp_mux_policy =
        webrtc::PeerConnectionInterface::kRtcpMuxPolicyRequire;
    if (transport_policy_ == 0) {
      config.tcp_candidate_policy =
          webrtc::PeerConnectionInterface::kTcpCandidatePolicyDisabled;
    }
    connection = peer_connection_factory_ptr_->CreatePeerConnection(
        config, webrtc::PeerConnectionDependencies(this));
  }

  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream;
  if (is_publish_ && connection) {
    stream =
        peer_connection_factory_ptr_->CreateLocalMediaStream(kLocalStreamId);
    if (stream)
      connection->AddStream(stream.get());
  }
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> replaced;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    replaced = std::move(peer_connection_ptr_);
    peer_connection_ptr_ = connection;
    if (is_publish_ && connection)
      media_stream_ptr_ = stream;
  }
  // A replaced connection is closed, so that it stops its transport and calls
  // this object no more.
  if (replaced)
    replaced->Close();

  if (!connection) {
    RTC_LOG(LS_ERROR) << kName
                      << " CreatePeerConnection failed,peer_connection_ptr_ or "
                         "peer_connection_factory_ptr_ is null";
    return kCreateFailed;
  }
  if (is_publish_) {
    RTC_LOG(LS_INFO) << kName
                     << (stream ? " CreatePeerConnection success."
                                : " CreatePeerConnection success, "
                                  "media_stream_ptr_ is null.");
  }
  return 0;
}

void PeerConnectionManager::OnDeletePeerConnection() {
  constexpr char kName[] =
      "zelvo::PeerConnectionManager::OnDeletePeerConnection";
  RTC_LOG(LS_INFO) << kName << " is publish: " << (is_publish_ ? 1 : 0) << " +";
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection;
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connection = std::move(peer_connection_ptr_);
    stream = media_stream_ptr_;
  }
  if (connection) {
    if (is_publish_ && stream)
      connection->RemoveStream(stream.get());
    connection->Close();
  }
  RTC_LOG(LS_INFO) << kName << " -";
}

bool PeerConnectionManager::HasLocalSdp() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !local_sdp_.empty();
}

std::string PeerConnectionManager::RequestDescription(bool offer,
                                                      bool ice_restart,
                                                      int layers) {
  const char* name = offer ? "zelvo::PeerConnectionManager::OnRequestOffer"
                           : "zelvo::PeerConnectionManager::OnRequestAnswer";
  if (CreatePeerConnection(false) == kCreateFailed) {
    RTC_LOG(LS_ERROR) << name << " create Peer Connection failed!";
    return std::string();
  }
  webrtc::PeerConnectionInterface::RTCOfferAnswerOptions options;
  options.offer_to_receive_video = 1;
  options.offer_to_receive_audio = 1;
  options.voice_activity_detection = true;
  options.ice_restart = ice_restart;
  options.use_rtp_mux = true;
  options.num_simulcast_layers = layers;
  if (offer)
    RTC_LOG(LS_INFO) << name << " multi stream " << layers;

  rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection =
      GetPeerConnection();
  if (!connection)
    return std::string();  // deleted by another thread meanwhile

  rtc::scoped_refptr<CreateDescriptionCall> create =
      CreateDescriptionCall::Create();
  if (offer)
    connection->CreateOffer(create.get(), options);
  else
    connection->CreateAnswer(create.get(), options);
  std::string error;
  std::unique_ptr<webrtc::SessionDescriptionInterface> description =
      create->Wait(kit_wait_ms_, &error);
  if (!description) {
    RTC_LOG(LS_ERROR) << name << " create offer failed. error str:" << error;
    return std::string();
  }
  std::string text;
  if (!description->ToString(&text)) {
    RTC_LOG(LS_ERROR) << name << " offer or answer sdp to string failed.";
    return std::string();
  }

  rtc::scoped_refptr<SetDescriptionCall> set = SetDescriptionCall::Create();
  connection->SetLocalDescription(set.get(), description.release());
  if (!set->Wait(kit_wait_ms_, &error)) {
    RTC_LOG(LS_ERROR) << name << " create offer failed. error str:" << error;
    return std::string();
  }
  RTC_LOG(LS_INFO) << name << " set offer or answer sdp success!";

  // Only the copy that goes to the server says "sendonly"; the description
  // the kit applied keeps its own text.
  if (offer)
    ReplaceAll(&text, "recvonly", "sendonly");
  std::lock_guard<std::mutex> lock(mutex_);
  local_sdp_ = text;
  return text;
}

std::string PeerConnectionManager::OnRequestOffer(bool ice_restart,
                                                  bool multi_stream) {
  return RequestDescription(true, ice_restart, multi_stream ? 3 : 1);
}

std::string PeerConnectionManager::OnRequestAnswer(bool ice_restart) {
  return RequestDescription(false, ice_restart, 1);
}

bool PeerConnectionManager::SetRemoteSdp(bool offer, const std::string& sdp) {
  const char* name = offer ? "zelvo::PeerConnectionManager::OnSetOfferSdp"
                           : "zelvo::PeerConnectionManager::OnSetAnswerSdp";
  RTC_LOG(LS_INFO) << name << " sdp str:" << RedactSecrets(sdp);
  webrtc::SdpParseError parse_error;
  std::unique_ptr<webrtc::SessionDescriptionInterface> description(
      webrtc::CreateSessionDescription(offer ? "offer" : "answer", sdp,
                                       &parse_error));
  if (!description) {
    RTC_LOG(LS_ERROR) << name
                      << (offer ? " createSessionDescription(offer) failed. "
                                  "error line:"
                                : " create answer failed. error line:")
                      << RedactSecrets(parse_error.line)
                      << ", error desc:" << parse_error.description;
    return false;
  }
  if (offer)
    RTC_LOG(LS_INFO) << name << " CreateSessionDescription(offer) success!";

  rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection =
      GetPeerConnection();
  if (!connection) {
    RTC_LOG(LS_ERROR) << name << " setRemoteDescription failed!";
    return false;
  }
  rtc::scoped_refptr<SetDescriptionCall> set = SetDescriptionCall::Create();
  connection->SetRemoteDescription(set.get(), description.release());
  std::string error;
  if (set->Wait(kit_wait_ms_, &error)) {
    RTC_LOG(LS_INFO) << name << " setRemoteDescription success!";
    return true;
  }
  RTC_LOG(LS_ERROR) << name << " setRemoteDescription failed! " << error;
  return false;
}

bool PeerConnectionManager::OnSetOfferSdp(const std::string& sdp) {
  return SetRemoteSdp(true, sdp);
}

bool PeerConnectionManager::OnSetAnswerSdp(const std::string& sdp) {
  return SetRemoteSdp(false, sdp);
}

// The capability connection carries no tracks; the publishing and subscribing
// connections override these.
int PeerConnectionManager::OnCreateSourceTrack(const std::string& local_id) {
  return kCreateFailed;
}

void PeerConnectionManager::OnRemoveSourceTrack(const std::string& local_id) {}

void PeerConnectionManager::OnRemoveRemoteTrack(const std::string& track_id) {}

int PeerConnectionManager::OnUpdateSourceTrackParameters(
    const std::string& local_id) {
  return 0;
}

void PeerConnectionManager::OnRequestStats() {
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection =
      GetPeerConnection();
  if (!connection || !track_record_ptr_ ||
      track_record_ptr_->IsTrackRecordsEmpty(is_publish_ ? kLocalRecords
                                                         : kRemoteRecords))
    return;
  connection->GetStats(stats_relay_.get());
}

void PeerConnectionManager::OnIceConnectionChange(
    webrtc::PeerConnectionInterface::IceConnectionState state) {
  ice_connection_state_ = state;
  WithCallback([state](IPeerConnectionCallback* callback) {
    callback->OnIceConnectionChangeNotify(static_cast<int>(state));
  });
}

void PeerConnectionManager::OnStatsDelivered(
    const rtc::scoped_refptr<const webrtc::RTCStatsReport>& report) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    last_stats_report_ = report;
  }
  if (!track_record_ptr_)
    return;
  const int state = ice_connection_state_;
  const bool connected =
      state == webrtc::PeerConnectionInterface::kIceConnectionConnected ||
      state == webrtc::PeerConnectionInterface::kIceConnectionCompleted;
  UpdateTrackStatsFromReport(track_record_ptr_->network_type(),
                             track_record_ptr_->GetTrackRecords(
                                 is_publish_ ? kLocalRecords : kRemoteRecords),
                             report, connected);
}

rtc::scoped_refptr<const webrtc::RTCStatsReport>
PeerConnectionManager::last_stats_report() {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_stats_report_;
}

}  // namespace zelvo
