#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>

namespace qb::shell::gtk {

// Saves every download of `context` into the user's download folder under
// its suggested name, never over an existing file, and gives the saved file
// `file_mode` (the program itself creates files owner-only). Main thread only.
void save_downloads_to_user_folder(WebKitWebContext* context, mode_t file_mode);

// The first free name for `suggested` in `folder`: the name itself, then
// "name (1).ext", "name (2).ext" ... The file is created empty on the spot,
// so two downloads of one name cannot pick the same path. Path separators and
// a leading dot in the suggestion are neutralised. Any thread.
std::filesystem::path reserve_download_path(const std::filesystem::path& folder, std::string_view suggested);

}  // namespace qb::shell::gtk
