#ifndef TOOLS_LOCALROOM_CERTIFICATE_AUTHORITY_H_
#define TOOLS_LOCALROOM_CERTIFICATE_AUTHORITY_H_

#include <memory>
#include <string>
#include <vector>

namespace zelvo {
namespace localroom {

// A private certificate authority that issues server certificates, so that
// clients of the local room server verify TLS as they would anywhere else.
// Keys are ECDSA P-256; everything is PEM text.
class CertificateAuthority {
 public:
  struct Issued {
    std::string certificate_pem;
    std::string private_key_pem;
  };

  // Makes a new CA key and self-signed CA certificate named `common_name`.
  static std::unique_ptr<CertificateAuthority> Create(
      const std::string& common_name);
  // Loads a CA from PEM texts; null when they do not parse or do not match.
  static std::unique_ptr<CertificateAuthority> Load(
      const std::string& certificate_pem,
      const std::string& private_key_pem);

  ~CertificateAuthority();
  CertificateAuthority(const CertificateAuthority&) = delete;
  CertificateAuthority& operator=(const CertificateAuthority&) = delete;

  const std::string& certificate_pem() const { return certificate_pem_; }
  const std::string& private_key_pem() const { return private_key_pem_; }

  // Issues a server certificate whose subject alternative names are
  // `names`: entries that parse as IPv4 or IPv6 addresses become IP names,
  // the rest DNS names. Valid for `days` days from one hour ago.
  bool IssueServerCertificate(const std::vector<std::string>& names,
                              int days,
                              Issued* issued) const;

  // Writes `text` to `path` with owner-only permissions.
  static bool WriteFile(const std::string& path, const std::string& text);

 private:
  struct Keys;
  explicit CertificateAuthority(std::unique_ptr<Keys> keys);

  std::unique_ptr<Keys> keys_;
  std::string certificate_pem_;
  std::string private_key_pem_;
};

}  // namespace localroom
}  // namespace zelvo

#endif  // TOOLS_LOCALROOM_CERTIFICATE_AUTHORITY_H_
