#pragma once
// A loopback port with nobody listening: connections to it are refused.

#include <cstdint>

namespace tls_test {

class DeadPort {
 public:
  DeadPort();  // holds the port, bound but not listening
  ~DeadPort();
  DeadPort(const DeadPort&) = delete;
  DeadPort& operator=(const DeadPort&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_;
};

}  // namespace tls_test
