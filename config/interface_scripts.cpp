/*
 * Holds the two interface script bodies as raw string literals. Each function returns a view of a
 * literal with static storage, so the view stays valid for the whole run.
 */
#include "interface_scripts.h"

namespace qb::config {

std::string_view shell_interface_script() {
  // Object.freeze keeps the page from replacing or adding helpers on these objects, and each
  // helper forwards to ipc under a fixed command name.
  return R"js(
  shell.core = Object.freeze({ invoke: (cmd, args) => ipc(cmd, args) });
  shell.app = Object.freeze({
    getName: () => ipc('plugin:app|name'),
    getVersion: () => ipc('plugin:app|version'),
    getIdentifier: () => ipc('plugin:app|identifier'),
  });
  shell.window = Object.freeze({
    startDragging: () => ipc('plugin:window|start_dragging'),
    toggleMaximize: () => ipc('plugin:window|internal_toggle_maximize'),
    isMaximized: () => ipc('plugin:window|is_maximized'),
    isFullscreen: () => ipc('plugin:window|is_fullscreen'),
    title: () => ipc('plugin:window|title'),
  });
)js";
}

std::string_view opener_interface_script() {
  // Adds opener only when shell.core is set, so this body must run after the shell interface
  // script. Urls and paths are turned into strings before they cross the bridge.
  return R"js(
  if (shell.core) {
    shell.opener = Object.freeze({
      openUrl: (url, openWith) => ipc('plugin:opener|open_url', { url: String(url), with: openWith }),
      openPath: (path, openWith) => ipc('plugin:opener|open_path', { path: String(path), with: openWith }),
      revealItemInDir: (path) => ipc('plugin:opener|reveal_item_in_dir', { path: String(path) }),
    });
  }
)js";
}

}  // namespace qb::config
