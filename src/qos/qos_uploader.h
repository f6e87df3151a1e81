#ifndef SRC_QOS_QOS_UPLOADER_H_
#define SRC_QOS_QOS_UPLOADER_H_

#include <string>

namespace zelvo {

// What one upload attempt brought back.
struct QosUploadResult {
  bool responded = false;  // False: refused, timed out or TLS failed.
  int status = 0;
  std::string body;
  std::string error;  // Why no response came, for the log.
};

// Sends report texts to the telemetry endpoint: HTTPS POST "/v1/rtcevent",
// gzip-compressed, the server's chain and host name verified against the
// system's roots plus an optional extra CA file. Each call uses a fresh
// connection. Safe to call from any thread.
class QosUploader {
 public:
  static constexpr int kDefaultPort = 443;
  static constexpr char kPath[] = "/v1/rtcevent";
  static constexpr char kContentType[] = "application/x-gzip";

  // `endpoint` is host[:port]; an IPv6 host is written in brackets.
  QosUploader(const std::string& endpoint, std::string ca_file);
  ~QosUploader();
  QosUploader(const QosUploader&) = delete;
  QosUploader& operator=(const QosUploader&) = delete;

  QosUploadResult Post(const std::string& report) const;

  const std::string& host() const { return host_; }
  int port() const { return port_; }

 private:
  std::string host_;
  int port_ = kDefaultPort;
  const std::string ca_file_;
};

}  // namespace zelvo

#endif  // SRC_QOS_QOS_UPLOADER_H_
