/*
 * Encrypts and authenticates RTP and RTCP packets in the caller's buffer through a libsrtp
 * context, or reverses that for received packets. SetSend or SetRecv has to succeed first: both
 * lead to Create, which checks the suite and the key, builds one policy for the whole direction
 * and keeps the context together with that policy's tag lengths. The four packet methods then
 * check that a context exists and that the lengths are plausible before they pass the buffer to
 * libsrtp. Until setup has succeeded they return false.
 */
#include "pc/srtp_session.h"

#include <srtp2/srtp.h>
#include <string.h>

#include <mutex>

#include "rtc_base/logging.h"

namespace cricket {
namespace {

// Replay windows as wide as reordering on a real network needs.
constexpr unsigned long kReplayWindowSize = 1024;

// The function-local static runs srtp_init once per process, even when several threads create
// their first session together. The result is kept either way, so after a failure later calls
// return false without another attempt.
bool InitLibSrtp() {
  static bool initialized = [] {
    srtp_err_status_t err = srtp_init();
    if (err != srtp_err_status_ok) {
      RTC_LOG(LS_ERROR) << "Failed to init SRTP, err=" << err;
      return false;
    }
    return true;
  }();
  return initialized;
}

bool SetCryptoPolicies(int crypto_suite, srtp_policy_t* policy) {
  switch (crypto_suite) {
    case kSrtpAes128CmSha1_80:
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy->rtp);
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy->rtcp);
      return true;
    case kSrtpAes128CmSha1_32:
      // The short tag is for RTP only; RTCP keeps the 80-bit one.
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&policy->rtp);
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy->rtcp);
      return true;
    case kSrtpAeadAes128Gcm:
      srtp_crypto_policy_set_aes_gcm_128_16_auth(&policy->rtp);
      srtp_crypto_policy_set_aes_gcm_128_16_auth(&policy->rtcp);
      return true;
    case kSrtpAeadAes256Gcm:
      srtp_crypto_policy_set_aes_gcm_256_16_auth(&policy->rtp);
      srtp_crypto_policy_set_aes_gcm_256_16_auth(&policy->rtcp);
      return true;
    default:
      return false;
  }
}

}  // namespace

// For an unknown suite the outputs keep their old values, so a caller must check the result or
// preset them, as Create does with 0.
bool GetSrtpKeyAndSaltLengths(int crypto_suite,
                              int* key_length,
                              int* salt_length) {
  switch (crypto_suite) {
    case kSrtpAes128CmSha1_80:
    case kSrtpAes128CmSha1_32:
      *key_length = 16;
      *salt_length = 14;
      return true;
    case kSrtpAeadAes128Gcm:
      *key_length = 16;
      *salt_length = 12;
      return true;
    case kSrtpAeadAes256Gcm:
      *key_length = 32;
      *salt_length = 12;
      return true;
    default:
      return false;
  }
}

const char* SrtpCryptoSuiteName(int crypto_suite) {
  switch (crypto_suite) {
    case kSrtpAes128CmSha1_80:
      return "AES_CM_128_HMAC_SHA1_80";
    case kSrtpAes128CmSha1_32:
      return "AES_CM_128_HMAC_SHA1_32";
    case kSrtpAeadAes128Gcm:
      return "AEAD_AES_128_GCM";
    case kSrtpAeadAes256Gcm:
      return "AEAD_AES_256_GCM";
    default:
      return "";
  }
}

SrtpSession::SrtpSession() = default;

SrtpSession::~SrtpSession() {
  if (session_)
    srtp_dealloc(session_);
}

bool SrtpSession::SetSend(int crypto_suite,
                          const uint8_t* key,
                          size_t key_length) {
  // The wildcard type lets libsrtp set up a stream for each new SSRC from this one policy, so
  // SSRCs need not be announced beforehand.
  return Create(ssrc_any_outbound, crypto_suite, key, key_length);
}

bool SrtpSession::SetRecv(int crypto_suite,
                          const uint8_t* key,
                          size_t key_length) {
  return Create(ssrc_any_inbound, crypto_suite, key, key_length);
}

