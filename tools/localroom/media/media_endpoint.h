#ifndef TOOLS_LOCALROOM_MEDIA_MEDIA_ENDPOINT_H_
#define TOOLS_LOCALROOM_MEDIA_MEDIA_ENDPOINT_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "api/array_view.h"
#include "pc/dtls_srtp_transport.h"
#include "rtc_base/task_queue.h"

namespace Json {
class Value;
}

namespace zelvo {
namespace localroom {

// How a leg loses the packets the forwarder sends on it (a test control).
struct LossPlan {
  // Share of packets lost, 0..1.
  double share = 0;
  // 0 or 1: each packet is lost on its own; more: losses come in runs of
  // this many packets, as often as `share` allows.
  int burst_length = 0;
};

// The server's end of one client connection: ICE-lite on loopback, DTLS
// (the role the answer states) and SRTP, through the kit's bundle
// transport. It describes itself in the JSON the client reads back
// ("iceParameters", "iceCandidates", "dtlsParameters") and reports once
// when both ICE and DTLS are up. Received media arrives in the clear on the
// transport's thread; sending is thread-safe and goes through the leg's
// test controls (loss, delay).
class MediaEndpoint {
 public:
  enum class Policy { kUdp, kTcp, kBoth };

  struct Config {
    std::string bind_address = "127.0.0.1";
    Policy policy = Policy::kUdp;
    // The server is the DTLS client ("client" in the answer) unless false.
    bool dtls_client = true;
    rtc::scoped_refptr<rtc::RTCCertificate> certificate;
  };

  using PacketCallback = webrtc::DtlsSrtpTransport::PacketCallback;
  // `up`: ICE and DTLS both connected; false when either is lost again.
  using ConnectedCallback = std::function<void(bool up)>;

  // The client's "policy" text: "forceTcp", "preferUdp", anything else UDP.
  static Policy PolicyFromText(const std::string& text);

  explicit MediaEndpoint(const Config& config);
  ~MediaEndpoint();
  MediaEndpoint(const MediaEndpoint&) = delete;
  MediaEndpoint& operator=(const MediaEndpoint&) = delete;

  // All three before Start.
  void SetRtpCallback(PacketCallback callback);
  void SetRtcpCallback(PacketCallback callback);
  void SetConnectedCallback(ConnectedCallback callback);

  bool Start();
  // No callback runs after it returns.
  void Stop();

  // The far end's certificate must match this fingerprint (a publisher
  // announces it in its offer); without one, any certificate is taken (a
  // subscriber never sends its description).
  bool SetRemoteFingerprint(const std::string& algorithm,
                            const std::string& fingerprint);
  bool AcceptAnyRemoteCertificate();
  // New local ICE credentials; the answer to a restart request carries them.
  bool RestartIce();

  Json::Value IceParameters() const;
  Json::Value IceCandidates() const;
  Json::Value DtlsParameters() const;

  bool SendRtp(rtc::ArrayView<const uint8_t> packet);
  bool SendRtcp(rtc::ArrayView<const uint8_t> packet);

  // Test controls.
  void SetLoss(const LossPlan& plan);
  // Every packet sent on the leg leaves `delay_ms` later.
  void SetDelay(int delay_ms);
  // True when the next RTP packet through the leg is to be dropped.
  bool DrawLoss();

  bool connected() const { return connected_.load(); }
  webrtc::TransportCounters counters() const { return transport_.counters(); }

 private:
  void OnTransportState(cricket::IceTransportState ice,
                        cricket::DtlsTransportState dtls);
  bool Send(rtc::ArrayView<const uint8_t> packet, bool rtcp);

  const Config config_;
  webrtc::DtlsSrtpTransport transport_;
  ConnectedCallback connected_callback_;
  std::atomic<bool> connected_{false};
  std::atomic<int> delay_ms_{0};

  std::mutex loss_mutex_;
  LossPlan loss_;
  int burst_left_ = 0;
  std::mt19937 random_;

  // Last member: delayed packets are dropped before the transport goes.
  std::unique_ptr<rtc::TaskQueue> delay_queue_;
};

}  // namespace localroom
}  // namespace zelvo

#endif  // TOOLS_LOCALROOM_MEDIA_MEDIA_ENDPOINT_H_
