#ifndef SRC_SIGNAL_NET_INTERFACE_H_
#define SRC_SIGNAL_NET_INTERFACE_H_

#include <string>

namespace zelvo {

// What a transport is asked to connect to.
struct NetConnectParams {
  std::string url;      // scheme "://" host [":" port] [path]
  std::string address;  // IPv4 address to connect to; empty: the URL's host.
  int dns_resolve_ms = -1;  // Carried into the connect report only.
};

// A text-frame transport to one signalling server. Events arrive on the
// transport's own worker thread.
class NetInterface {
 public:
  class NetListener {
   public:
    virtual void OnConnected() = 0;
    // `code` is the transport's reason: 1 connection error, 4 closed,
    // 75 closed by the client side.
    virtual void OnDisconnected(const std::string& reason, int code) = 0;
    virtual void OnRecvData(const char* data, int length) = 0;
    // Once per attempt, after the handshake or after a connection error.
    virtual void OnConnectInfo(int dns_resolve_ms,
                               bool dns_resolved,
                               std::string address,
                               const char* node_info,
                               int connect_ms,
                               bool connect_ok,
                               int result_code,
                               const std::string& message) = 0;
    // Once per attempt, just before OnConnectInfo.
    virtual void OnHandshakeInfo(int handshake_ms, bool handshake_ok) = 0;
    virtual ~NetListener() = default;
  };

  static constexpr int kReasonConnectionError = 1;
  static constexpr int kReasonClosed = 4;
  static constexpr int kReasonClientClosed = 75;

  virtual int Connect(const NetConnectParams& params) = 0;
  virtual int Disconnect() = 0;
  virtual bool IsConnected() = 0;
  // 0 queued, -1 refused (not connecting or connected).
  virtual int SendData(const std::string& text) = 0;
  virtual void SetListener(NetListener* listener) = 0;
  virtual ~NetInterface() = default;

  static NetInterface* CreateWebSocketInterface();
  static void DestoryWebSocketInterface(NetInterface* transport);
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_NET_INTERFACE_H_
