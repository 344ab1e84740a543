/*
 * Checks the packed page table against the page folder on disk. Every path must hash to its own
 * row and decode to its exact file, lookups must match keys exactly, a foreign path must be
 * rejected at whatever row it lands on, and the packed script hashes must equal digests computed
 * by external tools. Hand-built one-row tables then test whole, cut, padded and bogus streams and
 * the order of global and page hashes.
 */
#include "context/page_file_table.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace context {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Keys are built as '/' plus the path relative to PAGE_DIR with forward slashes, so they can be
// matched against table rows.
std::map<std::string, std::string> page_folder_files() {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(PAGE_DIR))
    if (e.is_regular_file())
      files["/" + e.path().lexically_relative(PAGE_DIR).generic_string()] = read_file(e.path());
  return files;
}

PageFileTable packed_table() {
  return PageFileTable(packed::page_files, packed::global_script_hashes, packed::page_script_hashes);
}

TEST(PackedPageFiles, EveryPageFileIsPackedByteForByteOnItsOwnRow) {
  const auto table = packed_table();
  const auto on_disk = page_folder_files();
  // Equal counts, plus every packed row being found on disk below, means both sets hold the same
  // paths.
  ASSERT_EQ(table.files.entries.size(), on_disk.size());
  for (std::size_t row = 0; row < table.files.entries.size(); ++row) {
    const std::string_view path = table.files.entries[row].first;
    // Each path must hash back to its own row index; otherwise looking up that path would miss.
    EXPECT_EQ(perfect_hash_row(table.files.displacements, table.files.entries.size(), table.files.hash_key, path),
              row)
        << path;
    const auto it = on_disk.find(std::string(path));
    ASSERT_NE(it, on_disk.end()) << path << " is packed but not in the page folder";
    // The decoded bytes must equal the file on disk exactly.
    EXPECT_EQ(table.get_file(path), bytes_of(it->second)) << path;
  }
}

TEST(PackedPageFiles, KeysMatchExactly) {
  const auto table = packed_table();
  ASSERT_TRUE(table.get_file("/index.html"));
  // Each key differs from "/index.html" by case, a slash or its ending, and none of them may
  // match.
  for (const char* key : {"index.html", "/INDEX.HTML", "/index.html/", "//index.html", "/index.htm", "", "/"})
    EXPECT_FALSE(table.get_file(key)) << '"' << key << '"';
}

TEST(PackedPageFiles, ForeignPathLandsOnARowAndIsRejectedThere) {
  const auto table = packed_table();
  // A path not in the table still maps to a row within range, so get_file must compare the stored
  // key to reject it.
  const auto row = perfect_hash_row(table.files.displacements, table.files.entries.size(), table.files.hash_key,
                                    "/favicon.ico");
  ASSERT_TRUE(row);
  EXPECT_LT(*row, table.files.entries.size());
  EXPECT_NE(table.files.entries[*row].first, "/favicon.ico");
  EXPECT_FALSE(table.get_file("/favicon.ico"));
}

TEST(PackedPageFiles, ListsRowsInTableOrderWithStoredBytes) {
  const auto table = packed_table();
  const auto listed = table.list_files();
  ASSERT_EQ(listed.size(), table.files.entries.size());
  for (std::size_t row = 0; row < listed.size(); ++row) {
    EXPECT_EQ(listed[row].first, table.files.entries[row].first);
    // The same data pointer shows the listed views point at the stored streams.
    EXPECT_EQ(listed[row].second.data(), table.files.entries[row].second.data());
    EXPECT_EQ(listed[row].second.size(), table.files.entries[row].second.size());
    // Decoding a listed stream directly must give the same bytes as get_file for that path.
    EXPECT_EQ(brotli_decode(listed[row].second), table.get_file(listed[row].first));
  }
}

// The digest as the shell tools compute it: CR LF made LF, SHA-256, Base64.
std::string digest_by_tools(const char* file) {
  // perl -0777 reads the whole file as one record before CR LF is replaced; the path is quoted in
  // single quotes for the shell.
  const std::string command = std::string("perl -0777 -pe 's/\\r\\n/\\n/g' '") + PAGE_DIR + "/" + file +
                              "' | openssl dgst -sha256 -binary | base64";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buf[128];
  while (pipe && std::fgets(buf, sizeof buf, pipe)) out += buf;
  if (pipe) pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return "'sha256-" + out + "'";
}

