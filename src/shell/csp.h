#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qb::shell {

// The policy served with one HTML page: the configured directives, plus a
// script-src holding 'self' and then the global script hashes and the page's
// own hashes in the store's order. With no hash at all the configured text
// goes out unchanged. Directives keep their configured order; a script-src
// the configuration lacks is appended last. Any thread.
std::string served_policy(std::string_view configured, std::span<const std::string_view> global_script_hashes,
                          std::span<const std::string_view> page_hashes);

}  // namespace qb::shell
