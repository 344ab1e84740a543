/*
 * Tests serve_page_file against page folders held in memory. A table of URL paths gives the key
 * and content type each should get. A folder without "/index.html" fails only for unknown paths.
 * HTML bodies are repaired to UTF-8 while other files keep their bytes.
 */
#include "shell/page_serving.h"

#include <gtest/gtest.h>

#include <map>

namespace shell {
namespace {

// A packed page folder held in memory.
class FakePageFiles final : public PageAssets {
 public:
  explicit FakePageFiles(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  void setup() override {}
  // Looks keys up exactly, so case and percent-encoding must already match the packed path. The
  // string's bytes become the body.
  std::optional<std::vector<std::uint8_t>> get_file(std::string_view key) const override {
    const auto it = files_.find(std::string(key));
    if (it == files_.end()) return std::nullopt;
    return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
  }
  // serve_page_file calls only get_file, so the listing and the script hashes can answer empty.
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_files() const override {
    return {};
  }
  std::vector<ScriptHash> script_hashes_for(std::string_view) const override { return {}; }

 private:
  std::map<std::string, std::string> files_;
};

// Holds a root index, a nested index, an extensionless file and a UTF-8 name with a space, so each
// fallback and the default content type get a case.
const FakePageFiles page_folder({
    {"/index.html", "<!doctype html>"},
    {"/core.js", "export {};"},
    {"/about.html", "about"},
    {"/guide/index.html", "guide"},
    {"/assets/logo.png", "\x89PNG"},
    {"/\xE3\x81\x82 b.txt", "text"},
    {"/data", "no extension"},
});

TEST(ServePageFile, PicksTheFileByTheFallbacks) {
  struct Case {
    std::string_view url_path, key, content_type;
  };
  // "/guide" misses "/guide" and "/guide.html" and is answered by "/guide/index.html".
  // "/favicon.ico" misses all three and falls back to "/index.html".
  const Case cases[] = {
      {"", "/index.html", "text/html; charset=utf-8"},
      {"/", "/index.html", "text/html; charset=utf-8"},
      {"/index.html", "/index.html", "text/html; charset=utf-8"},
      {"/core.js", "/core.js", "text/javascript"},
      {"/core.js/", "/core.js", "text/javascript"},             // one trailing "/" dropped
      {"/core.js//", "/index.html", "text/html; charset=utf-8"},  // only one
      {"//core.js", "/index.html", "text/html; charset=utf-8"},   // only one leading "/" removed
      {"/about", "/about.html", "text/html; charset=utf-8"},
      {"/guide", "/guide/index.html", "text/html; charset=utf-8"},
      {"/guide/", "/guide/index.html", "text/html; charset=utf-8"},
      {"/assets/logo.png", "/assets/logo.png", "image/png"},
      {"/assets%2Flogo.png", "/assets/logo.png", "image/png"},
      {"/%E3%81%82%20b.txt", "/\xE3\x81\x82 b.txt", "text/plain; charset=utf-8"},
      {"/INDEX.HTML", "/index.html", "text/html; charset=utf-8"},  // keys are case-sensitive
      {"/favicon.ico", "/index.html", "text/html; charset=utf-8"},
      {"/%zz%4", "/index.html", "text/html; charset=utf-8"},  // a broken escape is no error
      {"/data", "/data", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url_path));
    const auto served = serve_page_file(page_folder, c.url_path);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->key, c.key);
    EXPECT_EQ(served->content_type, c.content_type);
    // The HTML in this folder is already valid UTF-8, so every served body should equal the packed
    // bytes of its expected key.
    const auto expected = page_folder.get_file(c.key);
    EXPECT_EQ(served->body, *expected);
  }
}

TEST(ServePageFile, FailsOnlyWhenNotEvenThePageIsPacked) {
  const FakePageFiles no_page(std::map<std::string, std::string>{{"/core.js", "x"}});
  // "/missing" tries "/missing", "/missing.html", "/missing/index.html" and "/index.html". None is
  // packed, so nothing is returned.
  EXPECT_FALSE(serve_page_file(no_page, "/missing"));
  EXPECT_TRUE(serve_page_file(no_page, "/core.js"));
}

TEST(ServePageFile, ServesHtmlAsUtf8TextAndOtherFilesAsTheyAre) {
  // "\xFF" is no valid UTF-8 byte and becomes U+FFFD (EF BF BD) in the HTML, while the valid
  // sequence after it survives. The ".bin" copy keeps every byte.
  const std::string broken = "a\xFF\xE3\x81\x82";
  const FakePageFiles files({{"/index.html", broken}, {"/raw.bin", broken}});
  const auto html = serve_page_file(files, "/");
  ASSERT_TRUE(html);
  EXPECT_EQ(std::string(html->body.begin(), html->body.end()), "a\xEF\xBF\xBD\xE3\x81\x82");
  const auto raw = serve_page_file(files, "/raw.bin");
  ASSERT_TRUE(raw);
  EXPECT_EQ(std::string(raw->body.begin(), raw->body.end()), broken);
}


}  // namespace
}  // namespace shell
