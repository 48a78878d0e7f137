/*
 * Builds the page-facing plug-ins as name and handler pairs; each handler gets the command after
 * "|", its JSON arguments and the window, and returns a CommandReply whose success text is JSON
 * and whose failure text is one plain line. The opener checks its argument and scope before
 * calling the injected function, the window plug-in answers reads from one state snapshot, and app
 * answers from the identity it captured.
 */
#include <string>
#include <utility>
#include <vector>

#include "shell/opener_scope.h"
#include "shell/plugin.h"

namespace qb::shell {
namespace {

using nlohmann::json;

// The reply text is serialised JSON, so a string value arrives quoted and the page's bridge parses
// it back.
CommandReply answer(const json& value) { return {true, value.dump()}; }
CommandReply failure(std::string text) { return {false, std::move(text)}; }

// A success carries JSON null, so the page's promise resolves to null.
CommandReply from_status(const Status& status) { return status.ok() ? answer(nullptr) : failure(status.error()); }

json size_of(int width, int height) { return {{"width", width}, {"height", height}}; }
json position_of(int x, int y) { return {{"x", x}, {"y", y}}; }

CommandReply window_command(std::string_view command, WindowControl& window) {
  if (command == "start_dragging") return from_status(window.start_dragging());
  if (command == "internal_toggle_maximize") return from_status(window.toggle_maximize());
  // Only one window exists, so the list holds just its label.
  if (command == "get_all_windows") return answer(json::array({std::string(window.label())}));

  // Read after the three action commands, so those never query the window state; each remaining
  // command takes one snapshot.
  const WindowState s = window.state();
  if (command == "title") return answer(s.title);
  if (command == "is_maximized") return answer(s.maximized);
  if (command == "is_minimized") return answer(s.minimized);
  if (command == "is_fullscreen") return answer(s.fullscreen);
  if (command == "is_focused") return answer(s.focused);
  if (command == "is_visible") return answer(s.visible);
  if (command == "is_decorated") return answer(s.decorated);
  // Maximising is reported as possible exactly when the window is resizable.
  if (command == "is_resizable" || command == "is_maximizable") return answer(s.resizable);
  // These three are always answered true, whatever the window's state.
  if (command == "is_minimizable" || command == "is_closable" || command == "is_enabled") return answer(true);
  if (command == "is_always_on_top") return answer(s.always_on_top);
  if (command == "inner_size") return answer(size_of(s.inner_width, s.inner_height));
  if (command == "outer_size") return answer(size_of(s.outer_width, s.outer_height));
  if (command == "inner_position") return answer(position_of(s.inner_x, s.inner_y));
  if (command == "outer_position") return answer(position_of(s.outer_x, s.outer_y));
  if (command == "scale_factor") return answer(s.scale_factor);
  if (command == "theme") return answer(s.dark_theme ? "dark" : "light");
  return unsupported_command("window", command);
}

}  // namespace

CommandReply unsupported_command(std::string_view plugin, std::string_view command) {
  return failure("plugin:" + std::string(plugin) + "|" + std::string(command) + " is not available on this platform");
}

Plugin opener_plugin(std::function<Status(std::string_view url)> open) {
  return {"opener", [open = std::move(open)](std::string_view command, const json& args, WindowControl&) {
            if (command != "open_url") return unsupported_command("opener", command);
            const auto url = args.find("url");
            // A missing, non-string or non-object `args` all land here, since find on a non-object
            // JSON value returns end().
            if (url == args.end() || !url->is_string()) {
              return failure("invalid args `url` for command `open_url`: expected a string");
            }
            const auto& text = url->get_ref<const std::string&>();
            // Checked here as well as in open_url, so an injected recorder never sees an
            // out-of-scope address either.
            if (!url_in_opener_scope(text)) return failure("not allowed to open url " + text);
            return from_status(open(text));
          }};
}

std::vector<Plugin> builtin_plugins(AppIdentity identity) {
  std::vector<Plugin> plugins;
  // The identity is moved into the handler, which answers from that copy for its whole life.
  plugins.push_back({"app", [identity = std::move(identity)](std::string_view command, const json&, WindowControl&) {
                       if (command == "name") return answer(identity.name);
                       if (command == "version") return answer(identity.version);
                       if (command == "identifier") return answer(identity.identifier);
                       if (command == "shell_version") return answer(identity.shell_version);
                       if (command == "supports_multiple_windows") return answer(false);
                       return unsupported_command("app", command);
                     }});
  plugins.push_back({"window", [](std::string_view command, const json&, WindowControl& window) {
                       return window_command(command, window);
                     }});
  // These string literals live for the whole program, so each handler can keep the bare pointer.
  for (const char* name : {"event", "image", "menu", "path", "resources", "tray", "webview"}) {
    plugins.push_back({name, [name](std::string_view command, const json&, WindowControl&) {
                         return unsupported_command(name, command);
                       }});
  }
  return plugins;
}

}  // namespace qb::shell
