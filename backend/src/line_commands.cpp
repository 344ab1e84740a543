// The four LINE Messaging API commands and the connectivity probe. The token
// goes into the Authorization header of its one request and nowhere else.
#include "tool/line_commands.h"

#include <chrono>
#include <utility>

#include "net/net.h"
#include "path_segment.h"
#include "tool/line_api.h"

namespace tool {

namespace {

std::string url(std::string_view host, std::string_view path) {
  std::string text = "https://";
  text += host;
  text += path;
  return text;
}

std::string rich_menu_path(const std::string& rich_menu_id) {
  return "/v2/bot/richmenu/" + path_segment(rich_menu_id);
}

// 200 to 299: below 200 the unsigned 16-bit difference wraps to a large number.
bool is_success(std::uint16_t status) { return static_cast<std::uint16_t>(status - 200) < 100; }

base::Error api_error(std::uint16_t status, std::string_view body) {
  std::string text = "LINE API error " + std::to_string(status) + ": ";
  text += body;
  return base::error(std::move(text));
}

// Body first and strict: an unreadable body fails the call whatever the
// status; a success body must be JSON.
base::Result<json::Value> read_strictly(net::Response& response) {
  auto body = net::net_body_text(response);
  if (!body) return std::move(body).take_error();
  const std::uint16_t status = net::net_status(response);
  if (!is_success(status)) return api_error(status, *body);
  return json::parse(*body);
}

// Status first and lenient: a success body is never read; a failure body that
// cannot be read counts as empty.
base::Status check_leniently(net::Response& response) {
  const std::uint16_t status = net::net_status(response);
  if (is_success(status)) return base::ok_status();
  const auto body = net::net_body_text(response);
  return api_error(status, body ? *body : std::string());
}

// One command's request on a client of its own, which lives as long as the
// call: its bearer token set, then whatever the command adds, then sent.
class AuthorizedCall {
 public:
  AuthorizedCall(const LineApi& api, net::Method method, std::string url, const std::string& token)
      : client_(net::net_client_new(api.client)), request_(net::net_request(client_, method, std::move(url))) {
    net::net_bearer_token(request_, token);
  }

  net::Request& request() { return request_; }

  // The interpretation of the response, or the send's error.
  template <typename Interpret>
  auto send(Interpret interpret) -> decltype(interpret(std::declval<net::Response&>())) {
    auto response = net::net_send(std::move(request_));
    if (!response) return std::move(response).take_error();
    return interpret(*response);
  }

 private:
  net::Client client_;
  net::Request request_;
};

}  // namespace

base::Result<std::string> create_rich_menu(const LineApi& api, const std::string& token, const json::Value& body) {
  AuthorizedCall call(api, net::Method::post, url(api.api_host, "/v2/bot/richmenu"), token);
  net::net_json_body(call.request(), body);
  auto answer = call.send(read_strictly);
  if (!answer) return std::move(answer).take_error();
  if (answer->is_object()) {
    const auto id = answer->find("richMenuId");
    if (id != answer->end() && id->is_string()) return id->get<std::string>();
  }
  return base::error("richMenuId was not returned");
}

base::Status upload_rich_menu_image(const LineApi& api, const std::string& token, const std::string& rich_menu_id,
                                    const std::vector<std::uint8_t>& image_bytes, const std::string& content_type) {
  AuthorizedCall call(api, net::Method::post, url(api.api_data_host, rich_menu_path(rich_menu_id) + "/content"), token);
  net::net_header(call.request(), "Content-Type", content_type);
  net::net_body_bytes(call.request(), image_bytes);
  return call.send(check_leniently);
}

base::Result<json::Value> list_rich_menus(const LineApi& api, const std::string& token) {
  AuthorizedCall call(api, net::Method::get, url(api.api_host, "/v2/bot/richmenu/list"), token);
  return call.send(read_strictly);
}

base::Status delete_rich_menu(const LineApi& api, const std::string& token, const std::string& rich_menu_id) {
  AuthorizedCall call(api, net::Method::del, url(api.api_host, rich_menu_path(rich_menu_id)), token);
  return call.send(check_leniently);
}

// Any HTTP answer counts as reached; bodies are dropped unread, and the first
// request that gets no answer ends the probe.
base::Result<std::string> check_line_connectivity(const LineApi& api) {
  const net::Client client = net::net_client_with_timeout(api.client, api.probe_limit);
  const std::pair<const std::string&, std::string_view> probes[] = {
      {api.api_host, "/v2/bot/richmenu/list"},
      {api.api_data_host, "/v2/bot/richmenu/test/content"},
  };
  std::string report;
  for (const auto& [host, path] : probes) {
    const auto response = net::net_send(net::net_request(client, net::Method::get, url(host, path)));
    if (!response) return base::error(response.error());
    if (!report.empty()) report += ", ";
    report += host + "=" + std::to_string(net::net_status(*response));
  }
  return report;
}

}  // namespace tool
