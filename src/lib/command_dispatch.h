#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qb {

// The answer to one page command: on success `body` is compact JSON text that
// the page's promise resolves with; on failure it is the one line of text the
// promise rejects with.
struct CommandReply {
  bool ok = false;
  std::string body;
};

// Must be called exactly once. May be called from any thread: the shell hands
// the reply to the page on the main thread itself.
using CommandResponder = std::function<void(CommandReply)>;

// The program's own page commands. Main thread only.
// `args_json` is the JSON object of named arguments the page passed.
// Returns false when `name` is not one of the program's commands; `respond`
// is then never called and the shell answers "Command <name> not found".
bool command_dispatch(std::string_view name, std::string_view args_json, CommandResponder respond);

}  // namespace qb
