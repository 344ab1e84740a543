/*
 * Finds a perfect-hash layout for a set of keys. For a candidate hash key, each key is hashed, the
 * keys are grouped into buckets of about five by their g hash, and every bucket is given the first
 * displacement pair that sends all its keys to distinct free rows. Hash keys come from a fixed
 * seed through splitmix64, so the search and its result repeat exactly. Up to 1000 candidates are
 * tried before giving up.
 */
#include "hash_layout.h"

#include <algorithm>
#include <optional>
#include <set>

namespace packer {
namespace {

constexpr std::size_t keys_per_bucket = 5;
constexpr int key_attempts = 1000;

// Each call advances `state`, so successive calls on the same seed give the sequence of candidate
// hash keys.
std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Places the buckets, largest first, each with the first pair (d1, d2) in
// [0, rows)^2 that sends all its keys to free rows.
std::optional<HashLayout> try_key(const std::vector<std::string>& keys, std::uint64_t hash_key) {
  // There are exactly as many rows as keys, so every row ends up used. Bucket count rounds up,
  // e.g. 12 keys give 3 buckets.
  const std::size_t rows = keys.size();
  const std::size_t bucket_count = (rows + keys_per_bucket - 1) / keys_per_bucket;
  std::vector<context::KeyHashes> hashes;
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < rows; ++i) {
    hashes.push_back(context::hash_key_parts(keys[i], hash_key));
    buckets[hashes.back().g % bucket_count].push_back(i);
  }
  std::vector<std::size_t> order(bucket_count);
  for (std::size_t b = 0; b < bucket_count; ++b) order[b] = b;
  // Larger buckets are placed first, while more rows are still free. The stable sort keeps
  // equal-sized buckets in index order, which keeps the result deterministic.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  // An entry equal to `rows` marks a free row, because no key index reaches `rows`.
  HashLayout layout{hash_key, std::vector<context::Displacement>(bucket_count),
                    std::vector<std::size_t>(rows, rows)};
  for (std::size_t b : order) {
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < rows && !placed; ++d1)
      for (std::uint32_t d2 = 0; d2 < rows && !placed; ++d2) {
        const context::Displacement d{d1, d2};
        std::vector<std::size_t> taken;
        for (std::size_t i : buckets[b]) {
          const std::size_t row = context::displaced(hashes[i], d) % rows;
          // The scan stops at a row held by an earlier bucket or by an earlier key of this same
          // bucket. The size check below detects that stop.
          if (layout.key_of_row[row] != rows || std::count(taken.begin(), taken.end(), row)) break;
          taken.push_back(row);
        }
        if (taken.size() != buckets[b].size()) continue;
        // Rows are claimed only once the whole bucket fits, so a failed pair leaves no trace.
        for (std::size_t k = 0; k < taken.size(); ++k) layout.key_of_row[taken[k]] = buckets[b][k];
        layout.displacements[b] = d;
        placed = true;
      }
    // If none of the rows x rows pairs fits this bucket, the whole hash key is abandoned.
    if (!placed) return std::nullopt;
  }
  return layout;
}

}  // namespace

base::Result<HashLayout> find_hash_layout(const std::vector<std::string>& keys) {
  // Equal keys hash alike and could never get separate rows, so they are refused before any
  // search.
  if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size())
    return base::error("two keys are the same");
  std::uint64_t seed = 0x6d6972656c766121ULL;
  for (int attempt = 0; attempt < key_attempts; ++attempt) {
    const std::uint64_t hash_key = splitmix64(seed);
    // With no keys, the first candidate is returned at once, with empty tables.
    if (keys.empty()) return HashLayout{hash_key, {}, {}};
    if (auto layout = try_key(keys, hash_key)) return std::move(*layout);
  }
  return base::error("no hash key places every key on a row of its own");
}

}  // namespace packer
