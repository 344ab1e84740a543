/*
 * Checks that os_error_text gives the system's message for an error number followed by that number
 * in parentheses.
 */
#include "base/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(OsErrorText, SystemMessageAndNumber) {
  const struct {
    int error_number;
    const char* text;
  } cases[] = {
      {ENOENT, "No such file or directory (os error 2)"},
      {EACCES, "Permission denied (os error 13)"},
      {EAGAIN, "Resource temporarily unavailable (os error 11)"},
  };
  // The expected texts assume the running system's wording and numbering, where ENOENT is 2,
  // EACCES 13 and EAGAIN 11.
  for (const auto& c : cases) EXPECT_EQ(base::os_error_text(c.error_number), c.text);
}

}  // namespace
