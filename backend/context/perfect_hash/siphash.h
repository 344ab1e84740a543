#pragma once
// SipHash in its 128-bit output form, keyed with two 64-bit words.

#include <cstdint>
#include <string_view>

namespace context {

struct SipHash128 {
  std::uint64_t h1 = 0, h2 = 0;  // the first and the second output word
};

// `compression_rounds` SipRounds per 8-byte block, `finalization_rounds` in
// each of the two finalizations.
SipHash128 siphash_128(int compression_rounds, int finalization_rounds, std::uint64_t k0,
                       std::uint64_t k1, std::string_view data);

inline SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  return siphash_128(1, 3, k0, k1, data);
}

}  // namespace context
