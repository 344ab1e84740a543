#pragma once
// A listening TCP socket on 127.0.0.1 for the test servers.

#include <cstdint>

namespace tls_test {

struct LoopbackListener {
  int fd;
  std::uint16_t port;
};

// Listens on a free port of 127.0.0.1 (or on `port` when given); throws
// std::runtime_error naming `who` when it cannot.
LoopbackListener listen_on_loopback(const char* who, std::uint16_t port = 0);

}  // namespace tls_test
