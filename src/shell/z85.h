#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qb::shell {

// Z85 (ZeroMQ RFC 32): every 4 octets, read as a big-endian number, become 5
// characters of the Z85 alphabet, most significant first. The input length
// must be a multiple of 4; nothing is returned otherwise. Any thread.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> octets);

// The inverse; nothing when the text is not valid Z85. Any thread.
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

}  // namespace qb::shell
