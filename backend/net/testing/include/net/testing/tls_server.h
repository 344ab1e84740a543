#pragma once
// A small HTTPS/1.1 server on 127.0.0.1 for tests, with a certificate from a
// test CA made when it starts. Each request is answered by the handler with
// raw bytes, so a test can also send a head and break off, or stay silent.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <openssl/ssl.h>

#include "net/net.h"
#include "net/testing/loopback_acceptor.h"

namespace tls_test {

struct ReceivedRequest {
  std::string method;
  std::string target;
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // By name, ignoring case; nothing when absent.
  std::optional<std::string> header(std::string_view name) const;
};

// Bytes sealed into TLS records before any of them leaves, whose encrypted
// form then goes out `step` bytes at a time with `pause` after each: a record
// that keeps moving on the wire while none of it can be decrypted yet.
struct Trickle {
  std::string bytes;
  std::size_t step = 1;
  std::chrono::milliseconds pause{0};
};

struct Reply {
  enum class Then { keep_open, close, hang };
  std::string bytes;  // written as they are
  Then then = Then::keep_open;
  Trickle trickle = {};  // after `bytes`
};

// A complete answer with Content-Length; `head_lines` are extra lines, each
// ending in "\r\n".
Reply answer(int status, std::string_view body = {}, std::string_view head_lines = {});
// A head that promises `missing` bytes more than `body` holds; the connection
// ends after `body`.
Reply broken_off(int status, std::string_view body, std::size_t missing);
// No answer at all; the connection stays open until the server stops.
Reply silence();

// How the server takes a request in: at most `bytes` per read, with `pause`
// after each, so that a client's upload moves slowly but steadily.
struct ReadPace {
  std::size_t bytes = 16384;
  std::chrono::milliseconds pause{0};
};

class TlsServer {
 public:
  using Handler = std::function<Reply(const ReceivedRequest&)>;

  // The certificate names the LINE hosts, which tests route here.
  explicit TlsServer(Handler handler, ReadPace pace = {});

  std::uint16_t port() const { return acceptor_.port(); }
  const std::string& ca_pem() const { return ca_pem_; }
  // The test CA alone, as the client trusts it.
  const std::shared_ptr<const net::RootStore>& roots() const { return roots_; }
  // Client settings trusting only the test CA, with each host's port 443
  // routed to this server.
  net::Settings settings_for(const std::vector<std::string>& hosts) const;

  std::vector<ReceivedRequest> requests() const;
  int connections() const { return acceptor_.connections(); }

 private:
  void serve(int fd);

  Handler handler_;
  ReadPace pace_;
  std::string ca_pem_;
  std::shared_ptr<const net::RootStore> roots_;
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_{nullptr, &SSL_CTX_free};
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
  LoopbackAcceptor acceptor_{"test server"};  // last: its threads use the members above
};

}  // namespace tls_test
