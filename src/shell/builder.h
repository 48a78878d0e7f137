#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/command_dispatch.h"
#include "lib/result.h"
#include "shell/app_handle.h"
#include "shell/plugin.h"

namespace qb::shell {

// The program's command handler: takes a page call whose name does not begin
// "plugin:" and sees to its answer, or declines it by returning false.
using CommandHandler = std::function<bool(std::string_view name, std::string_view args_json, CommandResponder)>;
using SetupHook = std::function<Status(AppHandle&)>;

// The application builder: what the application will be, before it is built.
// Creating one makes the per-process bridge key; everything else starts at the
// shell's defaults (no plug-ins of the program's own, no setup hook, a command
// handler that declines every name). Main thread only.
class Builder {
 public:
  Builder();

  // Registers a plug-in; one of the same name registered earlier is replaced.
  Builder& plugin(Plugin plugin);
  Builder& setup(SetupHook hook);
  Builder& invoke_handler(CommandHandler handler);

  const std::string& bridge_key() const { return bridge_key_; }
  const std::vector<Plugin>& plugins() const { return plugins_; }
  const SetupHook& setup_hook() const { return setup_; }
  const CommandHandler& command_handler() const { return handler_; }

 private:
  std::string bridge_key_;
  std::vector<Plugin> plugins_;
  SetupHook setup_;
  CommandHandler handler_;
};

}  // namespace qb::shell
