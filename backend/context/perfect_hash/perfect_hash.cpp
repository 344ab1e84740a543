/*
 * Finds a key's row: its SipHash-1-3 splits into three 32-bit parts, the first picks a bucket's
 * displacement pair, and the displaced value modulo the row count is the row.
 */
#include "context/perfect_hash.h"

#include "siphash.h"

namespace context {

KeyHashes hash_key_parts(std::string_view key, std::uint64_t hash_key) {
  const SipHash128 h = siphash13_128(0, hash_key, key);
  return KeyHashes{static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
                   static_cast<std::uint32_t>(h.h2)};
}

std::optional<std::size_t> perfect_hash_row(std::span<const Displacement> displacements,
                                            std::size_t rows, std::uint64_t hash_key,
                                            std::string_view key) {
  // Both modulo divisors below would otherwise be zero.
  if (displacements.empty() || rows == 0) return std::nullopt;
  const KeyHashes h = hash_key_parts(key, hash_key);
  return displaced(h, displacements[h.g % displacements.size()]) % rows;
}

}  // namespace context
