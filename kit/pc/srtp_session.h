#ifndef PC_SRTP_SESSION_H_
#define PC_SRTP_SESSION_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

// The libsrtp context, kept out of this header.
struct srtp_ctx_t_;

namespace cricket {

// DTLS-SRTP protection profiles (RFC 5764, RFC 7714).
constexpr int kSrtpInvalidCryptoSuite = 0;
constexpr int kSrtpAes128CmSha1_80 = 0x0001;
constexpr int kSrtpAes128CmSha1_32 = 0x0002;
constexpr int kSrtpAeadAes128Gcm = 0x0007;
constexpr int kSrtpAeadAes256Gcm = 0x0008;

// Master key and salt lengths of a profile; false for an unknown profile.
bool GetSrtpKeyAndSaltLengths(int crypto_suite,
                              int* key_length,
                              int* salt_length);
// The profile's name as RFC 5764 and RFC 7714 write it; empty when unknown.
const char* SrtpCryptoSuiteName(int crypto_suite);

// One direction of SRTP and SRTCP over libsrtp: send sessions protect,
// receive sessions unprotect, for every SSRC. Not thread-safe: the owner
// serialises calls.
class SrtpSession {
 public:
  SrtpSession();
  ~SrtpSession();
  SrtpSession(const SrtpSession&) = delete;
  SrtpSession& operator=(const SrtpSession&) = delete;

  // The key is the master key followed by the master salt.
  bool SetSend(int crypto_suite, const uint8_t* key, size_t key_length);
  bool SetRecv(int crypto_suite, const uint8_t* key, size_t key_length);
  bool active() const { return session_ != nullptr; }

  // Protects in place; the buffer must have room for the tag (max_length).
  bool ProtectRtp(void* data, int in_length, int max_length, int* out_length);
  bool ProtectRtcp(void* data, int in_length, int max_length, int* out_length);
  // Authenticates and decrypts in place; false drops the packet.
  bool UnprotectRtp(void* data, int in_length, int* out_length);
  bool UnprotectRtcp(void* data, int in_length, int* out_length);

  // Bytes protection adds to an RTP or RTCP packet.
  int rtp_overhead() const { return rtp_auth_tag_length_; }
  int rtcp_overhead() const { return rtcp_auth_tag_length_ + 4; }

 private:
  bool Create(int type,
              int crypto_suite,
              const uint8_t* key,
              size_t key_length);

  srtp_ctx_t_* session_ = nullptr;
  int rtp_auth_tag_length_ = 0;
  int rtcp_auth_tag_length_ = 0;
};

}  // namespace cricket

#endif  // PC_SRTP_SESSION_H_
