#pragma once

#include <string>
#include <string_view>

namespace qb {

// Turns every "%" followed by two hex digits (either case) into that octet and
// leaves any other "%" as it is; "+" stays "+". The result may hold any octets.
// Any thread.
std::string percent_decode(std::string_view text);

}  // namespace qb
