#pragma once

#include <string_view>

namespace qb::shell {

// Ends the process at once for a broken internal rule or a failed start: the
// message goes to standard error, then std::abort ends the process without
// unwinding and without exit handlers (the fail-fast exit of this platform).
// Any thread.
[[noreturn]] void fail_fast(std::string_view message);

}  // namespace qb::shell
