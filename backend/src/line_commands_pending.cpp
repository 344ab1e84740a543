// Placeholder until the HTTPS layer lands: every LINE command answers an error.
#include "line_commands.h"

namespace tool {

// An empty type is enough here: the only use is make_shared, which needs a complete type.
struct LineApi {};

namespace {
// The single error text that every function in this file returns.
base::Error pending() { return base::error("LINE commands are not available in this build yet"); }
}  // namespace

// The shared_ptr to LineApi converts to the declared pointer to const.
std::shared_ptr<const LineApi> line_api_default() { return std::make_shared<LineApi>(); }

// Each function ignores its arguments and returns the same error, so no request is ever built or
// sent.
base::Result<std::string> create_rich_menu(const LineApi&, const std::string&, const json::Value&) {
  return pending();
}
base::Status upload_rich_menu_image(const LineApi&, const std::string&, const std::string&,
                                    const std::vector<std::uint8_t>&, const std::string&) {
  return pending();
}
base::Result<json::Value> list_rich_menus(const LineApi&, const std::string&) { return pending(); }
base::Status delete_rich_menu(const LineApi&, const std::string&, const std::string&) { return pending(); }
base::Result<std::string> check_line_connectivity(const LineApi&) { return pending(); }

}  // namespace tool
