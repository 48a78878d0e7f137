#pragma once

#include <string_view>

#include "lib/result.h"

namespace qb::shell {

// The permission check of a plug-in command ("plugin:<manifest>|<command>"):
// the call passes only when the command has an entry in the resolved table,
// the calling page is of the page origin (`local_origin`), and the window's
// label matches the grant's window pattern. A refusal carries the text the
// page sees: "Command <name> not allowed by ACL". Any thread.
Status check_plugin_call(std::string_view name, std::string_view window_label, bool local_origin);

}  // namespace qb::shell
