/*
 * Wraps one DTLS-SRTP transport as the server's side of a client connection and describes its
 * local ICE and DTLS state as JSON. Callbacks are set before Start; OnTransportState then folds
 * the ICE, DTLS and SRTP states into the single connected_ flag. Outgoing RTP and RTCP meet in
 * Send, which uses the transport directly or through a delay queue. Send applies no loss: the
 * caller asks DrawLoss and skips the packet itself. loss_mutex_ guards the loss state and the
 * queue pointer.
 */
#include "tools/localroom/media/media_endpoint.h"

#include <json/json.h>

#include <utility>

namespace zelvo {
namespace localroom {

namespace {

cricket::IceConfig IceConfigFor(const MediaEndpoint::Config& config) {
  cricket::IceConfig ice;
  ice.role = cricket::IceRole::kControlled;
  ice.lite = true;
  // kBoth passes both tests, so it enables UDP and TCP; the other two policies switch off one of
  // them.
  ice.enable_udp = config.policy != MediaEndpoint::Policy::kTcp;
  ice.enable_tcp = config.policy != MediaEndpoint::Policy::kUdp;
  ice.local_addresses = {config.bind_address};
  return ice;
}

}  // namespace

// The match is exact and case-sensitive: "forcetcp" gives kUdp.
MediaEndpoint::Policy MediaEndpoint::PolicyFromText(const std::string& text) {
  if (text == "forceTcp")
    return Policy::kTcp;
  if (text == "preferUdp")
    return Policy::kBoth;
  return Policy::kUdp;
}

MediaEndpoint::MediaEndpoint(const Config& config)
    : config_(config),
      transport_(IceConfigFor(config),
                 config.certificate ? config.certificate
                                    : rtc::RTCCertificate::Generate()),
      random_(std::random_device()()) {
  transport_.SetStateCallback(
      [this](cricket::IceTransportState ice, cricket::DtlsTransportState dtls) {
        OnTransportState(ice, dtls);
      });
}

MediaEndpoint::~MediaEndpoint() {
  // connected_callback_ is destroyed before transport_, so the transport must stop while the
  // members its callback uses still exist.
  Stop();
}

void MediaEndpoint::SetRtpCallback(PacketCallback callback) {
  transport_.SetRtpPacketCallback(std::move(callback));
}

void MediaEndpoint::SetRtcpCallback(PacketCallback callback) {
  transport_.SetRtcpPacketCallback(std::move(callback));
}

void MediaEndpoint::SetConnectedCallback(ConnectedCallback callback) {
  connected_callback_ = std::move(callback);
}

bool MediaEndpoint::Start() {
  return transport_.Start();
}

void MediaEndpoint::Stop() {
  std::unique_ptr<rtc::TaskQueue> queue;
  {
    std::lock_guard<std::mutex> lock(loss_mutex_);
    queue.swap(delay_queue_);
  }
  // Destroyed outside loss_mutex_ and before the transport stops, because the queued tasks call
  // into transport_. A second Stop finds a null queue here.
  queue.reset();
  transport_.Stop();
}

bool MediaEndpoint::SetRemoteFingerprint(const std::string& algorithm,
                                         const std::string& fingerprint) {
  return transport_.SetRemoteParameters({}, {}, algorithm, fingerprint,
                                        config_.dtls_client
                                            ? cricket::SslRole::kClient
                                            : cricket::SslRole::kServer);
}

bool MediaEndpoint::AcceptAnyRemoteCertificate() {
  return transport_.SetRemoteParametersWithoutFingerprint(
      {}, {},
      config_.dtls_client ? cricket::SslRole::kClient
                          : cricket::SslRole::kServer);
}

bool MediaEndpoint::RestartIce() {
  return transport_.RestartIce();
}

Json::Value MediaEndpoint::IceParameters() const {
  const cricket::IceParameters ice = transport_.local_ice_parameters();
  Json::Value value(Json::objectValue);
  value["usernameFragment"] = ice.ufrag;
  value["password"] = ice.pwd;
  value["iceLite"] = true;
  return value;
}

Json::Value MediaEndpoint::IceCandidates() const {
  Json::Value list(Json::arrayValue);
  for (const cricket::IceCandidateAddress& candidate :
       transport_.local_candidates()) {
    Json::Value entry(Json::objectValue);
    entry["foundation"] = candidate.foundation;
    entry["protocol"] = candidate.protocol;
    entry["ip"] = candidate.address;
    entry["port"] = candidate.port;
    entry["type"] = candidate.type;
    entry["priority"] = static_cast<Json::Int64>(candidate.priority);
    list.append(entry);
  }
  return list;
}

Json::Value MediaEndpoint::DtlsParameters() const {
  Json::Value value(Json::objectValue);
  value["role"] = config_.dtls_client ? "client" : "server";
  Json::Value fingerprint(Json::objectValue);
  fingerprint["algorithm"] = transport_.certificate()->fingerprint_algorithm();
  fingerprint["value"] = transport_.certificate()->fingerprint();
  // Appending to the still null member makes it a JSON array.
  value["fingerprints"].append(fingerprint);
  return value;
}

bool MediaEndpoint::SendRtp(rtc::ArrayView<const uint8_t> packet) {
  return Send(packet, false);
}

bool MediaEndpoint::SendRtcp(rtc::ArrayView<const uint8_t> packet) {
  return Send(packet, true);
}

bool MediaEndpoint::Send(rtc::ArrayView<const uint8_t> packet, bool rtcp) {
  const int delay_ms = delay_ms_.load();
  if (delay_ms <= 0) {
    return rtcp ? transport_.SendRtcpPacket(packet)
                : transport_.SendRtpPacket(packet);
  }
  std::lock_guard<std::mutex> lock(loss_mutex_);
  if (!delay_queue_)
    delay_queue_ = std::make_unique<rtc::TaskQueue>("localroom-delay");
  // The view may point into a buffer the caller reuses as soon as this returns, so the delayed
  // task owns a copy.
  std::vector<uint8_t> copy(packet.begin(), packet.end());
  delay_queue_->PostDelayedTask(
      [this, rtcp, copy = std::move(copy)] {
        rtc::ArrayView<const uint8_t> view(copy.data(), copy.size());
        if (rtcp)
          transport_.SendRtcpPacket(view);
        else
          transport_.SendRtpPacket(view);
      },
      static_cast<uint32_t>(delay_ms));
  // True means queued; the result of the later send is not reported.
  return true;
}

void MediaEndpoint::SetLoss(const LossPlan& plan) {
  std::lock_guard<std::mutex> lock(loss_mutex_);
  loss_ = plan;
  // Ends a run begun under the old plan, so the new plan starts with a fresh draw.
  burst_left_ = 0;
}

void MediaEndpoint::SetDelay(int delay_ms) {
  delay_ms_.store(delay_ms < 0 ? 0 : delay_ms);
}

bool MediaEndpoint::DrawLoss() {
  std::lock_guard<std::mutex> lock(loss_mutex_);
  if (loss_.share <= 0)
    return false;
  if (burst_left_ > 0) {
    --burst_left_;
    return true;
  }
  // With share 0.1 and burst_length 5 a run starts with chance 0.02. The starting packet is lost
  // and burst_left_ becomes 4, so the next four calls return true without a draw.
  const int burst = loss_.burst_length > 1 ? loss_.burst_length : 1;
  // A run starts as often as the share allows for runs of this length.
  std::bernoulli_distribution starts(std::min(1.0, loss_.share / burst));
  if (!starts(random_))
    return false;
  burst_left_ = burst - 1;
  return true;
}

void MediaEndpoint::OnTransportState(cricket::IceTransportState ice,
                                     cricket::DtlsTransportState dtls) {
  const bool ice_up = ice == cricket::IceTransportState::kConnected ||
                      ice == cricket::IceTransportState::kCompleted;
  const bool up = ice_up && dtls == cricket::DtlsTransportState::kConnected &&
                  transport_.srtp_active();
  // Changes that leave the combined state as it was stop here. Since connected_ begins false, the
  // down states before the first connection are silent.
  if (connected_.exchange(up) == up)
    return;
  if (connected_callback_)
    connected_callback_(up);
}

}  // namespace localroom
}  // namespace zelvo
