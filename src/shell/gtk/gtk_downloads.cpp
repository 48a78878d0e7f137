#include "shell/gtk/gtk_downloads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <system_error>

#include "lib/json_text.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/gtk_scheme.h"

namespace qb::shell::gtk {
namespace {

// The longest file name, in bytes, that the file systems a download folder
// lies on take (ext4, XFS, Btrfs, tmpfs; NTFS and exFAT count 255 UTF-16
// units, which 255 bytes never exceed). A folder that says it takes fewer
// (eCryptfs) is believed.
constexpr std::size_t kNameMax = 255;

// An "extension" longer than this is the tail of a title with a full stop in
// it, not a file type: the whole name is then cut as one stem.
constexpr std::size_t kLongestExtension = 16;

// Marks what a download of the program's own ended as: set by "failed",
// which the engine emits before "finished" when the file was not saved.
constexpr const char* kNotSavedKey = "qb-download-not-saved";

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Where the character that ends at `at` starts (invalid bytes count one each).
std::size_t previous_start(std::string_view text, std::size_t at) {
  std::size_t start = at;
  for (int steps = 0; start > 0 && steps < 4; ++steps) {
    --start;
    if (!is_continuation(text[start])) return start;
  }
  return at - 1;
}

gunichar char_at(std::string_view text, std::size_t at) {
  return g_utf8_get_char_validated(text.data() + at, static_cast<gssize>(text.size() - at));
}

// Whether the character at `at` belongs with the one before it, so that a cut
// there would change what the writer reads: a combining mark (an accent, an
// Arabic vowel sign), a joiner and what it joins, a variation selector or a
// skin tone.
bool joins_previous(std::string_view text, std::size_t at) {
  const gunichar c = char_at(text, at);
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
  if (g_unichar_ismark(c) || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
      (c >= 0x1F3FB && c <= 0x1F3FF)) {
    return true;
  }
  return at > 0 && char_at(text, previous_start(text, at)) == 0x200D;
}

// `text` cut to at most `bytes` bytes at the end of a user-perceived character.
std::string_view cut_text(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t cut = bytes;
  // Never inside a character: at most three continuation bytes follow its first.
  for (int steps = 0; cut > 0 && steps < 3 && is_continuation(text[cut]); ++steps) --cut;
  std::size_t whole = cut;
  while (whole > 0 && joins_previous(text, whole)) whole = previous_start(text, whole);
  // A stem that is one long cluster (a letter under hundreds of marks) is cut between its marks.
  return text.substr(0, whole > 0 ? whole : cut);
}

std::string safe_name(std::string_view suggested) {
  std::string name;
  for (char c : suggested) name += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  if (name.empty()) name = "download";
  return name;
}

std::size_t name_max(const std::filesystem::path& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 && static_cast<std::size_t>(limit) < kNameMax ? static_cast<std::size_t>(limit) : kNameMax;
}

std::filesystem::path download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder != nullptr && *folder != '\0') return folder;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

// Tells the page how its download ended (see kDownloadEndedEvent). Only the
// program's own page listens, and only it is told: the main frame of another
// origin (a test's foreign page) never hears of the program's files.
void tell_page(WebKitDownload* download, bool saved) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (view == nullptr || uri == nullptr) return;
  const char* page = webkit_web_view_get_uri(view);
  if (page == nullptr || !is_page_origin(page)) return;
  const std::string script = download_ended_script(uri, saved);
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  g_object_set_data(G_OBJECT(download), kNotSavedKey, GINT_TO_POINTER(1));
  const char* destination = webkit_download_get_destination(download);
  // A cancel is the shell's own, which said why when it cancelled.
  if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    g_printerr("Quillborne: a download was not saved%s%s: %s\n", destination != nullptr ? " to " : "",
               destination != nullptr ? destination : "", error != nullptr ? error->message : "unknown error");
  }
  // Leave no empty placeholder behind for a download that never arrived.
  if (destination == nullptr) return;
  GCharPtr path(g_filename_from_uri(destination, nullptr, nullptr));
  const char* file = path ? path.get() : destination;
  std::error_code ignored;
  if (std::filesystem::exists(file, ignored) && std::filesystem::file_size(file, ignored) == 0) {
    std::filesystem::remove(file, ignored);
  }
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const auto folder = download_folder();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const auto path = reserve_download_path(folder, suggested != nullptr ? suggested : "");
  const int reserve_error = errno;
  GCharPtr uri(path.empty() ? nullptr : g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) {
    // Handled here rather than left to the engine's own choice of a path,
    // which could be the same refused one or a folder the writer never looks
    // in: the download ends unsaved, and the page hears of it.
    g_printerr("Quillborne: could not save the download \"%s\" in %s: %s\n", suggested != nullptr ? suggested : "",
               folder.c_str(), path.empty() ? g_strerror(reserve_error) : "the path is not a valid address");
    if (!path.empty()) std::filesystem::remove(path, ignored);  // the placeholder of a name never used
    webkit_download_cancel(download);
    return TRUE;
  }
  // The reserved placeholder is ours to replace; any other file is never touched.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void on_finished(WebKitDownload* download, gpointer mode) {
  const bool saved = g_object_get_data(G_OBJECT(download), kNotSavedKey) == nullptr;
  // An exported book is the writer's file like any other, not a private one.
  const char* destination = webkit_download_get_destination(download);
  if (saved && destination != nullptr) {
    GCharPtr path(g_filename_from_uri(destination, nullptr, nullptr));
    if (path) ::chmod(path.get(), static_cast<mode_t>(GPOINTER_TO_UINT(mode)));
  }
  tell_page(download, saved);
}

