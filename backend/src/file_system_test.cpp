#include <gtest/gtest.h>

#include <cerrno>

#include "file_system.h"

namespace {

TEST(PathToText, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"/home/u/文書/a.json", "/home/u/文書/a.json"},
      {"/a\xff" "b", "/a\xEF\xBF\xBD" "b"},
      {"/a\xe6\x97", "/a\xEF\xBF\xBD"},                         // cut sequence: one replacement
      {"/a\xed\xa0\x80", "/a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"/a\xc0\xaf", "/a\xEF\xBF\xBD\xEF\xBF\xBD"},              // overlong
  };
  for (const auto& c : cases) EXPECT_EQ(tool::path_to_text(c.bytes), c.text);
}

TEST(OsErrorText, SystemMessageAndNumber) {
  EXPECT_EQ(tool::os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(tool::os_error_text(EACCES), "Permission denied (os error 13)");
}

}  // namespace
