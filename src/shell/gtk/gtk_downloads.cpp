#include "shell/gtk/gtk_downloads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <system_error>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/gtk_scheme.h"

namespace qb::shell::gtk {
namespace {

std::string safe_name(std::string_view suggested) {
  std::string name;
  for (char c : suggested) name += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  if (name.empty()) name = "download";
  return name;
}

std::filesystem::path download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder != nullptr && *folder != '\0') return folder;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

void on_failed(WebKitDownload* download, GError*, gpointer) {
  // Leave no empty placeholder behind for a download that never arrived.
  const char* destination = webkit_download_get_destination(download);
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
  if (path.empty()) return FALSE;
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return FALSE;
  // The reserved placeholder is ours to replace; any other file is never touched.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void on_finished(WebKitDownload* download, gpointer mode) {
  // An exported book is the writer's file like any other, not a private one.
  const char* destination = webkit_download_get_destination(download);
  if (destination == nullptr) return;
  GCharPtr path(g_filename_from_uri(destination, nullptr, nullptr));
  if (path) ::chmod(path.get(), static_cast<mode_t>(GPOINTER_TO_UINT(mode)));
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

std::filesystem::path reserve_download_path(const std::filesystem::path& folder, std::string_view suggested) {
  const std::filesystem::path name = safe_name(suggested);
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string candidate = name.string();
    if (attempt > 0) {
      candidate = stem;
      candidate += " (" + std::to_string(attempt) + ")";
      candidate += extension;
    }
    auto path = folder / candidate;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

void save_downloads_to_user_folder(WebKitWebContext* context, mode_t file_mode) {
  g_signal_connect(context, "download-started", G_CALLBACK(&on_download_started),
                   GUINT_TO_POINTER(static_cast<guint>(file_mode)));
}

}  // namespace qb::shell::gtk
