/*
 * Checks that the built context carries the packed settings for a single main window, the parsed
 * version, the opaque default icon, the global scripts in order, the plug-in manifests and the
 * page table. It also checks that the built access rules send only the application's own commands
 * from the local page to the handler.
 */
#include "context/app_context_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

namespace context {
namespace {

// Each test builds a fresh context from the packed table, so no test depends on another's state.
shell::AppContext built() {
  return build_app_context(
      PageFileTable(packed::page_files, packed::global_script_hashes, packed::page_script_hashes));
}

// The same name is expected in the settings, the window title, the product info and the page text.
const std::string product_name = "ミレルヴァ LINE設定ツール";

TEST(AppContext, HasTheOneMainWindow) {
  const auto ctx = built();
  EXPECT_EQ(ctx.config.product_name, product_name);
  EXPECT_EQ(ctx.config.identifier, "jp.mirelva.linetool");
  EXPECT_TRUE(ctx.config.with_global_api);
  EXPECT_EQ(ctx.config.page_dir, "../src");
  EXPECT_EQ(ctx.config.icon_files, std::vector<std::string>{"icons/icon.ico"});
  EXPECT_FALSE(ctx.config.security.csp);
  EXPECT_FALSE(ctx.config.security.dev_csp);
  EXPECT_FALSE(ctx.config.security.freeze_object_prototype);
  EXPECT_TRUE(ctx.config.security.capabilities.empty());

  // ASSERT stops here so that windows[0] is never read from an empty list.
  ASSERT_EQ(ctx.config.windows.size(), 1u);
  const auto& w = ctx.config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.title, product_name);
  EXPECT_EQ(w.width, 1180);
  EXPECT_EQ(w.height, 820);
  // The expected pair is in parentheses because its comma would otherwise split the macro's
  // arguments.
  EXPECT_EQ(w.min_inner_size, (std::pair<double, double>{980, 720}));
  EXPECT_FALSE(w.max_inner_size);
  EXPECT_TRUE(w.create && w.resizable && w.decorations && w.visible && w.focus);
}

TEST(AppContext, ProductInfoCarriesTheParsedVersion) {
  const auto info = built().product_info;
  EXPECT_EQ(info.app_name, product_name);
  EXPECT_EQ(info.package_name, "mirelva-line-richmenu-tool");
  EXPECT_EQ(std::tie(info.app_version.major, info.app_version.minor, info.app_version.patch),
            std::make_tuple(0u, 1u, 13u));
  EXPECT_TRUE(info.app_version.pre_release.empty());
  EXPECT_TRUE(info.app_version.build_metadata.empty());
}

TEST(AppContext, DefaultWindowIconIsTheOpaqueFiveColourSquare) {
  const auto ctx = built();
  const auto& icon = ctx.default_window_icon;
  EXPECT_EQ(icon.width, 256u);
  EXPECT_EQ(icon.height, 256u);
  // 262144 is 256 × 256 pixels at four bytes each.
  ASSERT_EQ(icon.rgba.size(), 262144u);

  std::set<std::tuple<int, int, int>> colours;
  std::size_t transparent = 0;
  // Steps one pixel, four bytes, at a time: bytes 0 to 2 are the colour and byte 3 is alpha, which
  // must be 255.
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    colours.insert({icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2]});
    transparent += icon.rgba[i + 3] != 255;
  }
  EXPECT_EQ(transparent, 0u);
  const std::set<std::tuple<int, int, int>> five = {
      {0, 128, 128}, {255, 255, 255}, {128, 128, 128}, {0, 255, 255}, {192, 192, 192}};
  EXPECT_EQ(colours, five);
  // Rows run from the top: the corners are background, the middle is a letter.
  EXPECT_EQ(std::vector<int>(icon.rgba.begin(), icon.rgba.begin() + 4), (std::vector<int>{0, 128, 128, 255}));
  // Row 100, column 40 gives (100 × 256 + 40) × 4 = 102560, the offset of that pixel's red byte.
  const std::size_t stem = (100 * 256 + 40) * 4;  // inside the M's left stem
  EXPECT_EQ(std::vector<int>(icon.rgba.begin() + stem, icon.rgba.begin() + stem + 3),
            (std::vector<int>{255, 255, 255}));
}

