#pragma once

#include <string_view>

namespace qb::config {

// The name of the shell's global interface object in the page. The front end
// selects desktop mode by its presence.
inline constexpr std::string_view kGlobalObjectName = "__QUILLBORNE__";

// The two interface scripts the shell puts into every page of the page origin
// before the page's own scripts. Each is the body of a block in which `ipc`
// (name, args) -> Promise is the bridge's call and `shell` the object that
// becomes the global; the shell wraps them with its bridge script.
//
// The shell interface script: fills `shell` with `core.invoke` and the small
// `app` and `window` helpers.
std::string_view shell_interface_script();
// The opener interface script: adds `shell.opener` with openUrl, openPath and
// revealItemInDir. openPath names a command outside the permission table, so
// the page's call is refused; it is kept so the object has its usual shape.
std::string_view opener_interface_script();

}  // namespace qb::config
