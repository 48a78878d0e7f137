#pragma once

#include <string>

namespace qb::config {

// The content security policy as configured: seven directives joined by "; ",
// with no script-src (the shell adds it to every HTML page it serves). The
// connect and frame origins come from the build settings. Any thread.
std::string configured_policy();

}  // namespace qb::config
