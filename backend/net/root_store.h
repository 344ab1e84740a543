#pragma once
// The trusted roots as OpenSSL holds them: parsed once, then only read, by
// the TLS set-up of every request that trusts them, on any thread.

#include <string_view>

#include <openssl/ssl.h>

#include "net/net.h"

namespace net {

class RootStore {
 public:
  // The certificates of a PEM bundle; what does not parse is left out.
  explicit RootStore(std::string_view pem);
  ~RootStore();
  RootStore(const RootStore&) = delete;
  RootStore& operator=(const RootStore&) = delete;

  // Makes `context` trust these roots and nothing else.
  void install(SSL_CTX* context) const;

 private:
  X509_STORE* store_;
};

}  // namespace net
