// A library stored in the first layout (one value under the owner's key), as
// an older program left it, opens in the desktop program: a new process on
// that data folder shows the open chapter, and the library has been moved
// into the parted layout by the page's worker before any write of the page
// (the page alone leaves the value in place until its first write).

#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "harness.h"

namespace qb::testing {
namespace {

constexpr const char* kMarker = "The tide keeps its own calendar.";

constexpr const char* kOpenDatabase = R"(
  const db = await new Promise((resolve, reject) => {
    const open = indexedDB.open('keyval-store');
    open.onupgradeneeded = () => open.result.createObjectStore('keyval');
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(String(open.error));
  });)";

// The first run stores the library in the first layout, with nothing of the
// parted layout beside it.
TEST(DISABLED_FirstLayoutRun, Store) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".workspace-header .btn.primary"); }));
  const auto stored = app.js(std::string(kOpenDatabase) + R"(
    const body = '# Harbour\n\n' + )" +
                             nlohmann::json(kMarker).dump() + R"(;
    const library = {
      books: [{ id: 'b1', title: 'Harbour', author: '', created: 1, activeId: 'c1',
                items: [{ id: 'c1', kind: 'chapter', title: 'Harbour', body, updated: 1,
                          versions: [{ t: 1, body: 'an older text' }] }] }],
      activeBookId: 'b1',
      settings: {},
      daily: { date: '2000-01-01', words: 0 },
      deletedBooks: [],
      owner: null,
      driveTrash: [],
    };
    await new Promise((resolve, reject) => {
      const tx = db.transaction('keyval', 'readwrite');
      const objects = tx.objectStore('keyval');
      objects.delete(IDBKeyRange.bound('quillborne:library:v2/guest', 'quillborne:library:v2/guest\uffff'));
      objects.put(library, 'quillborne:platform:v1:guest');
      tx.oncomplete = resolve;
      tx.onerror = () => reject(String(tx.error));
    });
    db.close();
    return 'stored';)");
  ASSERT_TRUE(stored.ok()) << stored.error();
  std::printf("FIRST-LAYOUT-RESULT %s\n", stored.value().c_str());
  std::fflush(stdout);
  close_window(app);
}

// The second run, a new process on the same data folder: the chapter shows,
// and what the database then holds.
TEST(DISABLED_FirstLayoutRun, Open) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(wait_for([&] { return editor_text(app).find(kMarker) != std::string::npos; })) << editor_text(app);
  const auto held = app.js(std::string(kOpenDatabase) + R"(
    const keys = await new Promise((resolve, reject) => {
      const request = db.transaction('keyval').objectStore('keyval').getAllKeys();
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(String(request.error));
    });
    db.close();
    return { first: keys.includes('quillborne:platform:v1:guest'),
             parted: keys.includes('quillborne:library:v2/guest') };)");
  ASSERT_TRUE(held.ok()) << held.error();
  std::printf("FIRST-LAYOUT-RESULT %s\n", held.value().c_str());
  std::fflush(stdout);
  close_window(app);
}

std::string run_first_layout(const std::string& run, const std::string& root) {
  return run_child_test("FirstLayoutRun." + run, {{"QB_TEST_ROOT", root}}, "FIRST-LAYOUT-RESULT ");
}

TEST(ShellFirstLayout, ALibraryInTheFirstLayoutOpensAndIsMovedByTheWorker) {
  const std::string root = test_folders().root + "/first-layout";
  ASSERT_EQ(run_first_layout("Store", root), "\"stored\"");
  EXPECT_EQ(run_first_layout("Open", root), R"({"first":false,"parted":true})");
}

}  // namespace
}  // namespace qb::testing
