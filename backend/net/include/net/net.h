#pragma once
// The HTTPS client of every LINE request: HTTP/1.1 over TLS, server
// certificates checked against the root list in `Settings` only, `Accept: */*`
// and no user-agent, no compression, no cookies, at most 10 redirects, proxies
// only from HTTPS_PROXY / ALL_PROXY (either case) unless NO_PROXY exempts the
// host.
//
// A response is handed over as soon as its head has arrived; its body is read
// only when `net_body_text` asks for it, and dropped unread otherwise.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json.h"

namespace net {

// Where a host:port of a URL is really reached. The URL, the TLS server name
// and every error text keep the URL's host; only the connection goes elsewhere.
struct ConnectTo {
  std::string host;
  std::uint16_t port;
  std::string to_host;
  std::uint16_t to_port;
};

// Trusted root certificates, parsed once and shared read-only by every
// request that trusts them.
class RootStore;
std::shared_ptr<const RootStore> net_root_store(std::string_view pem);
// The root list built into the program, parsed on first use.
std::shared_ptr<const RootStore> net_builtin_root_store();
// That list as PEM text: Debian's public root certificate authorities,
// embedded when the program is built.
extern const std::string_view builtin_roots;

struct Settings {
  // Nothing else is trusted, neither by the server's TLS nor by a proxy's.
  std::shared_ptr<const RootStore> roots;
  std::vector<ConnectTo> connect_to;
  // Until the connection is up: name lookup, TCP, a proxy's tunnel and the
  // TLS handshake.
  std::chrono::milliseconds connect_limit = std::chrono::seconds(30);
  // The longest time in which no byte moves either way; a slow transfer that
  // keeps moving is never cut.
  std::chrono::milliseconds stall_limit = std::chrono::seconds(60);
  // From a request's start to the last byte of its response body, however
  // steadily bytes move, so that a trickle cannot hold a call for ever. A
  // 1 MiB upload at 4 KB/s still fits.
  std::chrono::milliseconds request_limit = std::chrono::minutes(5);
};

class Client {
 public:
  const Settings& settings() const { return settings_; }
  // Limit from a request's start until its response head, if any.
  std::optional<std::chrono::milliseconds> head_timeout() const { return head_timeout_; }

 private:
  friend Client net_client_new(const Settings&);
  friend Client net_client_with_timeout(const Settings&, std::chrono::milliseconds);
  Client(Settings settings, std::optional<std::chrono::milliseconds> timeout)
      : settings_(std::move(settings)), head_timeout_(timeout) {}

  Settings settings_;
  std::optional<std::chrono::milliseconds> head_timeout_;
};

enum class Method { get, post, del };

struct Header {
  std::string name;
  std::string value;
};

// A request being built. A header value that cannot go on the wire marks it
// broken: sending it then fails with "builder error" and sends nothing.
class Request {
 public:
  const Client& client() const { return *client_; }
  Method method() const { return method_; }
  const std::string& url() const { return url_; }
  const std::vector<Header>& headers() const { return headers_; }
  const std::optional<std::string>& body() const { return body_; }
  bool broken() const { return broken_; }

 private:
  friend Request net_request(const Client&, Method, std::string);
  friend void net_header(Request&, std::string_view, std::string_view);
  friend void net_bearer_token(Request&, std::string_view);
  friend void net_json_body(Request&, const json::Value&);
  friend void net_body_bytes(Request&, const std::vector<std::uint8_t>&);
  Request(const Client& client, Method method, std::string url)
      : client_(&client), method_(method), url_(std::move(url)) {}
  void set_header(std::string_view name, std::string value);

  const Client* client_;
  Method method_;
  std::string url_;
  std::vector<Header> headers_;
  std::optional<std::string> body_;
  bool broken_ = false;
};

class Transfer;

// A response whose head has arrived. Dropping it abandons the body unread.
class Response {
 public:
  explicit Response(std::unique_ptr<Transfer> transfer);
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

 private:
  friend std::uint16_t net_status(const Response&);
  friend base::Result<std::string> net_body_text(Response&);
  std::unique_ptr<Transfer> transfer_;
};

Client net_client_new(const Settings& settings);
Client net_client_with_timeout(const Settings& settings, std::chrono::milliseconds limit);

Request net_request(const Client& client, Method method, std::string url);
// "Authorization: Bearer <token>".
void net_bearer_token(Request& request, std::string_view token);
// The value written compactly by the backend's JSON writer, as application/json.
void net_json_body(Request& request, const json::Value& value);
void net_header(Request& request, std::string_view name, std::string_view value);
void net_body_bytes(Request& request, const std::vector<std::uint8_t>& bytes);

// Errors: "builder error", "error sending request for url (<url>)" (also when
// a limit of the settings ran out before the response head),
// "error following redirect for url (<url>)".
base::Result<Response> net_send(Request request);
std::uint16_t net_status(const Response& response);
// The whole body as UTF-8, invalid sequences replaced by U+FFFD; a body that
// breaks off, stalls or outlasts the request limit gives "error decoding
// response body".
base::Result<std::string> net_body_text(Response& response);

}  // namespace net
