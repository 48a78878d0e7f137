#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>

namespace qb::shell::gtk {

// Saves the program's own downloads of `context` (see may_save_download) into
// the user's download folder under their suggested names, never over an
// existing file, and gives each saved file `file_mode` (the program itself
// creates files owner-only). Any other download is cancelled before anything
// is written, and said so on standard error. Main thread only.
void save_downloads_to_user_folder(WebKitWebContext* context, mode_t file_mode);

// Whether a download of `uri` is the program's own: an object URL that a
// document of the page origin made, which is how the exports hand over their
// files ("blob:quillborne://localhost/" and the engine's UUID). Every frame
// and page in the view can start a download, and a file saved into the
// download folder without asking is one the writer may later open or run.
// The engine writes into an object URL the origin of the document that made
// it, so a frame of another origin (a video player) makes only addresses of
// its own origin, or of "null" when its sandbox gives it none; and the page's
// own addresses are known to the page alone (a random UUID, revoked a second
// after the click). The engine does not say which frame started a download,
// but documents of the page origin are the main frame and frames the page
// makes itself, which can reach into the main frame anyway: the origin stands
// for the main frame. Data URLs (any frame can write one), network addresses
// and the page's own files are never saved. Any thread.
bool may_save_download(std::string_view uri);

// The first free name for `suggested` in `folder`: the name itself, then
// "name (1).ext", "name (2).ext" ... The file is created empty on the spot,
// so two downloads of one name cannot pick the same path. Path separators and
// a leading dot in the suggestion are neutralised. Any thread.
std::filesystem::path reserve_download_path(const std::filesystem::path& folder, std::string_view suggested);

}  // namespace qb::shell::gtk
