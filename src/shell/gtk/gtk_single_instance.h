#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/result.h"
#include "shell/gtk/gobject_ptr.h"

namespace qb::shell::gtk {

// One running copy of the program owns a data folder: two copies writing the
// same web-engine storage would overwrite each other's libraries. The owner
// holds an advisory lock on "instance.lock" in the folder for as long as it
// runs, and listens on the Unix socket "instance.sock" beside it (owner-only,
// like the folder) for a later start that asks it to bring its window
// forward. Main thread only; move-only.
//
// The socket is always the file "instance.sock" in the folder, however deep
// the folder lies: a Unix socket address holds no more than 107 octets of
// path, so a longer one is reached through a descriptor of the folder.
class InstanceClaim {
 public:
  // What the running copy says when asked to come forward.
  enum class Answer { raised, closing };

  // Takes the folder's lock: the claim, nothing when another running copy
  // holds it, or the reason the lock file cannot be used at all (something
  // planted at its name).
  static Result<std::optional<InstanceClaim>> take(const std::filesystem::path& folder);
  // The same, waiting up to `limit` for the holder to let go (a copy that is
  // closing writes the page's last changes first).
  static Result<std::optional<InstanceClaim>> take_within(const std::filesystem::path& folder,
                                                          std::chrono::milliseconds limit);

  InstanceClaim(InstanceClaim&& other) noexcept;
  InstanceClaim& operator=(InstanceClaim&&) = delete;
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;
  ~InstanceClaim();

  // Starts answering later starts: `bring_forward` runs on the main thread
  // for each request and says whether the window came forward or is closing.
  void listen(std::function<Answer()> bring_forward);

  // A request must arrive within this long of its connection, and no more
  // than this many connections are held at once (the oldest goes first), so
  // idle connections cannot pile up in the running copy.
  static constexpr std::chrono::milliseconds kRequestTimeout{5'000};
  static constexpr std::size_t kMaxRequests = 16;

  struct Incoming;

 private:
  InstanceClaim(std::filesystem::path folder, int lock_fd);
  static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer incoming);
  static void on_incoming_read(GObject* source, GAsyncResult* result, gpointer data);

  std::filesystem::path folder_;
  int lock_fd_ = -1;
  GObjectPtr<GSocketService> service_;
  std::shared_ptr<Incoming> incoming_;
};

// Asks the copy that owns `folder` to bring its window forward and gives its
// answer, or nothing when it cannot be reached within `limit`. Blocks.
std::optional<InstanceClaim::Answer> ask_running_copy(const std::filesystem::path& folder,
                                                      std::chrono::milliseconds limit);

}  // namespace qb::shell::gtk
