/*
 * Checks that path_to_text turns each invalid UTF-8 run into one U+FFFD, and that os_error_text
 * gives the system message followed by its error number.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "file_system.h"

namespace {

TEST(PathToText, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(tool::path_to_text("/home/u/文書/a.json"), "/home/u/文書/a.json");
  EXPECT_EQ(tool::path_to_text("/a\xff" "b\xe6\x97"), "/a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(OsErrorText, SystemMessageAndNumber) {
  EXPECT_EQ(tool::os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(tool::os_error_text(EACCES), "Permission denied (os error 13)");
}

}  // namespace
