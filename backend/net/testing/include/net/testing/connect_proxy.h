#pragma once
// A plain HTTP proxy on 127.0.0.1 for tests that only tunnels: it answers each
// CONNECT with 200 and relays the bytes to one fixed loopback port, whatever
// host the client asked for.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "net/testing/loopback_acceptor.h"

namespace tls_test {

class ConnectProxy {
 public:
  explicit ConnectProxy(std::uint16_t target_port);

  std::uint16_t port() const { return acceptor_.port(); }
  // The request lines received, e.g. "CONNECT api.line.me:443 HTTP/1.1".
  std::vector<std::string> requests() const;

 private:
  void tunnel(int client_fd);

  std::uint16_t target_port_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  LoopbackAcceptor acceptor_{"test proxy"};  // last: its threads use the members above
};

}  // namespace tls_test
