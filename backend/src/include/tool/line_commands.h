#pragma once
// The LINE Messaging API commands and the connectivity probe. Each call makes
// its own HTTPS client and keeps nothing afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "json/json.h"

namespace tool {

// Where the LINE requests go: the product uses the real hosts and the
// embedded root-certificate list; tests point it at a loopback TLS server.
struct LineApi;
std::shared_ptr<const LineApi> line_api_default();

base::Result<std::string> create_rich_menu(const LineApi& api, const std::string& token,
                                           const json::Value& body);
base::Status upload_rich_menu_image(const LineApi& api, const std::string& token,
                                    const std::string& rich_menu_id,
                                    const std::vector<std::uint8_t>& image_bytes,
                                    const std::string& content_type);
base::Result<json::Value> list_rich_menus(const LineApi& api, const std::string& token);
base::Status delete_rich_menu(const LineApi& api, const std::string& token,
                              const std::string& rich_menu_id);
base::Result<std::string> check_line_connectivity(const LineApi& api);

}  // namespace tool
