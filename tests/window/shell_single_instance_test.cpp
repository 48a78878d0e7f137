// One running copy owns a data folder: a second start on the same folder
// brings the first window forward and ends, and the first lives on.

#include <glib-unix.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Starts the second copy in a child process on the data folder of the test
// folders under `root` (this test's own by default).
void start_second_copy(Child& child, const std::string& root = test_folders().root) {
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  gchar* argv[] = {self, const_cast<gchar*>("--gtest_also_run_disabled_tests"),
                   const_cast<gchar*>("--gtest_filter=DISABLED_SecondCopy.Start"), nullptr};
  gchar** env = g_environ_setenv(g_get_environ(), "QB_TEST_ROOT", root.c_str(), TRUE);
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

// Ends a child that runs the program as the running copy: asked first, then
// made to.
void end_child(Child& child) {
  if (!child.done) ::kill(child.pid, SIGTERM);
  if (!wait_for([&] { return child.done; }, std::chrono::seconds(30))) {
    ::kill(child.pid, SIGKILL);
    wait_for([&] { return child.done; }, std::chrono::seconds(30));
  }
  if (child.err_fd >= 0) ::close(std::exchange(child.err_fd, -1));
}

// Whether another process holds the lock of the data folder `folder`.
bool lock_held(const std::filesystem::path& folder) {
  const int fd = ::open((folder / "instance.lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// A data folder deeper than a Unix socket address can name: the running
// copy's socket is still "instance.sock" in it, nothing is made beside it,
// and a second start reaches the first and ends with status 0.
TEST(ShellSingleInstance, ALongDataFolderPathStillBringsTheFirstCopyForward) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(test_folders().root) / "long";
  std::string padded = root.string() + "/";
  while (padded.size() < 125) {
    padded += padded.size() % 40 == 0 && padded.size() < 124 && padded.back() != '/' ? '/' : 'd';
  }
  const fs::path long_root(padded);
  ASSERT_EQ((long_root / "data").string().size(), 130u);
  const fs::path folder = long_root / "data" / "app.quillborne.desktop";
  fs::create_directories(folder);

  Child first;
  start_second_copy(first, long_root.string());
  ASSERT_TRUE(wait_for([&] { return lock_held(folder) || first.done; }, std::chrono::seconds(90)));
  ASSERT_FALSE(first.done) << read_all(first.err_fd);

  Child second;
  start_second_copy(second, long_root.string());
  ASSERT_TRUE(wait_for([&] { return second.done; }, std::chrono::seconds(90)));
  const std::string said = read_all(second.err_fd);
  EXPECT_TRUE(g_spawn_check_wait_status(second.status, nullptr)) << said;
  EXPECT_NE(said.find("Quillborne is already running; its window was brought forward."), std::string::npos) << said;

  std::vector<std::string> sockets;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_socket()) sockets.push_back(entry.path().string());
  }
  EXPECT_EQ(sockets, std::vector<std::string>{(folder / "instance.sock").string()});
  end_child(first);
}

// A link planted at the lock file's name is not followed, and the start says
// so instead of blaming another copy that does not answer.
TEST(ShellSingleInstance, ALinkAtTheLockFileIsRefusedWithAMessageThatSaysSo) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(test_folders().root) / "planted";
  const fs::path folder = root / "data" / "app.quillborne.desktop";
  fs::create_directories(folder);
  const fs::path target = root / "elsewhere";
  fs::create_symlink(target, folder / "instance.lock");

  Child child;
  start_second_copy(child, root.string());
  ASSERT_TRUE(wait_for([&] { return child.done; }, std::chrono::seconds(90)));
  const std::string said = read_all(child.err_fd);
  EXPECT_FALSE(g_spawn_check_wait_status(child.status, nullptr)) << said;
  EXPECT_NE(said.find("instance.lock is a symbolic link; this copy does not start."), std::string::npos) << said;
  EXPECT_EQ(said.find("did not answer"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(target)) << "the link was followed";
}

// Connections to the running copy's socket that never send a request are
// closed in time, and beyond a few at once the oldest go first; a real
// request is still answered among them.
TEST(ShellSingleInstance, IdleConnectionsToTheSocketAreClosedAndARealRequestIsStillAnswered) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  const auto folder = std::filesystem::path(test_folders().data_home) / "app.quillborne.desktop";
  const std::string path = (folder / "instance.sock").string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Connected from another thread: the running copy takes each connection
  // from this thread's main loop, which the waits below run.
  auto connecting = std::async(std::launch::async, [&] {
    std::vector<int> fds;
    for (int i = 0; i < 40; ++i) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        break;
      }
      fds.push_back(fd);
    }
    return fds;
  });
  ASSERT_TRUE(wait_for([&] { return connecting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                       std::chrono::seconds(60)));
  const std::vector<int> idle = connecting.get();
  ASSERT_EQ(idle.size(), 40u);
  // The running copy answers from this thread's main loop; the request waits on another.
  auto asked =
      std::async(std::launch::async, [&] { return shell::gtk::ask_running_copy(folder, std::chrono::seconds(60)); });
  ASSERT_TRUE(wait_for([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                       std::chrono::seconds(60)));
  EXPECT_EQ(asked.get(), shell::gtk::InstanceClaim::Answer::raised);

  const auto closed = [](int fd) {
    pollfd one{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&one, 1, 0) > 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
  };
  EXPECT_TRUE(wait_for(
      [&] {
        for (int fd : idle) {
          if (!closed(fd)) return false;
        }
        return true;
      },
      std::chrono::seconds(60)));
  for (int fd : idle) ::close(fd);
}

}  // namespace
}  // namespace qb::testing
