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

// The mark that the page opened again after its process ended finds on its window: true, and
// fixed for the life of that page. The front end then tells the writer that the last moments of
// typing may be missing.
inline constexpr std::string_view kReopenedMark = "__QUILLBORNE_REOPENED__";

// The one document-start script of the top frame of every page of the page
// origin: the bridge (which carries `key` and posts page calls), the two
// interface scripts that build the global object `global_name`, the link-click
// script of the URL opener and the drag-region script. Any thread.
std::string page_script(std::string_view key, std::string_view global_name, std::string_view shell_interface,
                        std::string_view opener_interface);

// The document-start script that sets `kReopenedMark` in the page the shell opens again after the
// page's process ended. Given to the top frame of pages of the page origin only, as `page_script`,
// and only for that one load: no other page, and no frame of another origin, ever carries the
// mark. Any thread.
std::string reopened_page_script();

}  // namespace qb::shell