TEST(PackedPageFiles, ScriptHashesForThePageAreAppThenCore) {
  const auto hashes = packed_table().script_hashes_for("/index.html");
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_EQ(hashes[0].kind, shell::ScriptHash::Kind::script);
  EXPECT_EQ(hashes[1].kind, shell::ScriptHash::Kind::script);
  EXPECT_EQ(hashes[0].value, digest_by_tools("app.js"));
  EXPECT_EQ(hashes[1].value, digest_by_tools("core.js"));
  // 53 is 2 quotes, the 7 characters of "sha256-" and 44 Base64 characters for 32 digest bytes.
  EXPECT_EQ(hashes[0].value.size(), 53u);
}

std::string compress(const std::string& text) {
  // Sized to the encoder's worst case plus slack, then shrunk to the size the encoder reports.
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  std::size_t size = out.size();
  // Quality 5 and window 22 are enough to reach the tenfold ratio the test requires.
  BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                        &size, reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

std::span<const std::uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One row and one displacement pair: every key lands on row 0, so only the
// stream decides what get_file answers.
TEST(PageFileTable, AnswersOnlyWholeStreams) {
  std::string big;
  // 20000 short lines repeating seven texts compress far below a tenth of their size, so decoding
  // must enlarge the buffer many times.
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i % 7) + "\r\n";
  // A BOM and CR LF, which must come back byte for byte.
  const std::string small = "\xEF\xBB\xBFhello\r\n";
  const std::string big_stream = compress(big), small_stream = compress(small);
  ASSERT_LT(big_stream.size() * 10, big.size());  // the buffer must grow well past its first size

  struct Case {
    const char* name;
    std::string stream;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"whole small file", small_stream, small},
      {"whole file many times its stored size", big_stream, big},
      {"cut by one byte", big_stream.substr(0, big_stream.size() - 1), std::nullopt},
      {"cut in half", big_stream.substr(0, big_stream.size() / 2), std::nullopt},
      {"stray byte after the stream", small_stream + "x", std::nullopt},
      {"not a stream", "\xff\xff\xff\xff garbage", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const Displacement displacements[] = {{0, 0}};
    const PackedFiles::Row rows[] = {{"/a.txt", span_of(c.stream)}};
    // Hash key 42 with one row; the hash sets are empty, since only files are tested here.
    const PageFileTable table(PackedFiles{displacements, rows, 42}, {}, {});
    const auto got = table.get_file("/a.txt");
    if (c.expected)
      EXPECT_EQ(got, bytes_of(*c.expected)) << c.name;
    else
      EXPECT_FALSE(got) << c.name;
    // "/b.txt" also lands on row 0 but is rejected because the stored key differs.
    EXPECT_FALSE(table.get_file("/b.txt")) << c.name;
  }
}

TEST(PageFileTable, PageHashesFollowTheGlobalOnes) {
  const PackedScriptHash globals[] = {{shell::ScriptHash::Kind::script, "'sha256-g'"}};
  const PackedScriptHash page[] = {{shell::ScriptHash::Kind::style, "'sha256-p'"}};
  const Displacement displacements[] = {{0, 0}};
  const PackedScriptHashes::Row rows[] = {{"/page.html", page}};
  // An empty PackedFiles, so the table holds hashes but no files.
  const PageFileTable table({}, globals, PackedScriptHashes{displacements, rows, 7});

  const auto for_page = table.script_hashes_for("/page.html");
  ASSERT_EQ(for_page.size(), 2u);
  EXPECT_EQ(for_page[0].value, "'sha256-g'");
  EXPECT_EQ(for_page[1].value, "'sha256-p'");
  EXPECT_EQ(for_page[1].kind, shell::ScriptHash::Kind::style);
  // An unknown page gets only the global hash.
  ASSERT_EQ(table.script_hashes_for("/other.html").size(), 1u);
  EXPECT_FALSE(table.get_file("/page.html"));  // no files at all
}

}  // namespace
}  // namespace context
