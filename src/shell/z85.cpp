/*
 * Converts between octets and Z85 text group by group: four octets form one big-endian 32-bit
 * value written as five base-85 digits, and decoding reverses this, refusing bad lengths, unknown
 * characters and groups too large for 32 bits.
 */
#include "shell/z85.h"

#include <array>
#include <string_view>

namespace qb::shell {
namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kAlphabet.size() == 85);

}  // namespace

std::optional<std::string> z85_encode(std::span<const std::uint8_t> octets) {
  if (octets.size() % 4 != 0) return std::nullopt;
  std::string text;
  text.reserve(octets.size() / 4 * 5);
  for (std::size_t i = 0; i < octets.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{octets[i]} << 24) | (std::uint32_t{octets[i + 1]} << 16) |
                          (std::uint32_t{octets[i + 2]} << 8) | std::uint32_t{octets[i + 3]};
    std::array<char, 5> group{};
    // Digits are filled from the end, so the most significant lands first; the value 85 gives
    // digit indices 0, 0, 0, 1, 0.
    for (int j = 4; j >= 0; --j) {
      group[static_cast<std::size_t>(j)] = kAlphabet[value % 85];
      value /= 85;
    }
    text.append(group.data(), group.size());
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) return std::nullopt;
  std::vector<std::uint8_t> octets;
  octets.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    std::uint64_t value = 0;
    for (std::size_t j = 0; j < 5; ++j) {
      const auto digit = kAlphabet.find(text[i + j]);
      if (digit == std::string_view::npos) return std::nullopt;
      value = value * 85 + digit;
    }
    // Five base-85 digits reach 85^5 - 1 = 4437053124, above 2^32 - 1, so the sum is kept in 64
    // bits and any larger group is refused.
    if (value > 0xffffffffu) return std::nullopt;
    for (int shift = 24; shift >= 0; shift -= 8) octets.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return octets;
}

}  // namespace qb::shell
