// The program's own start: every way the process ends, run in a child process
// (a gtest death test) so the real start-up path runs unchanged.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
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

// Runs the program and, once the page has loaded, closes its window with the
// window's close button (`ending` 0), destroys the window outright (-1), or
// sends the process the signal `ending`, as a logout, `kill` or a terminal would.
// Beside a signal number, the ways `run_and_end_when_loaded` ends the program.
constexpr int kDestroyWindow = -1;
constexpr int kCloseWindow = 0;
constexpr int kCloseWindowThenKillThePage = -2;

[[noreturn]] void run_and_end_when_loaded(int ending) {
  static int how = 0;
  how = ending;
  g_timeout_add(
      50,
      [](gpointer) -> gboolean {
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item != nullptr; item = item->next) {
          GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
          if (child != nullptr && WEBKIT_IS_WEB_VIEW(child) && !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(child)) &&
              webkit_web_view_get_uri(WEBKIT_WEB_VIEW(child)) != nullptr) {
            if (how == kCloseWindow) {
              gtk_window_close(GTK_WINDOW(item->data));
            } else if (how == kCloseWindowThenKillThePage) {
              // The page's process ends while the close waits on the page (it crashed, or
              // was killed): the close goes on without it.
              const pid_t page = own_web_process();
              gtk_window_close(GTK_WINDOW(item->data));
              if (page > 0) ::kill(page, SIGKILL);
            } else if (how == kDestroyWindow) {
              gtk_widget_destroy(GTK_WIDGET(item->data));
            } else {
              // The close hides the window first, while the page writes.
              g_signal_connect(item->data, "hide",
                               G_CALLBACK(+[](GtkWidget*) { g_printerr("the window was hidden to close\n"); }),
                               nullptr);
              ::kill(::getpid(), how);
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
  EXPECT_EXIT(run_and_end_when_loaded(kDestroyWindow), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/share/app.quillborne.desktop"));
  EXPECT_FALSE(std::filesystem::exists("relative/data"));
}

TEST_F(ShellStartup, ClosingTheWindowEndsTheProcessWithStatusZero) {
  EXPECT_EXIT(run_and_end_when_loaded(kDestroyWindow), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run_and_end_when_loaded(kCloseWindow), ::testing::ExitedWithCode(0), "");
}

// The window went from inside the engine's own report that the page's process
// had ended, and the engine then crashed the program in one close of three.
TEST_F(ShellStartup, APageProcessThatEndsDuringTheCloseStillEndsTheProcessWithStatusZero) {
  for (int run = 0; run < 4; ++run) {
    EXPECT_EXIT(run_and_end_when_loaded(kCloseWindowThenKillThePage), ::testing::ExitedWithCode(0), "")
        << "run " << run;
  }
}

// A signal to end closes the window the way its close button does (the page
// writes first, as the writing test shows), and the process then ends by that
// signal, as whoever sent it expects: a shell stops its script on Ctrl+C, and
// a session or service manager counts an end by SIGTERM as clean.
class ShellStartupSignal : public ShellStartup, public ::testing::WithParamInterface<int> {};

TEST_P(ShellStartupSignal, ASignalToEndClosesTheWindowAndEndsTheProcessByThatSignal) {
  EXPECT_EXIT(run_and_end_when_loaded(GetParam()), ::testing::KilledBySignal(GetParam()),
              "the window was hidden to close\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, ShellStartupSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace qb::testing
