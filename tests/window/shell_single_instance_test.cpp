// One running copy owns a data folder: a second start on the same folder
// brings the first window forward and ends, and the first lives on.

#include <glib-unix.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "harness.h"
#include "lib/run.h"
#include "shell/gtk/gtk_single_instance.h"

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
  GPid pid = 0;
  int err_fd = -1;
};

// Starts the second copy in a child process on this test's data folder.
void start_second_copy(Child& child) {
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  gchar* argv[] = {self, const_cast<gchar*>("--gtest_also_run_disabled_tests"),
                   const_cast<gchar*>("--gtest_filter=DISABLED_SecondCopy.Start"), nullptr};
  gchar** env = g_environ_setenv(g_get_environ(), "QB_TEST_ROOT", test_folders().root.c_str(), TRUE);
  GError* error = nullptr;
  const bool spawned = g_spawn_async_with_pipes(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                                &child.pid, nullptr, nullptr, &child.err_fd, &error);
  g_free(self);
  g_strfreev(env);
  ASSERT_TRUE(spawned) << (error != nullptr ? error->message : "");
  g_child_watch_add(
      child.pid,
      [](GPid ended, gint status, gpointer data) {
        auto* c = static_cast<Child*>(data);
        c->status = status;
        c->done = true;
        g_spawn_close_pid(ended);
      },
      &child);
}

std::string read_all(int fd) {
  std::string said;
  char chunk[512];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) said.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return said;
}

TEST(ShellSingleInstance, ASecondStartOnTheSameDataFolderBringsTheFirstForwardAndEnds) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_EQ(app.host().times_brought_forward(), 0);

  Child child;
  start_second_copy(child);
  // The first copy answers from its own main loop, which this wait runs.
  ASSERT_TRUE(wait_for([&] { return child.done; }, std::chrono::seconds(90)));
  const std::string said = read_all(child.err_fd);

  EXPECT_TRUE(g_spawn_check_wait_status(child.status, nullptr)) << said;
  EXPECT_NE(said.find("Quillborne is already running; its window was brought forward."), std::string::npos) << said;
  EXPECT_EQ(app.host().times_brought_forward(), 1);
  // The first copy lives on and its page still answers.
  auto alive = app.js("return await window.__QUILLBORNE__.core.invoke('plugin:app|name');");
  ASSERT_TRUE(alive.ok()) << alive.error();
  EXPECT_EQ(alive.value(), "\"Quillborne\"");
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(app.window())));
}

// A start while the first copy is closing (hidden, writing the page's last
// changes) waits for it to let go of the folder and then starts as its owner.
TEST(ShellSingleInstance, ASecondStartWhileTheFirstIsClosingWaitsAndTakesOver) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  gtk_window_close(app.window());
  ASSERT_TRUE(wait_for([&] { return app.host().window_closed(); }));

  Child child;
  start_second_copy(child);
  // The second start asks, hears that this copy is closing, and waits.
  ASSERT_TRUE(wait_for([&] { return app.host().times_brought_forward() == 1; }, std::chrono::seconds(60)));
  EXPECT_FALSE(child.done);
  app.host().release();  // this copy ends: the folder is free

  // The second copy now owns the folder and answers later starts itself.
  const auto folder = std::filesystem::path(test_folders().data_home) / "app.quillborne.desktop";
  std::optional<shell::gtk::InstanceClaim::Answer> answer;
  ASSERT_TRUE(wait_for(
      [&] {
        answer = shell::gtk::ask_running_copy(folder, std::chrono::milliseconds(200));
        return answer.has_value() || child.done;
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(answer, shell::gtk::InstanceClaim::Answer::raised);
  if (!child.done) ::kill(child.pid, SIGTERM);
  ASSERT_TRUE(wait_for([&] { return child.done; }, std::chrono::seconds(30)));
  ::close(child.err_fd);
}

}  // namespace
}  // namespace qb::testing
