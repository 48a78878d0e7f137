#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb::net {

// Percent-encoding for a query value: A-Z, a-z, 0-9, "-", ".", "_" and "~" stay,
// every other octet becomes "%" and two upper-case hex digits.
std::string percent_encode(std::string_view text);

// Form encoding (application/x-www-form-urlencoded): A-Z, a-z, 0-9 and
// "!", "(", ")", "*", "-", ".", "_", "~" stay, a space becomes "+", every other
// octet becomes "%" and two upper-case hex digits ("+" itself is "%2B").
std::string form_encode(std::string_view text);

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// "name=value" for each pair, in the given order, joined by "&".
std::string form_body(const FormPairs& pairs);

}  // namespace qb::net
