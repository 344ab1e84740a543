// The window tests' launcher, never the product: the product's context,
// builder (command handler, record of created menus) and shell, with the window opened to WebKitWebDriver and the
// LINE requests sent to a loopback TLS server that plays the LINE API.
//
//   window_test_launcher [--save-dialog-answer=cancel|<path>] [--save-dialog-delay-ms=<n>]
//                        [--line-port=<port> --line-ca=<PEM file>] [--line-stall-limit-ms=<n>]
//
// Without --save-dialog-answer, save dialogs wait for a user. With --line-port
// and --line-ca the LINE requests go to the test's own server on that port of
// 127.0.0.1, trusting only that CA, instead of the launcher's built-in one.
// --line-stall-limit-ms shortens the time after which a LINE request in which
// nothing moves gives up.

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "net/testing/tls_server.h"
#include "shell/gtk/automation.h"
#include "shell/gtk/testing/save_dialog_answers.h"
#include "shell/shell.h"
#include "tool/app_builder.h"
#include "tool/context_startup.h"
#include "tool/testing/line_api.h"

namespace {

// The browser name that the tests' WebDriver capabilities ask for.
constexpr const char* application_name = "window-test-launcher";

// The window tests upload one picture: 1 MiB whose byte i is (i * 7919) mod 256.
// Anything else arriving means the bytes were changed on their way.
bool is_test_picture(std::string_view body) {
  if (body.size() != 1024 * 1024) return false;
  for (std::size_t i = 0; i < body.size(); ++i)
    if (static_cast<unsigned char>(body[i]) != ((i * 7919) & 255)) return false;
  return true;
}

tls_test::Reply play_line_api(const tls_test::ReceivedRequest& request) {
  const std::string_view target = request.target;
  if (request.method == "POST" && target == "/v2/bot/richmenu")
    return tls_test::answer(200, R"({"richMenuId":"richmenu-window-test"})");
  if (request.method == "POST" && target.starts_with("/v2/bot/richmenu/") && target.ends_with("/content"))
    return is_test_picture(request.body) ? tls_test::answer(200, "{}")
                                         : tls_test::answer(400, R"({"message":"not the test picture"})");
  if (request.method == "GET" && target == "/v2/bot/richmenu/list") {
    // The token "slow" gives the page time to go away before the answer.
    if (request.header("Authorization") == "Bearer slow") std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return tls_test::answer(200, R"({"richmenus":[]})");
  }
  if (request.method == "DELETE" && target.starts_with("/v2/bot/richmenu/")) return tls_test::answer(200, "{}");
  return tls_test::answer(404, R"({"message":"Not found"})");
}

std::optional<std::string_view> option(std::string_view arg, std::string_view name) {
  if (!arg.starts_with(name)) return std::nullopt;
  return arg.substr(name.size());
}

// Both LINE hosts routed to a server of the test's on 127.0.0.1, trusting only
// the CA in `ca_file`; nothing when that file cannot be read.
std::optional<tool::LineApi> outside_line_api(std::uint16_t port, const std::string& ca_file) {
  std::ifstream in(ca_file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string ca_pem{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  tool::LineApi api;
  api.client.roots = net::net_root_store(ca_pem);
  for (const auto& host : {api.api_host, api.api_data_host}) api.client.connect_to.push_back({host, 443, "127.0.0.1", port});
  return api;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> dialog_answer;
  std::chrono::milliseconds dialog_delay{500};
  std::optional<std::uint16_t> line_port;
  std::optional<std::string> line_ca_file;
  std::optional<std::chrono::milliseconds> line_stall_limit;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (auto value = option(arg, "--save-dialog-answer=")) dialog_answer = std::string(*value);
    else if (auto value = option(arg, "--save-dialog-delay-ms=")) dialog_delay = std::chrono::milliseconds(std::stoi(std::string(*value)));
    else if (auto value = option(arg, "--line-port=")) line_port = static_cast<std::uint16_t>(std::stoi(std::string(*value)));
    else if (auto value = option(arg, "--line-ca=")) line_ca_file = std::string(*value);
    else if (auto value = option(arg, "--line-stall-limit-ms=")) line_stall_limit = std::chrono::milliseconds(std::stoi(std::string(*value)));
    else {
      std::cerr << "window_test_launcher: unknown argument " << arg << "\n";
      return 2;
    }
  }

  if (line_port.has_value() != line_ca_file.has_value()) {
    std::cerr << "window_test_launcher: --line-port and --line-ca go together\n";
    return 2;
  }
  std::optional<tool::LineApi> api;
  if (line_port) {
    api = outside_line_api(*line_port, *line_ca_file);
    if (!api) {
      std::cerr << "window_test_launcher: cannot read " << *line_ca_file << "\n";
      return 2;
    }
  } else {
    static tls_test::TlsServer line_server(play_line_api);
    api = tool::line_api_for(line_server);
  }
  if (line_stall_limit) api->client.stall_limit = *line_stall_limit;
  const auto line_api = std::make_shared<const tool::LineApi>(std::move(*api));

  auto builder = tool::tool_app_builder(line_api);
  if (!builder) {
    std::cerr << "window_test_launcher: " << builder.error() << "\n";
    return 101;
  }
  auto app = shell::gtk::build_app_under_automation(std::move(*builder), tool::make_app_context(), application_name);
  if (!app) {
    std::cerr << "window_test_launcher: " << app.error() << "\n";
    return 101;
  }
  if (dialog_answer) {
    std::optional<std::filesystem::path> choice;
    if (*dialog_answer != "cancel") choice = std::filesystem::path(*dialog_answer);
    shell::gtk::testing::answer_save_dialogs(dialog_delay, choice);
  }
  shell::shell_run_app(std::move(*app));
}
