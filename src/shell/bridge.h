#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/command_dispatch.h"
#include "shell/builder.h"
#include "shell/plugin.h"
#include "shell/window_control.h"

namespace qb::shell {

// One call from a page, as the platform's bridge received it.
struct PageCall {
  std::string_view key;        // the bridge key the call carried ("" when none)
  std::string_view name;       // the command's full name
  std::string_view args_json;  // the JSON object of named arguments
  bool local_origin = false;   // the calling page is of the page origin
};

// Routes page calls: the bridge key first, then plug-in commands through the
// permission table to their plug-in, and every other name to the program's
// command handler, whose declined names get "Command <name> not found".
// Main thread only.
class Bridge {
 public:
  Bridge(std::string key, CommandHandler handler, std::vector<Plugin> plugins);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // False when the call does not carry the bridge key: nothing runs and
  // `respond` is never called. Otherwise `respond` is called exactly once,
  // perhaps later and from another thread (the program's command tasks).
  bool deliver(const PageCall& call, WindowControl& window, const CommandResponder& respond);

  // Whether `key` is this process's bridge key. Any thread.
  bool accepts_key(std::string_view key) const;
  const std::string& key() const { return key_; }

 private:
  std::string key_;
  CommandHandler handler_;
  std::vector<Plugin> plugins_;
};

}  // namespace qb::shell
