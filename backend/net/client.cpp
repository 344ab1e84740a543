/*
 * Builds HTTP requests and reads their responses. A Client holds settings and an optional time
 * limit, and a Request collects method, URL, headers and an optional body. net_send hands the
 * Request to Transfer::start, and the resulting Response owns that transfer. Status and body are
 * read through the transfer; the body is taken whole and decoded as UTF-8 with lossy replacement.
 */
#include "net/net.h"

#include <algorithm>

#include "base/text.h"
#include "transfer.h"

namespace net {

namespace {

// A field value as HTTP allows it: no control character but the tab.
bool valid_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

}  // namespace

Client net_client_new(const Settings& settings) { return Client(settings, std::nullopt); }

Client net_client_with_timeout(const Settings& settings, std::chrono::milliseconds limit) {
  return Client(settings, limit);
}

Request net_request(const Client& client, Method method, std::string url) {
  return Request(client, method, std::move(url));
}

void Request::set_header(std::string_view name, std::string value) {
  // A value HTTP cannot carry is not stored; instead the request is marked broken. The tests
  // expect net_send on such a request to fail with "builder error" without connecting.
  if (!valid_header_value(value)) {
    broken_ = true;
    return;
  }
  // Setting a header again removes every earlier header whose name matches ignoring ASCII case,
  // and the new one goes last.
  const auto same_name = [&](const Header& header) { return base::equals_ignoring_ascii_case(header.name, name); };
  std::erase_if(headers_, same_name);
  headers_.push_back({std::string(name), std::move(value)});
}

void net_header(Request& request, std::string_view name, std::string_view value) {
  request.set_header(name, std::string(value));
}

// The token lives only in this request's header list; libcurl's verbose
// output, the one place that would show headers, is never switched on.
void net_bearer_token(Request& request, std::string_view token) {
  std::string value = "Bearer ";
  value += token;
  request.set_header("Authorization", std::move(value));
}

void net_json_body(Request& request, const json::Value& value) {
  // The body is the compact text from json::write, and its content type replaces any set before.
  request.body_ = json::write(value);
  request.set_header("Content-Type", "application/json");
}

void net_body_bytes(Request& request, const std::vector<std::uint8_t>& bytes) {
  request.body_.emplace(bytes.begin(), bytes.end());
}

Response::Response(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

base::Result<Response> net_send(Request request) {
  auto started = Transfer::start(std::move(request));
  if (!started) return std::move(started).take_error();
  return Response(std::move(*started));
}

std::uint16_t net_status(const Response& response) { return response.transfer_->status(); }

base::Result<std::string> net_body_text(Response& response) {
  auto body = response.transfer_->finish_body();
  if (!body) return base::error("error decoding response body");
  return base::utf8_lossy(*body);
}

}  // namespace net
