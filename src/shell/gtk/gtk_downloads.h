#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qb::shell::gtk {

// Saves the program's own downloads of `context` (see may_save_download) into
// the user's download folder under their suggested names, never over an
// existing file, and gives each saved file `file_mode` (the program itself
// creates files owner-only). Any other download is cancelled before anything
// is written, and said so on standard error. How each of the program's own
// downloads ended is told to the page that started it (see
// kDownloadEndedEvent) and, when it was not saved, on standard error too.
// Main thread only.
void save_downloads_to_user_folder(WebKitWebContext* context, mode_t file_mode);

// The event the shell dispatches on the page's window when one of its
// downloads has ended: a CustomEvent whose detail is {url, saved}, `url` the
// object URL the page offered. The page hands a file over with a click and
// hears nothing back from the engine, so without this a file the folder
// refused would leave the writer believing it saved.
inline constexpr std::string_view kDownloadEndedEvent = "quillborne-download";

// The script that dispatches kDownloadEndedEvent for the download of `uri`.
std::string download_ended_script(std::string_view uri, bool saved);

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
// a leading dot in the suggestion are neutralised. A name longer than the
// folder's file system takes (255 bytes on most) is shortened before its
// extension, never inside a character or between a letter and its marks, so
// that a long title still saves; the " (1)" counts within that bound. An
// empty path when no name could be made, with errno saying why. Any thread.
std::filesystem::path reserve_download_path(const std::filesystem::path& folder, std::string_view suggested);

// `stem` + `suffix` + `extension` in at most `max_bytes` bytes: the stem is
// cut at the end of a user-perceived character (a letter with its combining
// marks, a joined emoji) where it must be. The extension and the suffix are
// kept whole. Any thread.
std::string fit_file_name(std::string_view stem, std::string_view suffix, std::string_view extension,
                          std::size_t max_bytes);

}  // namespace qb::shell::gtk
