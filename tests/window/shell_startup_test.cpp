// The program's own start: every way the process ends, run in a child process
// (a gtest death test) so the real start-up path runs unchanged.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "harness.h"
#include "lib/run.h"

namespace qb::testing {
namespace {

class ShellStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child processes use this run's folders, which this process removes.
    setenv("QB_TEST_ROOT", test_folders().root.c_str(), 1);
  }
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(ShellStartup, WithoutADisplayTheProcessEndsWithTheBuildError) {
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_DEATH(qb::run(), "error while running Quillborne: cannot open the display\n");
}

TEST_F(ShellStartup, AnUnresolvableDataFolderEndsTheProcessAfterTheWindowExists) {
  // A relative XDG data home is ignored; with a relative home folder too, no
  // per-user folder can be named.
  ScopedEnv data_home("XDG_DATA_HOME", "relative/data");
  ScopedEnv home("HOME", "relative/home");
  EXPECT_DEATH(qb::run(), "Failed to setup app: error encountered during setup hook: unknown path\n");
}

// Runs the program and closes its window once the page has loaded: with the
// window's close button (`by_button`), or by destroying the window outright.
[[noreturn]] void run_and_close_when_loaded(bool by_button) {
  static bool button = false;
  button = by_button;
  g_timeout_add(
      50,
      [](gpointer) -> gboolean {
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item != nullptr; item = item->next) {
          GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
          if (child != nullptr && WEBKIT_IS_WEB_VIEW(child) && !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(child)) &&
              webkit_web_view_get_uri(WEBKIT_WEB_VIEW(child)) != nullptr) {
            if (button) {
              gtk_window_close(GTK_WINDOW(item->data));
            } else {
              gtk_widget_destroy(GTK_WIDGET(item->data));
            }
            g_list_free(windows);
            return G_SOURCE_REMOVE;
          }
        }
        g_list_free(windows);
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  qb::run();
}

// The XDG base-directory rules say a relative XDG_DATA_HOME is ignored: the
// program starts as if it were unset and keeps its data under the home
// folder's ".local/share".
TEST_F(ShellStartup, ARelativeDataHomeIsIgnoredAndTheHomeFolderIsUsed) {
  const std::string home = test_folders().root + "/relative-data-home";
  std::filesystem::create_directories(home);
  ScopedEnv data_home("XDG_DATA_HOME", "relative/data");
  ScopedEnv home_env("HOME", home.c_str());
  EXPECT_EXIT(run_and_close_when_loaded(false), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/share/app.quillborne.desktop"));
  EXPECT_FALSE(std::filesystem::exists("relative/data"));
}

TEST_F(ShellStartup, ClosingTheWindowEndsTheProcessWithStatusZero) {
  EXPECT_EXIT(run_and_close_when_loaded(false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run_and_close_when_loaded(true), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qb::testing
