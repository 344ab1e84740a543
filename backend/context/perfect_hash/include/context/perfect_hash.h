#pragma once
// A read-only perfect-hash map made at build time: each key's hash, moved by
// its bucket's displacement pair, names the one row the key can be in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace context {

struct Displacement {
  std::uint32_t d1 = 0, d2 = 0;
};

// The three 32-bit parts of a key's SipHash-1-3-128 (k0 = 0, k1 = hash_key).
struct KeyHashes {
  std::uint32_t g = 0;   // picks the bucket
  std::uint32_t f1 = 0;  // scaled by d1
  std::uint32_t f2 = 0;  // added
};

KeyHashes hash_key_parts(std::string_view key, std::uint64_t hash_key);

// Wraps at 32 bits.
constexpr std::uint32_t displaced(const KeyHashes& h, const Displacement& d) {
  return d.d2 + h.f1 * d.d1 + h.f2;
}

// The row `key` lands on; nothing when the map has no displacements or rows.
std::optional<std::size_t> perfect_hash_row(std::span<const Displacement> displacements,
                                            std::size_t rows, std::uint64_t hash_key,
                                            std::string_view key);

template <class Value>
struct PerfectHashMap {
  using Row = std::pair<std::string_view, Value>;

  std::span<const Displacement> displacements;
  std::span<const Row> entries;  // in table order
  std::uint64_t hash_key = 0;

  // Every key lands on some row; only the key comparison tells a stored key.
  const Value* find(std::string_view key) const {
    const auto row = perfect_hash_row(displacements, entries.size(), hash_key, key);
    if (!row || entries[*row].first != key) return nullptr;
    return &entries[*row].second;
  }
};

}  // namespace context
