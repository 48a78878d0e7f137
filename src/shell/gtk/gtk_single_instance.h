#pragma once

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shell/gtk/gobject_ptr.h"

namespace qb::shell::gtk {

// One running copy of the program owns a data folder: two copies writing the
// same web-engine storage would overwrite each other's libraries. The owner
// holds an advisory lock on "instance.lock" in the folder for as long as it
// runs, and listens on the Unix socket "instance.sock" beside it (owner-only,
// like the folder) for a later start that asks it to bring its window
// forward. Main thread only; move-only.
class InstanceClaim {
 public:
  // What the running copy says when asked to come forward.
  enum class Answer { raised, closing };

  // Takes the folder's lock; nothing when another running copy holds it.
  static std::optional<InstanceClaim> take(const std::filesystem::path& folder);
  // The same, waiting up to `limit` for the holder to let go (a copy that is
  // closing writes the page's last changes first).
  static std::optional<InstanceClaim> take_within(const std::filesystem::path& folder, std::chrono::milliseconds limit);

  InstanceClaim(InstanceClaim&& other) noexcept;
  InstanceClaim& operator=(InstanceClaim&&) = delete;
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;
  ~InstanceClaim();

  // Starts answering later starts: `bring_forward` runs on the main thread
  // for each request and says whether the window came forward or is closing.
  void listen(std::function<Answer()> bring_forward);

 private:
  InstanceClaim(std::filesystem::path folder, int lock_fd);
  static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self);
  static void on_incoming_read(GObject* source, GAsyncResult* result, gpointer data);

  std::filesystem::path folder_;
  int lock_fd_ = -1;
  GObjectPtr<GSocketService> service_;
  std::function<Answer()> bring_forward_;
};

// Asks the copy that owns `folder` to bring its window forward and gives its
// answer, or nothing when it cannot be reached within `limit`. Blocks.
std::optional<InstanceClaim::Answer> ask_running_copy(const std::filesystem::path& folder,
                                                      std::chrono::milliseconds limit);

}  // namespace qb::shell::gtk
