#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qb::net {

// Decodes the code point that starts at `text[at]`, advancing `at` past it.
// Gives nothing (and leaves `at` alone) for an ill-formed sequence: a stray
// continuation octet, a truncated or overlong form, a surrogate or a value
// beyond U+10FFFF. Any thread.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at);

bool valid_utf8(std::string_view text);

// Unicode's White_Space property.
bool is_white_space(char32_t c);

}  // namespace qb::net
