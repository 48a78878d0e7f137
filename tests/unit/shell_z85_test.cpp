/*
 * Checks Z85 encoding, where each group of four octets is one big-endian 32-bit value written as
 * five base-85 characters, and the bridge key built on it.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/bridge_key.h"
#include "shell/z85.h"

namespace {

using qb::shell::z85_decode;
using qb::shell::z85_encode;

TEST(Z85, EncodesTheReferenceVector) {
  const std::vector<std::uint8_t> octets = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(octets), "HelloWorld");
  EXPECT_EQ(z85_decode("HelloWorld"), octets);
}

TEST(Z85, EncodesTheExtremesOfAGroupAndRefusesBadLengths) {
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0, 0, 0, 0}), "00000");
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff}), "%nSc0");
  // Encoding needs a multiple of four octets and decoding a multiple of five characters; any other
  // length gives nullopt.
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{1, 2, 3}), std::nullopt);
  EXPECT_EQ(z85_decode("Hello"), (std::vector<std::uint8_t>{0x86, 0x4F, 0xD2, 0x6F}));
  EXPECT_EQ(z85_decode("Hell"), std::nullopt);
  EXPECT_EQ(z85_decode("Hell\""), std::nullopt);  // not in the alphabet
  EXPECT_EQ(z85_decode("%nSc1"), std::nullopt);   // above 2^32 - 1
}

// Sixteen octets make four groups, so 4 * 5 = 20 characters. Sixteen keys all different shows that
// each call draws fresh octets.
TEST(BridgeKey, IsTwentyZ85CharactersOfSixteenFreshOctets) {
  std::set<std::string> keys;
  for (int i = 0; i < 16; ++i) {
    const std::string key = qb::shell::make_bridge_key();
    ASSERT_EQ(key.size(), 20u);
    const auto octets = z85_decode(key);
    ASSERT_TRUE(octets.has_value()) << key;
    EXPECT_EQ(octets->size(), 16u);
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 16u);
}

}  // namespace