bool SrtpSession::Create(int type,
                         int crypto_suite,
                         const uint8_t* key,
                         size_t key_length) {
  // Overwriting session_ would leak the old context, so an object takes a key once; a new key
  // needs a new object.
  if (session_) {
    RTC_LOG(LS_ERROR) << "Failed to create SRTP session: "
                         "SRTP session already created";
    return false;
  }
  if (!InitLibSrtp())
    return false;

  srtp_policy_t policy;
  // libsrtp also reads policy fields that are not set below, so they need a defined value.
  memset(&policy, 0, sizeof(policy));
  if (!SetCryptoPolicies(crypto_suite, &policy)) {
    RTC_LOG(LS_WARNING)
        << "Failed to create SRTP session: unsupported cipher_suite "
        << crypto_suite;
    return false;
  }
  int expected_key = 0;
  int expected_salt = 0;
  // The result can be ignored: SetCryptoPolicies has accepted the suite, and both switches cover
  // the same four.
  GetSrtpKeyAndSaltLengths(crypto_suite, &expected_key, &expected_salt);
  // Key and salt arrive as one block, so their sum is compared: 16 + 14 = 30 bytes for the AES-CM
  // suites, 16 + 12 = 28 for AES-128-GCM and 32 + 12 = 44 for AES-256-GCM. libsrtp gets only a
  // pointer and would read past the end of a shorter block.
  if (!key || key_length != static_cast<size_t>(expected_key + expected_salt)) {
    RTC_LOG(LS_WARNING) << "Failed to create SRTP session: invalid key";
    return false;
  }

  policy.ssrc.type = static_cast<srtp_ssrc_type_t>(type);
  policy.ssrc.value = 0;
  policy.key = const_cast<uint8_t*>(key);
  policy.window_size = kReplayWindowSize;
  // Retransmissions reuse sequence numbers only through RTX, but a packet
  // sent twice by the pacer must not break the sender.
  policy.allow_repeat_tx = 1;
  policy.next = nullptr;

  srtp_err_status_t err = srtp_create(&session_, &policy);
  if (err != srtp_err_status_ok) {
    // Keeps active() false and stops the destructor from freeing a context that was not created.
    session_ = nullptr;
    RTC_LOG(LS_ERROR) << "Failed to create SRTP session, err=" << err;
    return false;
  }
  // The two lengths can differ: the SHA1_32 suite gives 4 bytes for RTP but 10 for RTCP.
  rtp_auth_tag_length_ = policy.rtp.auth_tag_len;
  rtcp_auth_tag_length_ = policy.rtcp.auth_tag_len;
  return true;
}

bool SrtpSession::ProtectRtp(void* data,
                             int in_length,
                             int max_length,
                             int* out_length) {
  // 12 bytes is the fixed RTP header. libsrtp appends the tag without knowing the buffer's size,
  // so the room is checked here: a 100-byte packet with a 10-byte tag needs max_length of at least
  // 110.
  if (!session_ || in_length < 12 ||
      max_length < in_length + rtp_auth_tag_length_) {
    return false;
  }
  *out_length = in_length;
  // The length is an in/out argument: libsrtp reads the plain size from it and stores the
  // protected size.
  return srtp_protect(session_, data, out_length) == srtp_err_status_ok;
}

bool SrtpSession::ProtectRtcp(void* data,
                              int in_length,
                              int max_length,
                              int* out_length) {
  // 8 bytes is the RTCP header with the sender's SSRC. Besides the tag, SRTCP adds a 4-byte index
  // word, so a 10-byte tag needs 14 bytes of room.
  if (!session_ || in_length < 8 || max_length < in_length + rtcp_overhead()) {
    return false;
  }
  *out_length = in_length;
  return srtp_protect_rtcp(session_, data, out_length) == srtp_err_status_ok;
}

bool SrtpSession::UnprotectRtp(void* data, int in_length, int* out_length) {
  if (!session_ || in_length < 12)
    return false;
  *out_length = in_length;
  // Besides a bad tag, libsrtp refuses a packet it has already seen or one that lies behind the
  // replay window, so false does not always mean a wrong key.
  return srtp_unprotect(session_, data, out_length) == srtp_err_status_ok;
}

bool SrtpSession::UnprotectRtcp(void* data, int in_length, int* out_length) {
  if (!session_ || in_length < 8)
    return false;
  *out_length = in_length;
  return srtp_unprotect_rtcp(session_, data, out_length) == srtp_err_status_ok;
}

}  // namespace cricket
