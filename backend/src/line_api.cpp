/*
 * Builds the product's LineApi: default hosts, trusting the built-in root store.
 */
#include "tool/line_api.h"

namespace tool {

std::shared_ptr<const LineApi> line_api_default() {
  LineApi api;
  api.client.roots = net::net_builtin_root_store();
  return std::make_shared<const LineApi>(std::move(api));
}

}  // namespace tool
