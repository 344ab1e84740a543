#include "line_api.h"

#include "builtin_roots.h"

namespace tool {

std::shared_ptr<const LineApi> line_api_default() {
  LineApi api;
  api.client.root_certificates = net::builtin_roots;
  return std::make_shared<const LineApi>(std::move(api));
}

}  // namespace tool
