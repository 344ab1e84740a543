/*
 * Runs file_url_to_path over a table of URLs. A case with an expected path must succeed with
 * exactly that path text, and a case with nullptr must fail with the fixed error text. The table
 * covers scheme and host case, the one-slash form, UTF-8 and lone-percent decoding, dot segments,
 * a dropped query and fragment, and refused hosts, schemes and relative forms.
 */
#include <gtest/gtest.h>

#include "file_url.h"

namespace {

TEST(FileUrlToPath, LocalFileUrlsOnly) {
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      {"file:///home/u/richmenu-ids.json", "/home/u/richmenu-ids.json"},
      {"FILE://LocalHost/tmp/a%20b.json", "/tmp/a b.json"},
      {"file:/tmp/x.json", "/tmp/x.json"},
      {"file:///tmp/%E6%97%A5%E6%9C%AC.json", "/tmp/日本.json"},
      {"file:///tmp/100%.json", "/tmp/100%.json"},
      {"file:///tmp/a/../b/./c.json", "/tmp/b/c.json"},
      {"file:///tmp/%2e%2E/c.json", "/c.json"},
      {"file:///tmp/x.json?query#fragment", "/tmp/x.json"},
      {"file://server/share/x.json", nullptr},
      {"https://example.com/x.json", nullptr},
      {"content://media/x.json", nullptr},
      {"file:relative.json", nullptr},
      {"/tmp/x.json", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto path = tool::file_url_to_path(c.url);
    if (c.expected) {
      // ASSERT ends the test at the first failing case, and the streamed URL names that case.
      ASSERT_TRUE(path.ok()) << c.url;
      EXPECT_EQ(path->string(), c.expected) << c.url;
    } else {
      ASSERT_FALSE(path.ok()) << c.url;
      EXPECT_EQ(path.error(), "URL is not a valid path");
    }
  }
}

}  // namespace
