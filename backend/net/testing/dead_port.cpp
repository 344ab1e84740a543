/*
 * Binds a loopback socket to a port the system picks and never listens on it, so the port stays
 * taken while every connection to it is refused.
 */
#include "net/testing/dead_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tls_test {

DeadPort::DeadPort() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
}

DeadPort::~DeadPort() { close(fd_); }

}  // namespace tls_test
