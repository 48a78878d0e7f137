// One running copy owns a data folder: a second start on the same folder
// brings the first window forward and ends, and the first lives on.

#include <glib-unix.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "harness.h"
#include "lib/run.h"

namespace qb::testing {
namespace {

// The second start: the program itself, in a process of its own, on the data
// folder of the test that starts it.
TEST(DISABLED_SecondCopy, Start) {
  test_folders();
  qb::run();
}

struct Child {
  bool done = false;
  int status = -1;
};

TEST(ShellSingleInstance, ASecondStartOnTheSameDataFolderBringsTheFirstForwardAndEnds) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_EQ(app.host().times_brought_forward(), 0);

  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  gchar* argv[] = {self, const_cast<gchar*>("--gtest_also_run_disabled_tests"),
                   const_cast<gchar*>("--gtest_filter=DISABLED_SecondCopy.Start"), nullptr};
  gchar** env = g_environ_setenv(g_get_environ(), "QB_TEST_ROOT", test_folders().root.c_str(), TRUE);
  GPid pid = 0;
  gint err_fd = -1;
  GError* error = nullptr;
  const bool spawned = g_spawn_async_with_pipes(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                                                nullptr, nullptr, &err_fd, &error);
  g_free(self);
  g_strfreev(env);
  ASSERT_TRUE(spawned) << (error != nullptr ? error->message : "");
  Child child;
  g_child_watch_add(
      pid,
      [](GPid ended, gint status, gpointer data) {
        auto* c = static_cast<Child*>(data);
        c->status = status;
        c->done = true;
        g_spawn_close_pid(ended);
      },
      &child);
  // The first copy answers from its own main loop, which this wait runs.
  ASSERT_TRUE(wait_for([&] { return child.done; }, std::chrono::seconds(90)));
  std::string said;
  char chunk[512];
  for (ssize_t got; (got = ::read(err_fd, chunk, sizeof chunk)) > 0;) said.append(chunk, static_cast<std::size_t>(got));
  ::close(err_fd);

  EXPECT_TRUE(g_spawn_check_wait_status(child.status, nullptr)) << said;
  EXPECT_NE(said.find("Quillborne is already running; its window was brought forward."), std::string::npos) << said;
  EXPECT_EQ(app.host().times_brought_forward(), 1);
  // The first copy lives on and its page still answers.
  auto alive = app.js("return await window.__QUILLBORNE__.core.invoke('plugin:app|name');");
  ASSERT_TRUE(alive.ok()) << alive.error();
  EXPECT_EQ(alive.value(), "\"Quillborne\"");
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(app.window())));
}

}  // namespace
}  // namespace qb::testing
