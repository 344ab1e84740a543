/*
 * Fills a shell::AppContext from the packed settings, version, manifests and icon pixels and from
 * the three global API scripts, and takes ownership of the page table it is given.
 */
#include "context/app_context_builder.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "context/packed_data.h"
#include "global_api_scripts.h"

namespace context {

shell::AppContext build_app_context(PageFileTable page_files) {
  shell::AppContext ctx;
  ctx.config = packed::settings();
  ctx.page_files = std::make_unique<PageFileTable>(std::move(page_files));

  ctx.product_info.app_name = ctx.config.product_name;
  auto version = base::semver_parse(std::string(ctx.config.version));
  // The version text lives in the settings, and any text semver_parse refuses makes the whole
  // build throw.
  if (!version) throw std::logic_error("the packed version is no semantic version: " + ctx.config.version);
  ctx.product_info.app_version = std::move(*version);
  ctx.product_info.package_name = std::string(packed::package_name);

  // Empty grants, so the rules come from the manifests alone.
  ctx.access_rules = shell::shell_access_rules_new(packed::permission_manifests(), shell::ResolvedGrants{});

  ctx.app_icon = std::nullopt;
  // The icon pixels are copied out of the packed constant into the context.
  ctx.default_window_icon = shell::WindowIcon{
      {packed::default_window_icon_rgba.begin(), packed::default_window_icon_rgba.end()},
      packed::default_window_icon_width, packed::default_window_icon_height};
  // Core, dialog, opener: the tests depend on this order.
  ctx.global_api_scripts = {std::string(scripts::core_api_script), std::string(scripts::dialog_api_script),
                            std::string(scripts::opener_api_script)};
  return ctx;
}

}  // namespace context
