/*
 * Owns a listening loopback socket and an accept thread that gives each accepted socket its own
 * thread, which runs the Serve callback and then closes the socket. One mutex guards the stopping
 * flag, the connection count and the set of open sockets. Stopping sets the flag, shuts down every
 * tracked socket, wakes waiters, then joins the accept thread before the connection threads. No
 * connection is served until start() is called.
 */
#include "net/testing/loopback_acceptor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace tls_test {

LoopbackAcceptor::LoopbackAcceptor(const char* who) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // Port 0 lets the system choose a free port; getsockname then reads back the one it chose.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error(std::string(who) + ": cannot listen on 127.0.0.1");
  }
  listen_fd_ = fd;
  port_ = ntohs(address.sin_port);
}

LoopbackAcceptor::~LoopbackAcceptor() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Shutting sockets down rather than closing them ends blocked reads, while each descriptor
    // stays valid until its own thread closes it.
    for (int fd : open_fds_) shutdown(fd, SHUT_RDWR);
  }
  stopped_.notify_all();
  // Wakes the blocked accept4, so the loop sees stopping_ and returns.
  shutdown(listen_fd_, SHUT_RDWR);
  if (accept_thread_.joinable()) accept_thread_.join();
  close(listen_fd_);
  // No new connection thread starts once the accept loop has ended.
  for (std::thread& thread : connection_threads_) thread.join();
}

void LoopbackAcceptor::start(Serve serve) {
  serve_ = std::move(serve);
  accept_thread_ = std::thread([this] { accept_loop(); });
}

int LoopbackAcceptor::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void LoopbackAcceptor::track(int fd) {
  std::lock_guard lock(mutex_);
  // A socket tracked after stopping began is shut down at once, since the destructor's sweep has
  // already run.
  if (stopping_) shutdown(fd, SHUT_RDWR);
  open_fds_.insert(fd);
}

void LoopbackAcceptor::close_tracked(int fd) {
  std::lock_guard lock(mutex_);
  open_fds_.erase(fd);
  close(fd);
}

void LoopbackAcceptor::wait_until_stopped() {
  std::unique_lock lock(mutex_);
  stopped_.wait(lock, [this] { return stopping_; });
}

void LoopbackAcceptor::accept_loop() {
  while (true) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mutex_);
    if (stopping_) {
      if (fd >= 0) close(fd);
      return;
    }
    if (fd < 0) continue;
    // Small writes (a TLS session ticket, then the answer) go out at once
    // instead of waiting for the client's delayed acknowledgement.
    const int no_delay = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
    ++connections_;
    open_fds_.insert(fd);
    connection_threads_.emplace_back([this, fd] { serve_then_close(fd); });
  }
}

void LoopbackAcceptor::serve_then_close(int fd) {
  serve_(fd);
  close_tracked(fd);
}

}  // namespace tls_test
