#pragma once
// The listening side of the test servers: a TCP port on 127.0.0.1 whose
// connections are each served on a thread of their own. Stopping shuts every
// socket it knows down, so that blocked reads end, and waits for the threads.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tls_test {

class LoopbackAcceptor {
 public:
  // Serves one accepted socket; the acceptor closes it afterwards.
  using Serve = std::function<void(int fd)>;

  // Listens on a free port; throws std::runtime_error naming `who` when it
  // cannot. No connection is served before start().
  explicit LoopbackAcceptor(const char* who);
  ~LoopbackAcceptor();  // stops
  LoopbackAcceptor(const LoopbackAcceptor&) = delete;
  LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

  void start(Serve serve);
  std::uint16_t port() const { return port_; }
  int connections() const;

  // A further socket of a connection's own, to be shut down on stopping too.
  void track(int fd);
  // Closes a socket given to track().
  void close_tracked(int fd);
  // Blocks until the acceptor stops.
  void wait_until_stopped();

 private:
  void accept_loop();
  void serve_then_close(int fd);

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  Serve serve_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  int connections_ = 0;
  std::set<int> open_fds_;
  std::vector<std::thread> connection_threads_;
  std::thread accept_thread_;
};

}  // namespace tls_test
