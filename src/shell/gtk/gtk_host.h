#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app_context.h"
#include "shell/application.h"
#include "shell/bridge.h"
#include "shell/builder.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/gtk_main_window.h"
#include "shell/gtk/gtk_single_instance.h"

namespace qb::shell::gtk {

// The GTK 3 + WebKitGTK application: the web context with the page scheme,
// the website data in the per-user data folder, the bridge, and the window
// "main" once the loop is ready. Main thread only; neither copied nor moved.
class GtkHost final : public Application, public AppHandle, public PathResolver {
 public:
  // Opens the display and sets up the web context. The data and cache
  // folders come from the platform's XDG lookup (GLib), read once here.
  static Result<std::unique_ptr<GtkHost>> create(Builder builder, config::AppContext context);
  ~GtkHost() override;
  GtkHost(const GtkHost&) = delete;
  GtkHost& operator=(const GtkHost&) = delete;

  // The ready step: creates the window "main" and its web view, then runs the
  // setup hook once. A failure is the text that follows "Failed to setup app: ".
  Status ready();

  [[noreturn]] void run() override;

  // After the window closed: lets go of the window and the web context, so
  // the engine's own processes end cleanly with the page's data written.
  void release();

  const PathResolver& path() const override { return *this; }
  Result<std::filesystem::path> app_data_dir() const override;

  // Tests drive the window through these.
  MainWindow* main_window() const { return window_.get(); }
  WebKitWebContext* web_context() const { return context_.get(); }
  bool window_closed() const { return closed_; }
  // The first of SIGTERM, SIGINT or SIGHUP that asked the program to end, or 0.
  int ending_signal() const { return ending_signal_; }
  // How often a later start of the program brought this window forward.
  int times_brought_forward() const { return brought_forward_; }

 private:
  GtkHost(Builder builder, config::AppContext context);
  // A request to end from outside (a logout, `kill`, Ctrl+C, a closed
  // terminal) closes the window the way its close button does.
  void watch_ending_signals();
  void end_by_signal(int signal);

  Builder builder_;
  config::AppContext context_config_;
  Bridge bridge_;
  std::string page_script_;
  GObjectPtr<WebKitWebContext> context_;
  std::unique_ptr<MainWindow> window_;
  std::optional<InstanceClaim> instance_;
  int brought_forward_ = 0;
  bool ready_ran_ = false;
  bool closed_ = false;
  int ending_signal_ = 0;
  std::vector<guint> signal_sources_;
};

}  // namespace qb::shell::gtk
