/*
 * Each accepted client goes to tunnel, which reads the request head and records its first line
 * under the mutex. For a CONNECT it then opens a TCP connection to the fixed loopback port,
 * answers 200 and relays until either side closes.
 */
#include "net/testing/connect_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

namespace tls_test {

namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE; zero
    // or an error ends the copy.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Copies bytes both ways until either side closes.
void relay(int a, int b) {
  pollfd fds[] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char buffer[16384];
  // There is no timeout: a hangup or error also shows in revents, and the recv that follows then
  // returns 0 or less and ends the relay.
  while (poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0 || !send_all(fds[1 - i].fd, std::string_view(buffer, static_cast<std::size_t>(n)))) return;
    }
  }
}

}  // namespace

ConnectProxy::ConnectProxy(std::uint16_t target_port) : target_port_(target_port) {
  acceptor_.start([this](int fd) { tunnel(fd); });
}

std::vector<std::string> ConnectProxy::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void ConnectProxy::tunnel(int client_fd) {
  std::string head;
  char buffer[4096];
  // Reading stops at the blank line that ends the head, or when the client closes first; a head
  // without CRLF is recorded whole.
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = recv(client_fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(head.substr(0, head.find("\r\n")));
  }
  const int target_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (target_fd < 0) return;
  acceptor_.track(target_fd);
  const sockaddr_in target = loopback(target_port_);
  // Any other request gets no answer at all, and the target socket is still closed below.
  if (head.starts_with("CONNECT ") && connect(target_fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 &&
      send_all(client_fd, "HTTP/1.1 200 Connection established\r\n\r\n"))
    relay(client_fd, target_fd);
  acceptor_.close_tracked(target_fd);
}

}  // namespace tls_test
