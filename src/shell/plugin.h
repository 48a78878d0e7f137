#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "lib/command_dispatch.h"
#include "lib/result.h"
#include "shell/window_control.h"

namespace qb::shell {

// One plug-in: answers its commands (the part after "|"), already permitted.
// Main thread only; answers at once.
using PluginHandler =
    std::function<CommandReply(std::string_view command, const nlohmann::json& args, WindowControl& window)>;

struct Plugin {
  std::string name;
  PluginHandler handler;
};

// The URL opener plug-in, registered under the name "opener". `open` hands an
// in-scope address to the desktop (the real one is `open_url`; tests put a
// recorder in its place). open_url refuses addresses outside the scope before
// `open` sees them; reveal_item_in_dir has no counterpart here.
Plugin opener_plugin(std::function<Status(std::string_view url)> open);

// The shell's built-in plug-ins ("app", "event", "image", "menu", "path",
// "resources", "tray", "webview", "window"). The commands the front end and
// the drag regions use are answered; every other permitted command answers a
// one-line failure.
struct AppIdentity {
  std::string name;
  std::string version;
  std::string identifier;
  std::string shell_version;
};
std::vector<Plugin> builtin_plugins(AppIdentity identity);

// The one-line failure of a permitted command that this platform lacks.
CommandReply unsupported_command(std::string_view plugin, std::string_view command);

}  // namespace qb::shell
