/*
 * Tests semver_parse on versions it must accept, field by field, and on a list of texts it must
 * refuse.
 */
#include "base/semver.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(SemverParse, ReadsWholeVersions) {
  struct Case {
    const char* text;
    std::uint64_t major, minor, patch;
    std::vector<std::string> pre, build;
  };
  const Case cases[] = {
      {"0.1.13", 0, 1, 13, {}, {}},
      {"1.0.0-alpha.1", 1, 0, 0, {"alpha", "1"}, {}},
      {"1.0.0-x-y.0+build.007", 1, 0, 0, {"x-y", "0"}, {"build", "007"}},
      {"2.3.4+sha.5114f85", 2, 3, 4, {}, {"sha", "5114f85"}},
      {"18446744073709551615.0.0", 18446744073709551615ULL, 0, 0, {}, {}},
  };
  for (const auto& c : cases) {
    const auto v = semver_parse(c.text);
    // ASSERT leaves the whole test at the first refused case, so later cases go unchecked.
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->major, c.major) << c.text;
    EXPECT_EQ(v->minor, c.minor) << c.text;
    EXPECT_EQ(v->patch, c.patch) << c.text;
    EXPECT_EQ(v->pre_release, c.pre) << c.text;
    EXPECT_EQ(v->build_metadata, c.build) << c.text;
  }
}

TEST(SemverParse, RefusesAnythingElse) {
  // Each text breaks one rule: too few or too many core parts, a leading zero, a letter in the
  // core, an empty pre-release or build, an empty identifier, an underscore, surrounding spaces, a
  // leading sign, or a major one past the 64-bit maximum.
  for (const char* text : {"", "0.1", "0.1.13.1", "01.1.13", "0.1.x", "0.1.13-", "0.1.13+", "0.1.13-a..b",
                           "0.1.13-01", "0.1.13-a_b", " 0.1.13", "0.1.13 ", "-1.0.0", "+1.0.0",
                           "18446744073709551616.0.0"})
    EXPECT_FALSE(semver_parse(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace base
