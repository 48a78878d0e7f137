/*
 * Chained setters, each returning the builder, record the plug-ins, the setup hook and the command
 * handler. The constructor makes the bridge key and defaults that succeed doing nothing and
 * decline every command.
 */
#include "shell/builder.h"

#include <algorithm>

#include "shell/bridge_key.h"

namespace qb::shell {

Builder::Builder()
    : bridge_key_(make_bridge_key()),
      setup_([](AppHandle&) { return ok_status(); }),
      handler_([](std::string_view, std::string_view, const CommandResponder&) { return false; }) {}

Builder& Builder::plugin(Plugin plugin) {
  // A replaced plug-in moves to the end of the list.
  std::erase_if(plugins_, [&](const Plugin& p) { return p.name == plugin.name; });
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

}  // namespace qb::shell
