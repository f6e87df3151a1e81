#include "src/rtc/peer_connection_manager.h"

#include <chrono>
#include <utility>

#include "rtc_base/logging.h"
#include "src/common/user_track_record_callback.h"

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

PeerConnectionManager::PeerConnectionManager(
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory,
    IUserTrackRecordCallback* track_records,
    bool is_publish)
    : peer_connection_factory_ptr_(std::move(factory)),
      track_record_ptr_(track_records),
      is_publish_(is_publish) {}

PeerConnectionManager::~PeerConnectionManager() {
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection;
  {
    std::lock_guard<std::mutex> lock(sdp_mutex_);
    connection = std::move(peer_connection_ptr_);
  }
  // Closing first means the kit calls no observer of this object any more.
  if (connection)
    connection->Close();
  connection = nullptr;
  media_stream_ptr_ = nullptr;
  peer_connection_factory_ptr_ = nullptr;
}

void PeerConnectionManager::AddRef() const {
  ref_count_.fetch_add(1);
}

rtc::RefCountReleaseStatus PeerConnectionManager::Release() const {
  return ref_count_.fetch_sub(1) > 1
             ? rtc::RefCountReleaseStatus::kOtherRefsRemained
             : rtc::RefCountReleaseStatus::kDroppedLastRef;
}

void PeerConnectionManager::SetPeerConnectionCallback(
    IPeerConnectionCallback* callback) {
  pc_callback_ptr_ = callback;
}

void PeerConnectionManager::SetTransportPolicy(int policy) {
  transport_policy_ = policy;
}

uint64_t PeerConnectionManager::NotificationCount() {
  std::lock_guard<std::mutex> lock(sdp_mutex_);
  return notifications_;
}

void PeerConnectionManager::WaitForNotification(uint64_t seen) {
  std::unique_lock<std::mutex> lock(sdp_mutex_);
  sdp_cond_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                     [&] { return notifications_ != seen; });
}

void PeerConnectionManager::Notify() {
  std::lock_guard<std::mutex> lock(sdp_mutex_);
  ++notifications_;
  sdp_cond_.notify_one();
}

rtc::scoped_refptr<webrtc::PeerConnectionInterface>
PeerConnectionManager::GetPeerConnection() {
  std::lock_guard<std::mutex> lock(sdp_mutex_);
  return peer_connection_ptr_;
}

rtc::scoped_refptr<webrtc::MediaStreamInterface>
PeerConnectionManager::media_stream() {
  std::lock_guard<std::mutex> lock(sdp_mutex_);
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
    std::lock_guard<std::mutex> lock(sdp_mutex_);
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
    std::lock_guard<std::mutex> lock(sdp_mutex_);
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
  std::lock_guard<std::mutex> lock(sdp_mutex_);
  return !local_sdp_.empty();
}

std::string PeerConnectionManager::RequestDescription(bool offer,
                                                      bool ice_restart,
                                                      int layers) {
  const char* name = offer ? "zelvo::PeerConnectionManager::OnRequestOffer"
                           : "zelvo::PeerConnectionManager::OnRequestAnswer";
  if (CreatePeerConnection(false) == kCreateFailed) {
    RTC_LOG(LS_ERROR) << name << " create Peer Connection failed!";
    std::lock_guard<std::mutex> lock(sdp_mutex_);
    return local_sdp_;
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
  const uint64_t seen = NotificationCount();
  if (connection) {
    if (offer)
      connection->CreateOffer(this, options);
    else
      connection->CreateAnswer(this, options);
  }
  WaitForNotification(seen);

  std::lock_guard<std::mutex> lock(sdp_mutex_);
  // Only the copy that goes to the server says "sendonly"; the description
  // the kit applied keeps its own text.
  if (offer)
    ReplaceAll(&local_sdp_, "recvonly", "sendonly");
  return local_sdp_;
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
  RTC_LOG(LS_INFO) << name << " sdp str:" << sdp;
  webrtc::SdpParseError error;
  std::unique_ptr<webrtc::SessionDescriptionInterface> description(
      webrtc::CreateSessionDescription(offer ? "offer" : "answer", sdp,
                                       &error));
  if (!description) {
    RTC_LOG(LS_ERROR) << name
                      << (offer ? " createSessionDescription(offer) failed. "
                                  "error line:"
                                : " create answer failed. error line:")
                      << error.line << ", error desc:" << error.description;
    return false;
  }
  if (offer) {
    RTC_LOG(LS_INFO) << name
                     << " CreateSessionDescription(offer) success! flag:"
                     << (set_sdp_success_ ? 1 : 0);
  }
  set_sdp_success_ = false;

  rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection =
      GetPeerConnection();
  if (!connection)
    return false;
  const uint64_t seen = NotificationCount();
  connection->SetRemoteDescription(this, description.release());
  WaitForNotification(seen);
  if (set_sdp_success_) {
    RTC_LOG(LS_INFO) << name << " setRemoteDescription success!";
    return true;
  }
  RTC_LOG(LS_ERROR) << name << " setRemoteDescription failed!";
  return false;
}

bool PeerConnectionManager::OnSetOfferSdp(const std::string& sdp) {
  return SetRemoteSdp(true, sdp);
}

bool PeerConnectionManager::OnSetAnswerSdp(const std::string& sdp) {
  return SetRemoteSdp(false, sdp);
}

int PeerConnectionManager::OnCreateSourceTrack(const std::string& local_id) {
  return 0;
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
  connection->GetStats(this);
}

void PeerConnectionManager::OnSuccess(
    webrtc::SessionDescriptionInterface* desc) {
  constexpr char kName[] = "zelvo::PeerConnectionManager::OnSuccess";
  RTC_LOG(LS_INFO) << kName;
  std::unique_ptr<webrtc::SessionDescriptionInterface> owned(desc);
  {
    std::lock_guard<std::mutex> lock(sdp_mutex_);
    local_sdp_.clear();
    if (!owned || !owned->ToString(&local_sdp_))
      RTC_LOG(LS_ERROR) << kName << " offer or answer sdp to string failed.";
  }
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection =
      GetPeerConnection();
  if (connection && owned)
    connection->SetLocalDescription(this, owned.release());
  Notify();
}

void PeerConnectionManager::OnSuccess() {
  RTC_LOG(LS_INFO) << "zelvo::PeerConnectionManager::OnSuccess set offer or "
                      "answer sdp success!";
  set_sdp_success_ = true;
  Notify();
}

void PeerConnectionManager::OnFailure(const std::string& error) {
  RTC_LOG(LS_ERROR) << "zelvo::PeerConnectionManager::OnFailure create offer "
                       "failed. error str:"
                    << error;
  set_sdp_success_ = false;
  Notify();
}

void PeerConnectionManager::OnIceConnectionChange(
    webrtc::PeerConnectionInterface::IceConnectionState state) {
  // Not a description outcome: a set operation that is waiting keeps
  // waiting for its own result (the kit reports ICE changes while it applies
  // a remote description).
  ice_connection_state_ = state;
}

void PeerConnectionManager::OnStatsDelivered(
    const rtc::scoped_refptr<const webrtc::RTCStatsReport>& report) {
  {
    std::lock_guard<std::mutex> lock(sdp_mutex_);
    last_stats_report_ = report;
  }
}

rtc::scoped_refptr<const webrtc::RTCStatsReport>
PeerConnectionManager::last_stats_report() {
  std::lock_guard<std::mutex> lock(sdp_mutex_);
  return last_stats_report_;
}

}  // namespace zelvo