// Reads a script as raw bytes from the folder named by SHELL_SCRIPTS_DIR, so the comparison is
// byte for byte.
std::string read_script(const char* name) {
  std::ifstream in(std::filesystem::path(SHELL_SCRIPTS_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AppContext, GlobalScriptsAreCoreDialogOpener) {
  const auto ctx = built();
  ASSERT_EQ(ctx.global_api_scripts.size(), 3u);
  EXPECT_EQ(ctx.global_api_scripts[0], read_script("core_api.js"));
  EXPECT_EQ(ctx.global_api_scripts[1], read_script("dialog_api.js"));
  EXPECT_EQ(ctx.global_api_scripts[2], read_script("opener_api.js"));
  // Beyond byte equality, this makes sure the core script is not empty or some other file.
  EXPECT_NE(ctx.global_api_scripts[0].find("__SHELL__"), std::string::npos);
}

TEST(AppContext, AccessRulesCarryThePluginsManifests) {
  const auto rules = built().access_rules;
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : rules.manifests) keys.push_back(key);
  // The order of the keys is checked as well as the names.
  EXPECT_EQ(keys, (std::vector<std::string>{"core", "dialog", "opener"}));

  EXPECT_TRUE(rules.manifests.at("core").permissions.empty());
  EXPECT_TRUE(rules.manifests.at("core").default_set.permissions.empty());

  const auto& dialog = rules.manifests.at("dialog");
  EXPECT_EQ(dialog.default_set.identifier, "default");
  EXPECT_EQ(dialog.default_set.permissions, (std::vector<std::string>{"allow-message", "allow-save", "allow-open"}));
  EXPECT_EQ(dialog.permissions.size(), 10u);
  EXPECT_EQ(dialog.permissions.at("allow-confirm").allowed_commands, std::vector<std::string>{"message"});
  EXPECT_EQ(dialog.permissions.at("deny-save").denied_commands, std::vector<std::string>{"save"});
  EXPECT_TRUE(dialog.permissions.at("deny-save").allowed_commands.empty());

  const auto& opener = rules.manifests.at("opener");
  EXPECT_EQ(opener.permissions.size(), 7u);
  EXPECT_EQ(opener.permissions.at("allow-reveal-item-in-dir").allowed_commands,
            std::vector<std::string>{"reveal_item_in_dir"});
  const auto& urls = opener.permissions.at("allow-default-urls");
  EXPECT_TRUE(urls.allowed_commands.empty());
  ASSERT_TRUE(urls.scope_allow);
  // Compared as JSON values, so spacing and the key order inside each object do not matter.
  EXPECT_EQ(nlohmann::json(*urls.scope_allow),
            nlohmann::json::parse(R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
  EXPECT_FALSE(urls.scope_deny);

}

// The manifests' default sets allow plug-in commands; with nothing granted the
// built rules still let the own page reach only the application's commands.
TEST(AppContext, AccessRulesLetThePageCallOnlyTheApplicationCommands) {
  const auto rules = built().access_rules;
  struct Case {
    bool local;
    const char* name;
    shell::CallDecision expected;
  };
  // A non-local caller is refused even for an application command the local page may reach.
  const Case cases[] = {
      {true, "create_rich_menu", shell::CallDecision::to_command_handler},
      {true, "write_text_file", shell::CallDecision::to_command_handler},
      {true, "plugin:dialog|save", shell::CallDecision::refused},
      {true, "plugin:opener|open_url", shell::CallDecision::refused},
      {false, "create_rich_menu", shell::CallDecision::refused},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::decide_page_call(rules, c.local, c.name), c.expected) << c.local << " " << c.name;
}

TEST(AppContext, KeepsThePageTableItWasGiven) {
  const auto ctx = built();
  ASSERT_TRUE(ctx.page_files);
  // Keys carry a leading '/', and get_file answers the decoded bytes.
  const auto page = ctx.page_files->get_file("/index.html");
  ASSERT_TRUE(page);
  const std::string text(page->begin(), page->end());
  // Finding the product name shows the table decodes a real page, not just some bytes.
  EXPECT_NE(text.find(product_name), std::string::npos);
}

}  // namespace
}  // namespace context
