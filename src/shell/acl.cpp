/*
 * Grants a plug-in command only when the command is in the permitted table, the origin is local
 * and the window label matches; binary_search needs that table in ascending order.
 */
#include "shell/acl.h"

#include <algorithm>
#include <string>

#include "permissions.h"

namespace qb::shell {

Status check_plugin_call(std::string_view name, std::string_view window_label, bool local_origin) {
  const auto table = config::permitted_commands();
  const bool listed = std::binary_search(table.begin(), table.end(), name);
  if (listed && local_origin && window_label == config::kCapabilityWindow) return ok_status();
  return fail("Command " + std::string(name) + " not allowed by ACL");
}

}  // namespace qb::shell
