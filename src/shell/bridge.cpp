/*
 * Gates and routes page calls. deliver drops any call that lacks the process's bridge key before
 * anything runs. Names without the "plugin:" prefix go to the program's handler, and plug-in calls
 * go through the permission check and then to the plug-in named before the first '|'.
 */
#include "shell/bridge.h"

#include <openssl/crypto.h>

#include <utility>

#include "shell/acl.h"

namespace qb::shell {

Bridge::Bridge(std::string key, CommandHandler handler, std::vector<Plugin> plugins)
    : key_(std::move(key)), handler_(std::move(handler)), plugins_(std::move(plugins)) {}

bool Bridge::accepts_key(std::string_view key) const {
  // Constant-time: a page of another origin must not learn the key by timing.
  return key.size() == key_.size() && CRYPTO_memcmp(key.data(), key_.data(), key_.size()) == 0;
}

bool Bridge::deliver(const PageCall& call, WindowControl& window, const CommandResponder& respond) {
  if (!accepts_key(call.key)) return false;

  constexpr std::string_view kPluginPrefix = "plugin:";
  // substr clamps to the name's length, so a name shorter than the prefix simply compares unequal.
  if (call.name.substr(0, kPluginPrefix.size()) != kPluginPrefix) {
    if (!handler_(call.name, call.args_json, respond)) {
      respond({false, "Command " + std::string(call.name) + " not found"});
    }
    return true;
  }

  if (auto allowed = check_plugin_call(call.name, window.label(), call.local_origin); !allowed) {
    respond({false, allowed.error()});
    return true;
  }
  const std::string_view qualified = call.name.substr(kPluginPrefix.size());
  const auto bar = qualified.find('|');
  const std::string_view plugin_name = qualified.substr(0, bar);
  // "plugin:fs|read" gives plugin "fs" and command "read"; with no '|', the whole rest is the
  // plug-in name and the command is empty.
  const std::string_view command = bar == std::string_view::npos ? std::string_view{} : qualified.substr(bar + 1);
  // The first plug-in with a matching name answers.
  for (const auto& plugin : plugins_) {
    if (plugin.name != plugin_name) continue;
    auto args = nlohmann::json::parse(call.args_json, nullptr, /*allow_exceptions=*/false);
    // Arguments that fail to parse, or that are not a JSON object, reach the plug-in as an empty
    // object rather than as an error.
    if (args.is_discarded() || !args.is_object()) args = nlohmann::json::object();
    respond(plugin.handler(command, args, window));
    return true;
  }
  respond({false, "plugin " + std::string(plugin_name) + " not found"});
  return true;
}

}  // namespace qb::shell
