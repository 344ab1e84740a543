#pragma once
// Searches a hash key and displacement pairs that put every key on a row of
// its own, for the run time's perfect-hash lookup.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "context/perfect_hash.h"

namespace packer {

struct HashLayout {
  std::uint64_t hash_key = 0;
  std::vector<context::Displacement> displacements;  // empty for no keys
  std::vector<std::size_t> key_of_row;               // row -> index into the keys
};

// Deterministic: the same keys always give the same layout.
base::Result<HashLayout> find_hash_layout(const std::vector<std::string>& keys);

}  // namespace packer
