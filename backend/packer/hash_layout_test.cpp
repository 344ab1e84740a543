/*
 * Tests find_hash_layout on generated path keys: that every key maps back to its own row through
 * the run time lookup, that the result repeats between runs, that no keys give empty tables, and
 * that duplicate keys are refused.
 */
#include "hash_layout.h"

#include <gtest/gtest.h>

#include <set>

namespace packer {
namespace {

std::vector<std::string> paths(std::size_t n) {
  std::vector<std::string> keys;
  // Keys share seven directory prefixes, so many differ only in part, e.g. i = 8 gives
  // "/dir1/file8.js".
  for (std::size_t i = 0; i < n; ++i) keys.push_back("/dir" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".js");
  return keys;
}

TEST(HashLayout, PutsEveryKeyOnARowOfItsOwn) {
  // The sizes cover a single key, a full bucket of five, one key over (6 gives 2 buckets), and
  // larger sets.
  for (std::size_t n : {1u, 2u, 5u, 6u, 50u, 400u}) {
    const auto keys = paths(n);
    const auto layout = find_hash_layout(keys);
    ASSERT_TRUE(layout) << n << ": " << layout.error();
    EXPECT_EQ(layout->displacements.size(), (n + 4) / 5) << n;
    ASSERT_EQ(layout->key_of_row.size(), n);
    std::set<std::size_t> rows_seen;
    for (std::size_t row = 0; row < n; ++row) {
      const std::string& key = keys[layout->key_of_row[row]];
      // The check goes through context::perfect_hash_row, the run time lookup, rather than the
      // generator's own arithmetic.
      EXPECT_EQ(context::perfect_hash_row(layout->displacements, n, layout->hash_key, key), row) << key;
      rows_seen.insert(layout->key_of_row[row]);
    }
    // Each key index appears exactly once, so key_of_row is a permutation of the keys.
    EXPECT_EQ(rows_seen.size(), n);
  }
}

TEST(HashLayout, IsTheSameOnEveryRun) {
  const auto keys = paths(30);
  const auto a = find_hash_layout(keys), b = find_hash_layout(keys);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->hash_key, b->hash_key);
  EXPECT_EQ(a->key_of_row, b->key_of_row);
}

TEST(HashLayout, NoKeysGiveNoDisplacements) {
  const auto layout = find_hash_layout({});
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->displacements.empty());
  EXPECT_TRUE(layout->key_of_row.empty());
}

TEST(HashLayout, RefusesTwoEqualKeys) {
  const auto layout = find_hash_layout({"/a.js", "/b.js", "/a.js"});
  ASSERT_FALSE(layout);
  EXPECT_EQ(layout.error(), "two keys are the same");
}

}  // namespace
}  // namespace packer
