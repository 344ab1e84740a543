#pragma once
// A plain HTTP proxy on 127.0.0.1 for tests that only tunnels: it answers each
// CONNECT with 200 and relays the bytes to one fixed loopback port, whatever
// host the client asked for.

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tls_test {

class ConnectProxy {
 public:
  explicit ConnectProxy(std::uint16_t target_port);
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  std::uint16_t port() const { return port_; }
  // The request lines received, e.g. "CONNECT api.line.me:443 HTTP/1.1".
  std::vector<std::string> requests() const;

 private:
  void accept_loop();
  void tunnel(int client_fd);

  std::uint16_t target_port_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  bool stopping_ = false;
  std::set<int> open_fds_;
  std::vector<std::string> requests_;
  std::vector<std::thread> tunnels_;
  std::thread accept_thread_;
};

}  // namespace tls_test