// The engine's UUID as it writes it in an object URL: 8-4-4-4-12 hexadecimal digits.
bool is_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

void refuse(WebKitDownload* download, std::string_view uri) {
  // An address can be long (a data URL carries its whole file): its beginning says what it was.
  constexpr std::size_t kShown = 120;
  const std::string shown = uri.size() > kShown ? std::string(uri.substr(0, kShown)) + "..." : std::string(uri);
  g_printerr("Quillborne: refused a download of %s: only the program's own exports are saved\n", shown.c_str());
  // Cancelled as it starts, before it has a destination: nothing is written,
  // not even an empty file.
  webkit_download_cancel(download);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer mode) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (uri == nullptr || !may_save_download(uri)) {
    refuse(download, uri != nullptr ? uri : "");
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(&on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(&on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(&on_finished), mode);
}

}  // namespace

bool may_save_download(std::string_view uri) {
  constexpr std::string_view kBlob = "blob:";
  if (!uri.starts_with(kBlob)) return false;
  uri.remove_prefix(kBlob.size());
  if (!uri.starts_with(kOrigin) || uri.substr(kOrigin.size(), 1) != "/") return false;
  return is_uuid(uri.substr(kOrigin.size() + 1));
}

std::string fit_file_name(std::string_view stem, std::string_view suffix, std::string_view extension,
                          std::size_t max_bytes) {
  const std::size_t kept = suffix.size() + extension.size();
  std::string name(cut_text(stem, max_bytes > kept ? max_bytes - kept : 0));
  name += suffix;
  name += extension;
  return name;
}

std::filesystem::path reserve_download_path(const std::filesystem::path& folder, std::string_view suggested) {
  const std::string name = safe_name(suggested);
  const std::filesystem::path as_path(name);
  std::string stem = as_path.stem().string();
  std::string extension = as_path.extension().string();
  if (extension.size() > kLongestExtension) {
    stem = name;
    extension.clear();
  }
  const std::size_t max_bytes = name_max(folder);
  for (int attempt = 0; attempt < 10000; ++attempt) {
    const std::string suffix = attempt > 0 ? " (" + std::to_string(attempt) + ")" : "";
    auto path = folder / fit_file_name(stem, suffix, extension, max_bytes);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

std::string download_ended_script(std::string_view uri, bool saved) {
  return "window.dispatchEvent(new CustomEvent(" + json_quote(kDownloadEndedEvent) +
         ", { detail: { url: " + json_quote(uri) + ", saved: " + (saved ? "true" : "false") + " } }));";
}

void save_downloads_to_user_folder(WebKitWebContext* context, mode_t file_mode) {
  g_signal_connect(context, "download-started", G_CALLBACK(&on_download_started),
                   GUINT_TO_POINTER(static_cast<guint>(file_mode)));
}

}  // namespace qb::shell::gtk
