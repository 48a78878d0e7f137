#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.h"
#include "shell/builder.h"
#include "shell/embedded_tables.h"
#include "shell/gtk/gtk_host.h"

namespace qb::generated {
const shell::EmbeddedTables& window_fixture_tables();
}

namespace qb::testing {

using namespace std::chrono_literals;

// How long a window test waits for the page or the engine by default. A condition that holds ends
// the wait at once; the bound is generous because a web engine beside a busy build can take tens
// of seconds to start and load, and a wait that gives up early fails a test that was only slow.
inline constexpr std::chrono::milliseconds kWaitBound = 60s;

// Runs the GTK main loop until `condition` holds or `timeout` passes.
// Returns whether the condition held. Never sleeps.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kWaitBound);

// The per-process folders of a window-test run (XDG data, cache, config and
// HOME), made before GTK starts. The harness alone sets them, in its own
// environment; the program reads them only through GLib's XDG lookup.
struct TestFolders {
  std::string root;
  std::string data_home;
  std::string home;
};
const TestFolders& test_folders();

// Runs the disabled test `test` ("Suite.Name", without the DISABLED_ prefix of
// its suite) of this test program in a process of its own, with `env` added to
// this process's environment, so that a run can end the way the program ends
// and a later run can find what it left. Expects the process to succeed and
// returns the rest of the line it printed after `marker` (its whole output,
// or the reason it could not start, when it printed none). With `own_group`,
// the run leads a process group of its own, whose id is stored there.
std::string run_child_test(const std::string& test, const std::vector<std::pair<std::string, std::string>>& env,
                           const std::string& marker, pid_t* own_group = nullptr);

// The live processes of the process group `group`, each as its pid, a space
// and its name (as the kernel gives it, at most 15 characters).
std::vector<std::string> processes_in_group(pid_t group);

// A live process as /proc gives it: its id, name (at most 15 characters), parent and group.
struct LiveProcess {
  pid_t pid = 0;
  std::string name;
  pid_t parent = 0;
  pid_t group = 0;
};

// Every live process (zombies, which have ended, left out).
std::vector<LiveProcess> live_processes();

// The web engine's page process that this process started, or 0.
pid_t own_web_process();

// The real shell, started in this process: the builder (with whatever the
// test registers), the configuration context built from `tables`, the
// application, and its ready step. The URL opener records the addresses it is
// given instead of handing them to the desktop.
class TestApp {
 public:
  explicit TestApp(const shell::EmbeddedTables& tables, const std::function<void(shell::Builder&)>& customise = {});
  ~TestApp();
  TestApp(const TestApp&) = delete;
  TestApp& operator=(const TestApp&) = delete;

  shell::gtk::GtkHost& host() { return *host_; }
  const std::vector<std::string>& opened() const { return *opened_; }
  void clear_opened() { opened_->clear(); }
  WebKitWebView* view() { return host_->main_window()->web_view(); }
  GtkWindow* window() { return host_->main_window()->window(); }

  // Loads a page of the page origin and waits until it has finished loading.
  bool load(const std::string& path);
  bool wait_loaded(std::chrono::milliseconds timeout = kWaitBound);
  // Forgets the last finished load, before starting another one.
  void expect_new_load() { loaded_ = false; }

  // Lifts the shell's rule that the main frame never leaves the page origin,
  // for tests that look at what a page of another origin would see or do.
  void allow_foreign_pages();

  // Types `text` into the web view as the keyboard would: a key press and a
  // key release per character, through GTK's event path, so the engine sees
  // real key events (keydown, beforeinput, input) in its focused element.
  void type(std::string_view text);
  // Presses the key `keyval` (GDK_KEY_Left, GDK_KEY_Home, ...) with `modifiers` (Shift, Control)
  // held, each modifier pressed before the key and released after it, as a keyboard sends them.
  void press(guint keyval, GdkModifierType modifiers = static_cast<GdkModifierType>(0));
  // Clicks the first button at (`x`, `y`) of the web view, in the page's CSS pixels (the window
  // tests draw at a scale of one), through GTK's event path.
  void click(double x, double y);

  // Runs the body of an async JavaScript function in the page's top frame
  // and returns its result as JSON text, or the rejection's text.
  Result<std::string> js(const std::string& body, std::chrono::milliseconds timeout = kWaitBound);

 private:
  std::shared_ptr<std::vector<std::string>> opened_ = std::make_shared<std::vector<std::string>>();
  std::unique_ptr<shell::gtk::GtkHost> host_;
  gulong load_handler_ = 0;
  bool loaded_ = false;
};

// Whether an element of the page matches `selector` (false when the page does not answer).
bool page_has(TestApp& app, const std::string& selector);

// The editor's text as the page shows it ("" when there is no editor or the page does not answer).
std::string editor_text(TestApp& app);

// Clicks the first element of the page that matches `selector`; false when there is none.
bool page_click(TestApp& app, const std::string& selector);

// Makes a new book from the library page's first template and waits until its chapter is in the
// editor; false when a step did not come.
bool start_new_book(TestApp& app);

// Puts the caret at the very end of the open chapter, as Ctrl+End would, in the focused editor;
// false when there is no editor to put it in.
bool caret_at_chapter_end(TestApp& app);

// Closes the window as a writer would and waits until the shell has closed it, then lets the
// host go, so that a later run can find what this one left.
void close_window(TestApp& app);

}  // namespace qb::testing
