/*
 * Checks the SipHash code against fixed output vectors for both round counts, and the perfect-hash
 * lookup against a known layout and an empty map. Each vector test hashes messages of growing
 * length under one fixed key and compares hex text, so a failure names the message length. The
 * perfect-hash tests go through perfect_hash_row and PerfectHashMap::find, as callers do.
 */
#include "siphash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "context/perfect_hash.h"

namespace context {
namespace {

// Key 00 01 .. 0f, message i = the bytes 00 01 .. (i-1); each output is the
// first word then the second, both little-endian, as the vectors print them.
std::string hex_of(const SipHash128& h) {
  std::string out;
  // Each word is printed low byte first, so a word whose lowest byte is 0x0f starts its sixteen
  // hex digits with "0f".
  for (std::uint64_t word : {h.h1, h.h2})
    for (int i = 0; i < 8; ++i) {
      char buf[3];
      // The mask and the unsigned cast keep each value in 0..255, so "%02x" writes exactly two
      // digits plus the terminator that buf has room for.
      std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>((word >> (8 * i)) & 0xff));
      out += buf;
    }
  return out;
}

// As little-endian words these are the key bytes 00 through 0f: k0's lowest byte is 00, k1's is
// 08.
constexpr std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;

std::string message(std::size_t length) {
  std::string m;
  // For length 3 this gives the bytes 00 01 02; length 0 is the empty message.
  for (std::size_t i = 0; i < length; ++i) m += static_cast<char>(i);
  return m;
}

void expect_vectors(int c, int d, const std::vector<std::string>& vectors) {
  // Vector i is checked against the message of length i, so the 64 vectors below cover lengths 0
  // to 63 and the 17 shorter ones cover 0 to 16.
  for (std::size_t i = 0; i < vectors.size(); ++i)
    EXPECT_EQ(hex_of(siphash_128(c, d, k0, k1, message(i))), vectors[i]) << "message length " << i;
}

// The 128-bit vectors published with the SipHash reference code.
TEST(SipHash, MatchesThePublished24Vectors) {
  // Lengths 0 to 63 reach every remainder mod 8 and several whole-block counts, so both the block
  // loop and the padded last block are exercised.
  expect_vectors(2, 4, {
      "a3817f04ba25a8e66df67214c7550293",
      "da87c1d86b99af44347659119b22fc45",
      "8177228da4a45dc7fca38bdef60affe4",
      "9c70b60c5267a94e5f33b6b02985ed51",
      "f88164c12d9c8faf7d0f6e7c7bcd5579",
      "1368875980776f8854527a07690e9627",
      "14eeca338b208613485ea0308fd7a15e",
      "a1f1ebbed8dbc153c0b84aa61ff08239",
      "3b62a9ba6258f5610f83e264f31497b4",
      "264499060ad9baabc47f8b02bb6d71ed",
      "00110dc378146956c95447d3f3d0fbba",
      "0151c568386b6677a2b4dc6f81e5dc18",
      "d626b266905ef35882634df68532c125",
      "9869e247e9c08b10d029934fc4b952f7",
      "31fcefac66d7de9c7ec7485fe4494902",
      "5493e99933b0a8117e08ec0f97cfc3d9",
      "6ee2a4ca67b054bbfd3315bf85230577",
      "473d06e8738db89854c066c47ae47740",
      "a426e5e423bf4885294da481feaef723",
      "78017731cf65fab074d5208952512eb1",
      "9e25fc833f2290733e9344a5e83839eb",
      "568e495abe525a218a2214cd3e071d12",
      "4a29b54552d16b9a469c10528eff0aae",
      "c9d184ddd5a9f5e0cf8ce29a9abf691c",
      "2db479ae78bd50d8882a8a178a6132ad",
      "8ece5f042d5e447b5051b9eacb8d8f6f",
      "9c0b53b4b3c307e87eaee08678141f66",
      "abf248af69a6eae4bfd3eb2f129eeb94",
      "0664da1668574b88b935f3027358aef4",
      "aa4b9dc4bf337de90cd4fd3c467c6ab7",
      "ea5c7f471faf6bde2b1ad7d4686d2287",
      "2939b0183223fafc1723de4f52c43d35",
      "7c3956ca5eeafc3e363e9d556546eb68",
      "77c6077146f01c32b6b69d5f4ea9ffcf",
      "37a6986cb8847edf0925f0f1309b54de",
      "a705f0e69da9a8f907241a2e923c8cc8",
      "3dc47d1f29c448461e9e76ed904f6711",
      "0d62bf01e6fc0e1a0d3c4751c5d3692b",
      "8c03468bca7c669ee4fd5e084bbee7b5",
      "528a5bb93baf2c9c4473cce5d0d22bd9",
      "df6a301e95c95dad97ae0cc8c6913bd8",
      "801189902c857f39e73591285e70b6db",
      "e617346ac9c231bb3650ae34ccca0c5b",
      "27d93437efb721aa401821dcec5adf89",
      "89237d9ded9c5e78d8b1c9b166cc7342",
      "4a6d8091bf5e7d651189fa94a250b14c",
      "0e33f96055e7ae893ffc0e3dcf492902",
      "e61c432b720b19d18ec8d84bdc63151b",
      "f7e5aef549f782cf379055a608269b16",
      "438d030fd0b7a54fa837f2ad201a6403",
      "a590d3ee4fbf04e3247e0d27f286423f",
      "5fe2c1a172fe93c4b15cd37caef9f538",
      "2c97325cbd06b36eb2133dd08b3a017c",
      "92c814227a6bca949ff0659f002ad39e",
      "dce850110bd8328cfbd50841d6911d87",
      "67f14984c7da791248e32bb5922583da",
      "1938f2cf72d54ee97e94166fa91d2a36",
      "74481e9646ed49fe0f6224301604698e",
      "57fca5de98a9d6d8006438d0583d8a1d",
      "9fecde1cefdc1cbed4763674d9575359",
      "e3040c00eb28f15366ca73cbd872e740",
      "7697009a6a831dfecca91c5993670f7a",
      "5853542321f567a005d547a4f04759bd",
      "5150d1772f50834a503e069a973fbd7c",
  });
}

// No 1-3 vectors are published; these come from a second implementation,
// written apart from this one, that reproduces the 2-4 vectors above and
// agrees in its 64-bit form with CPython's SipHash-1-3 string hash.
TEST(SipHash, MatchesIndependentlyComputed13Vectors) {
  // SipHash-1-3 is what hash_key_parts uses, so these 17 vectors, lengths 0 to 16, cover the row
  // lookup's hash directly.
  expect_vectors(1, 3, {
      "e77ebcb22788a5befd62db6add303001",
      "fc6f370460d3eda85e0573cc2b2ff063",
      "75787f090569839b855bc9548c6aea95",
      "6bc5ccfa1edcf79f4823187712ebd743",
      "0c784e71ac2b285a9f8e92e78fbf2c25",
      "f328db89345b620c795229a42695843e",
      "dcd03d29f743e7100951b0e83985a6f8",
      "1084b923f2aae0c3a62f2ec80848ab77",
      "aa12fee1d5e3dab4724f16ab35f9c799",
      "81ddb8042cf33994f4720e0094137c42",
      "4faa541d5d498e89ba0ea4c387b22fb4",
      "723b9af3554491dbb1d6633dfc6e0c4e",
      "e53f92859e4819a8dc0695739fea8c65",
      "b2f858c7c9ea801d53d603596d657844",
      "87e76268dbc9227226b0ca665f64e378",
      "c17e5505b2bd526c2921cdec1e7e0109",
      "d0a8d95715518eebb513b0f83d9e1793",
  });
}

// A layout taken from an earlier build of the page table: with this key and
// the one displacement pair (1, 0), the five paths fill the five rows in order.
TEST(PerfectHash, KnownLayoutPutsEachPathOnItsRow) {
  // With a single pair every key uses bucket 0, and (1, 0) makes the row (f1 + f2, wrapped at 32
  // bits) mod 5.
  const Displacement displacements[] = {{1, 0}};
  const char* paths[] = {"/index.html", "/core.js", "/assets/tool-overview.png", "/app.js",
                         "/styles.css"};
  for (std::size_t row = 0; row < 5; ++row)
    EXPECT_EQ(perfect_hash_row(displacements, 5, 0x3a55cde48e4e284eULL, paths[row]), row) << paths[row];
}

TEST(PerfectHash, EmptyMapFindsNothing) {
  // Zero rows and no displacements give no row instead of a division by zero.
  EXPECT_EQ(perfect_hash_row({}, 0, 0xe207de9eb6020399ULL, "/index.html"), std::nullopt);
  // find turns the missing row into nullptr, the empty key included.
  const PerfectHashMap<int> empty{{}, {}, 0xe207de9eb6020399ULL};
  EXPECT_EQ(empty.find("/index.html"), nullptr);
  EXPECT_EQ(empty.find(""), nullptr);
}

}  // namespace
}  // namespace context
