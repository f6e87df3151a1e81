#include "src/common/tls_trust_store.h"

#include <openssl/x509.h>
#include <stdlib.h>

#include <string>

#include "gtest/gtest.h"

namespace zelvo {
namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_value_ = old != nullptr;
    if (had_value_)
      old_value_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (had_value_)
      setenv(name_, old_value_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_value_ = false;
  std::string old_value_;
};

// The folder cpp-httplib is given must be the one the store's default
// lookup has, or every connection appends another to a shared store.
TEST(TlsTrustStoreTest, RootFolderIsTheOneOfOpensslsDefaultPaths) {
  struct Case {
    const char* environment;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, X509_get_default_cert_dir()},
      {"/tmp/zvrtc-roots", "/tmp/zvrtc-roots"},
      {"/tmp/a:/tmp/b", "/tmp/a:/tmp/b"},
  };
  for (const Case& c : cases) {
    ScopedEnvironment environment(X509_get_default_cert_dir_env(),
                                  c.environment);
    EXPECT_EQ(c.expected, TlsTrustStore::SystemRootFolder())
        << (c.environment ? c.environment : "(unset)");
  }
}

TEST(TlsTrustStoreTest, OneStorePerCaFile) {
  X509_STORE* system = TlsTrustStore::Get("");
  ASSERT_NE(nullptr, system);
  EXPECT_EQ(system, TlsTrustStore::Get(""));
  X509_STORE* other = TlsTrustStore::Get("/nonexistent/ca.pem");
  ASSERT_NE(nullptr, other);
  EXPECT_NE(system, other);
  X509_STORE* reference = TlsTrustStore::NewReference("");
  EXPECT_EQ(system, reference);
  X509_STORE_free(reference);
  EXPECT_EQ(system, TlsTrustStore::Get(""));
}

}  // namespace
}  // namespace zelvo
