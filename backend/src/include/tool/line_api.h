#pragma once
// Where the LINE requests go and whom they trust. The product uses the real
// hosts with the built-in root list; tests route the same hosts to a loopback
// server with their own CA.

#include <chrono>
#include <string>
#include <string_view>

#include "net/net.h"
#include "tool/line_commands.h"

namespace tool {

inline constexpr std::string_view API_HOST = "api.line.me";
inline constexpr std::string_view API_DATA_HOST = "api-data.line.me";

struct LineApi {
  std::string api_host{API_HOST};
  std::string api_data_host{API_DATA_HOST};
  net::Settings client;
  // Each probe request's limit, from its start to its response head.
  std::chrono::milliseconds probe_limit = std::chrono::seconds(10);
};

}  // namespace tool
