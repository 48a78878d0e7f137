#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app_config.h"
#include "shell/bridge.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/gtk_navigation.h"
#include "shell/page_endings.h"
#include "shell/window_control.h"

namespace qb::shell::gtk {

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const {
    if (script != nullptr) webkit_user_script_unref(script);
  }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

// The window "main" with its web view. Owns both; closing the window (once
// the page has had its moment as a hidden page, see `on_delete`) calls
// `on_closed`. A page whose process ends while the writer works is opened
// again (see `on_web_process_terminated`). Main thread only; neither copied
// nor moved.
class MainWindow final : public WindowControl {
 public:
  MainWindow(const config::WindowConfig& config, WebKitWebContext* context, Bridge& bridge,
             const std::string& page_script, std::function<void()> on_closed);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Points the web view at the configured page of the embedded files.
  void load();
  // Shows the window with its web view (built hidden, so that the page's load
  // can start first).
  void show();

  GtkWindow* window() const { return window_.get(); }
  WebKitWebView* web_view() const { return web_view_; }

  // Shows the window above the others and gives it the focus; false when it
  // is closing (hidden while the page writes its last changes).
  bool bring_forward();

  // Closes the window as its close button does: hidden at once, destroyed
  // once the page has handled every key and written what it holds (or has
  // stopped making progress). Does nothing when it is already closing.
  void close();

  std::string_view label() const override { return label_; }
  Status start_dragging() override;
  Status toggle_maximize() override;
  WindowState state() const override;

 private:
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError*, gpointer self);
  // The main frame was on its way to `uri`, which it may not show: the
  // desktop opens it when the writer asked for it.
  void leave_main_frame_to(const std::string& uri);
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  void finish_closing();
  // The close's rounds: ask the page, then go or ask again shortly. A round
  // asks the page to write only once it has handled the keys (`write`).
  void settle_round(bool write);
  void settle_answer(double seen, bool saved, bool writing, bool wrote);
  void next_round(bool write);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  // Runs `Step` once from the main loop, unless a run is already waiting; the
  // waiting source's id is kept in `Source` (and removed with the window).
  template <guint MainWindow::*Source, void (MainWindow::*Step)()>
  void run_from_main_loop();
  // Opens the page again after its process ended outside a close, marked so
  // that the writer is told; or, after too many endings, shows why not.
  void reopen_page();
  // Puts `kPageEndedMessage` in the window in place of the ended page.
  void show_page_ended();
  // (Re)arms the bound on a close during which the page makes no progress.
  void arm_stall_bound();
  // That bound: longer until the page has answered once, when keys were given.
  guint stall_bound_ms() const;
  void give_up_closing(const std::string& why);
  // Hands `uri` to the desktop's default handler through the opener plug-in.
  void open_outside(const std::string& uri);

  std::string label_;
  std::string url_;
  Bridge& bridge_;
  std::function<void()> on_closed_;
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<GtkWindow> window_;
  WebKitWebView* web_view_ = nullptr;  // owned by the window's widget tree
  SubframeOnlyNavigations subframe_only_;
  bool destroyed_ = false;
  bool closing_ = false;
  bool page_gone_ = false;  // the page's process ended (it crashed or was killed)
  PageEndings endings_;
  guint reopen_ = 0;
  // The mark of a page opened again, given to the web view until that page has loaded.
  UserScriptPtr reopened_mark_;
  // The web view, out of the window once it shows `kPageEndedMessage` instead.
  GObjectPtr<WebKitWebView> ended_view_;
  // Key presses handed to the web view; the close waits until the page has
  // seen as many (the engine queues keys while the page is busy).
  std::uint64_t keys_to_page_ = 0;
  GObjectPtr<GCancellable> settle_;  // the page's last writes, while closing
  guint stall_bound_ = 0;
  guint settle_pause_ = 0;
  guint gone_close_ = 0;
  double keys_seen_ = -1;
  bool answered_ = false;  // the page answered a round of the close
  std::int64_t keys_quiet_since_ = 0;
  int quiet_rounds_ = 0;
  std::int64_t last_write_since_ = 0;  // when every key was handled, 0 before
};

}  // namespace qb::shell::gtk
