#pragma once

#include <string>
#include <string_view>

namespace qb::shell {

// The name of the script-message channel between the page and the shell.
inline constexpr std::string_view kBridgeChannel = "quillborne";

// The attribute that marks a page region by which the window is dragged; a
// double click there toggles maximising. It acts on the element that carries
// it, not on its descendants, so buttons inside a title bar stay buttons.
inline constexpr std::string_view kDragRegionAttribute = "data-quillborne-drag-region";

// The one document-start script of the top frame of every page of the page
// origin: the bridge (which carries `key` and posts page calls), the two
// interface scripts that build the global object `global_name`, the link-click
// script of the URL opener and the drag-region script. Any thread.
std::string page_script(std::string_view key, std::string_view global_name, std::string_view shell_interface,
                        std::string_view opener_interface);

}  // namespace qb::shell
