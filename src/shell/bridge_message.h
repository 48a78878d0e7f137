#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace qb::shell {

// The text of one page call as the bridge script posts it:
// {"key":"<bridge key>","cmd":"<name>","args":{...}}. The message channel is
// open to every frame and page in the view, so its text is untrusted until
// the key has been checked: the key is read first, from the first member
// alone, and nothing else is parsed before it has been accepted.

// A call longer than this is refused unread; real calls are a few hundred octets.
inline constexpr std::size_t kMaxCallText = std::size_t{1} << 20;
// Arguments nested deeper than this are refused; the program's commands take flat objects.
inline constexpr std::size_t kMaxArgsDepth = 32;

// The value of the first member when that member is "key" and a string;
// nothing otherwise. Reads no further than that member. Any thread.
std::optional<std::string> call_key(std::string_view text);

struct CallParts {
  std::string name;       // "cmd"
  std::string args_json;  // the "args" member's text as it came, or "{}"
};

// The command name and the argument text of a call whose key was accepted.
// Scans without recursion and passes the arguments on as they came, never
// re-serialised. Fails with one line of text on a malformed call or on
// arguments nested deeper than kMaxArgsDepth. Any thread.
Result<CallParts> call_parts(std::string_view text);

}  // namespace qb::shell
