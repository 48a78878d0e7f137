// What the page stores under the page origin survives a restart: one run
// writes localStorage and IndexedDB and closes its window, the next run (a new
// process with the same data folder) reads them back.

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness.h"

namespace qb::testing {
namespace {

constexpr const char* kWrite = R"(
  localStorage.setItem('qb-sidebar', 'kept');
  const db = await new Promise((resolve, reject) => {
    const open = indexedDB.open('keyval-store');
    open.onupgradeneeded = () => open.result.createObjectStore('keyval');
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(String(open.error));
  });
  await new Promise((resolve, reject) => {
    const tx = db.transaction('keyval', 'readwrite');
    tx.objectStore('keyval').put({ books: ['Çatı'] }, 'quillborne:platform:v1:guest');
    tx.oncomplete = resolve;
    tx.onerror = () => reject(String(tx.error));
  });
  db.close();
  return 'written';)";

constexpr const char* kRead = R"(
  const db = await new Promise((resolve, reject) => {
    const open = indexedDB.open('keyval-store');
    open.onupgradeneeded = () => open.result.createObjectStore('keyval');
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(String(open.error));
  });
  const value = await new Promise((resolve, reject) => {
    const request = db.transaction('keyval').objectStore('keyval').get('quillborne:platform:v1:guest');
    request.onsuccess = () => resolve(request.result ?? null);
    request.onerror = () => reject(String(request.error));
  });
  return { local: localStorage.getItem('qb-sidebar'), indexed: value };)";

// One run of the shell, started by the test below in a process of its own.
TEST(DISABLED_StorageRun, WriteOrRead) {
  const char* phase = std::getenv("QB_STORAGE_PHASE");
  ASSERT_NE(phase, nullptr);
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  auto result = app.js(std::string(phase) == "write" ? kWrite : kRead);
  ASSERT_TRUE(result.ok()) << result.error();
  std::printf("STORAGE-RESULT %s\n", result.value().c_str());
  std::fflush(stdout);
  // Closing the window ends the run the way a user ends the program.
  gtk_widget_destroy(GTK_WIDGET(app.window()));
  ASSERT_TRUE(wait_for([&] { return app.host().window_closed(); }));
  app.host().release();
}

std::string run_phase(const std::string& phase) {
  const std::string root = test_folders().root + "/storage-run";
  return run_child_test("StorageRun.WriteOrRead", {{"QB_STORAGE_PHASE", phase}, {"QB_TEST_ROOT", root}},
                        "STORAGE-RESULT ");
}

TEST(ShellStorage, LocalStorageAndIndexedDbSurviveARestart) {
  EXPECT_EQ(run_phase("write"), "\"written\"");
  EXPECT_EQ(run_phase("read"), R"({"local":"kept","indexed":{"books":["Çatı"]}})");
}

}  // namespace
}  // namespace qb::testing
