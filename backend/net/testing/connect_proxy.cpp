#include "connect_proxy.h"

#include "loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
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
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Copies bytes both ways until either side closes.
void relay(int a, int b) {
  pollfd fds[] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char buffer[16384];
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
  const LoopbackListener listener = listen_on_loopback("test proxy");
  listen_fd_ = listener.fd;
  port_ = listener.port;
  accept_thread_ = std::thread([this] { accept_loop(); });
}

ConnectProxy::~ConnectProxy() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (int fd : open_fds_) shutdown(fd, SHUT_RDWR);
  }
  shutdown(listen_fd_, SHUT_RDWR);
  accept_thread_.join();
  close(listen_fd_);
  for (std::thread& thread : tunnels_) thread.join();
}

std::vector<std::string> ConnectProxy::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void ConnectProxy::accept_loop() {
  while (true) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mutex_);
    if (stopping_) {
      if (fd >= 0) close(fd);
      return;
    }
    if (fd < 0) continue;
    open_fds_.insert(fd);
    tunnels_.emplace_back([this, fd] { tunnel(fd); });
  }
}

void ConnectProxy::tunnel(int client_fd) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = recv(client_fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  const int target_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(head.substr(0, head.find("\r\n")));
    open_fds_.insert(target_fd);
  }
  const sockaddr_in target = loopback(target_port_);
  if (head.starts_with("CONNECT ") && connect(target_fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 &&
      send_all(client_fd, "HTTP/1.1 200 Connection established\r\n\r\n"))
    relay(client_fd, target_fd);
  std::lock_guard lock(mutex_);
  open_fds_.erase(client_fd);
  open_fds_.erase(target_fd);
  close(client_fd);
  close(target_fd);
}

}  // namespace tls_test
