/*
 * Computes 128-bit SipHash with a chosen number of rounds. The key seeds four state words, and
 * each whole 8-byte little-endian block is absorbed in turn. A last block then holds the leftover
 * bytes and the length's low byte, and two finalizations yield the two output words.
 */
#include "siphash.h"

#include <bit>

namespace context {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }
  void absorb(std::uint64_t m, int n) {
    v3 ^= m;
    rounds(n);
    v0 ^= m;
  }
  std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// Little-endian word from up to eight bytes, whatever the host's byte order.
std::uint64_t load_le(std::string_view bytes) {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    w |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return w;
}

}  // namespace

SipHash128 siphash_128(int compression_rounds, int finalization_rounds, std::uint64_t k0,
                       std::uint64_t k1, std::string_view data) {
  State s{0x736f6d6570736575ULL ^ k0, 0x646f72616e646f6dULL ^ k1, 0x6c7967656e657261ULL ^ k0,
          0x7465646279746573ULL ^ k1};
  s.v1 ^= 0xee;  // marks the 128-bit form

  // For 11 bytes, whole is 8: one full block, then bytes 8 to 10 padded with zeros and the length
  // 11 in the top byte.
  const std::size_t whole = data.size() - data.size() % 8;
  for (std::size_t i = 0; i < whole; i += 8) s.absorb(load_le(data.substr(i, 8)), compression_rounds);
  s.absorb(load_le(data.substr(whole)) | (std::uint64_t{data.size() & 0xff} << 56), compression_rounds);

  s.v2 ^= 0xee;
  s.rounds(finalization_rounds);
  SipHash128 out;
  out.h1 = s.fold();
  // The second word gets its own finalization on the state the first one left behind.
  s.v1 ^= 0xdd;
  s.rounds(finalization_rounds);
  out.h2 = s.fold();
  return out;
}

}  // namespace context
