#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb::net {

// The decoded value of the first piece of `query` (split at every "&") whose
// key, taken before its first "=" and compared undecoded, is `name` and whose
// percent-decoded value is valid UTF-8. Pieces without "=" are passed over.
// Decoding turns "%" and two hex digits (either case) into that octet, leaves
// any other "%" as it is, and keeps "+" as "+". Any thread.
std::optional<std::string> query_param(std::string_view query, std::string_view name);

}  // namespace qb::net
