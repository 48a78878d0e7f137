#pragma once

#include <span>
#include <string_view>

namespace qb::config {

// The command permissions, resolved when the program is built: one capability
// for the window "main" in the local context (pages of the page origin),
// granting the core default sets, the URL opener's default set and window
// dragging. Each entry is a plug-in command's full name; every entry has one
// grant, for the window pattern below, with no further scope.
inline constexpr std::string_view kCapabilityWindow = "main";

// The 95 permitted plug-in commands, sorted by name (byte order).
std::span<const std::string_view> permitted_commands();

// The URL patterns of the opener's scope, in order. Nothing is denied.
std::span<const std::string_view> opener_url_patterns();

}  // namespace qb::config
