/*
 * Tests the packer's input readers against small built inputs: the script digest's line-end rule,
 * the reading of a page folder, and the refusals of faulty settings and manifests. File inputs go
 * into a per-process folder below the system's temporary folder, made and removed by TempDir. The
 * refusal tests each start from one valid input, change one member per case and expect an
 * InputError with exactly the given text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_settings.h"
#include "json_source.h"
#include "manifests.h"
#include "page_files.h"

namespace packer {
namespace {

namespace fs = std::filesystem;

TEST(ScriptDigest, HashesWithCrLfMadeLf) {
  // Digests of "" and "abc" as any SHA-256 tool prints them.
  EXPECT_EQ(script_digest(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(script_digest("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // Each CR directly followed by LF is dropped before hashing, so both texts hash as "a\nb\n"
  // after the same leading bytes.
  EXPECT_EQ(script_digest("\xEF\xBB\xBF" "a\r\nb\r\n"), script_digest("\xEF\xBB\xBF" "a\nb\n"));
  EXPECT_NE(script_digest("\xEF\xBB\xBF" "a\n"), script_digest("a\n"));  // the byte-order mark counts
  // A CR that is not followed by LF is hashed as it is.
  EXPECT_NE(script_digest("a\rb"), script_digest("ab"));                // a lone CR stays
  // A CR at the very end has no LF after it and so stays too.
  EXPECT_NE(script_digest("a\r"), script_digest("a"));
}

struct TempDir {
  // The name depends only on the process number, so two TempDir objects alive at once would share
  // one folder and the first to go would remove both.
  fs::path path = fs::temp_directory_path() / ("packer_test_" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  void write(const std::string& name, const std::string& text) const {
    // Missing folders above the file are made first, so nested names such as "assets/deep/x.png"
    // can be written.
    fs::create_directories((path / name).parent_path());
    std::ofstream(path / name, std::ios::binary) << text;
  }
};

TEST(ReadPageFolder, KeysEveryFileBySlashPathAndKeepsItsBytes) {
  TempDir dir;
  dir.write("index.html", "<p>\r\n</p>");
  // The length is given because the bytes hold a NUL, at which a C string would end.
  dir.write("assets/deep/x.png", std::string("\x89PNG\0\r\n", 7));
  dir.write("app.js", "\xEF\xBB\xBF" "x\r\n");
  const auto files = read_page_folder(dir.path);
  // Only the three regular files count; the folders "assets" and "assets/deep" give no entries.
  ASSERT_EQ(files.size(), 3u);
  // Entries come sorted by path: "/app.js" before "/assets/..." since 'p' sorts before 's'. The
  // bytes stay as read, byte-order mark and CR LF included.
  EXPECT_EQ(files[0].path, "/app.js");
  EXPECT_EQ(files[0].bytes, "\xEF\xBB\xBF" "x\r\n");
  EXPECT_EQ(files[1].path, "/assets/deep/x.png");
  EXPECT_EQ(files[1].bytes, std::string("\x89PNG\0\r\n", 7));
  EXPECT_EQ(files[2].path, "/index.html");
  EXPECT_THROW(read_page_folder(dir.path / "missing"), InputError);
}

// Settings that write_settings accepts; each refusal case changes just one member of a fresh copy.
nlohmann::json valid_settings() {
  return nlohmann::json::parse(R"({
    "product_name": "P", "version": "1.2.3", "identifier": "jp.example.p", "package_name": "p",
    "windows": [{"label": "main", "page": "index.html", "title": "P", "width": 10, "height": 20}],
    "security": {"csp": null, "dev_csp": null, "freeze_object_prototype": false, "capabilities": []},
    "with_global_api": true, "page_dir": "../src", "icon_files": ["icons/a.png", "icons/a.ico"]
  })");
}

TEST(WriteSettings, FindsThePageFolderAndTheIco) {
  std::ostringstream out;
  const auto paths = write_settings(out, valid_settings());
  EXPECT_EQ(paths.page_dir, "../src");
  EXPECT_EQ(paths.icon_file, "icons/a.ico");
}

TEST(WriteSettings, RefusesFaultySettings) {
  struct Case {
    const char* name;
    const char* pointer;
    nlohmann::json value;
    const char* error;
  };
  const Case cases[] = {
      {"misspelt member", "/titel", "x", "app.json: unknown member \"titel\""},
      {"bad version", "/version", "1.2", "app.json.version: not a semantic version: 1.2"},
      {"no ico", "/icon_files", {"icons/a.png"}, "app.json.icon_files: no .ico file among them"},
      {"window without title", "/windows/0/title", nullptr, "app.json.windows[0].title: expected a string"},
      {"zero width", "/windows/0/width", 0, "app.json.windows[0].width: expected a positive number"},
      {"csp not text", "/security/csp", 5, "app.json.security.csp: expected a string or null"},
  };
  for (const auto& c : cases) {
    auto settings = valid_settings();
    // Assigning through the pointer replaces the member there or adds it when missing, as for
    // "/titel", which the settings then carry as an unknown member.
    settings[nlohmann::json::json_pointer(c.pointer)] = c.value;
    std::ostringstream out;
    try {
      (void)write_settings(out, settings);
      // ADD_FAILURE does not stop the test, so the remaining cases still run.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.name;
    }
  }
}

TEST(WriteManifests, RefusesFaultyManifests) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"twice", R"({"permissions": [{"identifier": "allow-a"}, {"identifier": "allow-a"}]})",
       "access/m.json.permissions[1]: permission \"allow-a\" given twice"},
      {"unknown default", R"({"default_permissions": ["allow-b"], "permissions": [{"identifier": "allow-a"}]})",
       "access/m.json.default_permissions: no permission \"allow-b\""},
      {"misspelt member", R"({"permissions": [{"identifier": "allow-a", "allowed": ["a"]}]})",
       "access/m.json.permissions[0]: unknown member \"allowed\""},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case, so only this case's m.json is in it; the expected texts name
    // the file as access/m.json.
    TempDir dir;
    dir.write("m.json", c.text);
    std::ostringstream out;
    try {
      write_manifests(out, dir.path);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace packer
