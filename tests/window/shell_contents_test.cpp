// The contents sidebar in the desktop program: the real embedded front end
// boots, a new book gets a second chapter through the sidebar's add menu, and
// picking the first chapter again in the sidebar puts it back in the editor.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "harness.h"

namespace qb::testing {
namespace {

// Runs `body` in the page and returns its result as a string ("" on failure).
std::string page_text(TestApp& app, const std::string& body) {
  const auto text = app.js(body);
  if (!text.ok()) return {};
  const auto value = nlohmann::json::parse(text.value(), nullptr, /*allow_exceptions=*/false);
  return value.is_string() ? value.get<std::string>() : std::string();
}

int count(TestApp& app, const std::string& selector) {
  const auto found = app.js("return document.querySelectorAll(" + nlohmann::json(selector).dump() + ").length;");
  return found.ok() ? std::stoi(found.value()) : -1;
}

TEST(ShellContents, PickingAChapterInTheSidebarOpensItInTheEditor) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(start_new_book(app));
  const std::string first = editor_text(app);
  ASSERT_FALSE(first.empty());

  // The title bar's sidebar button (the one whose title names its shortcut).
  ASSERT_TRUE(page_click(app, ".titlebar button[title$='(⌘\\\\)']"));
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".sb-wrap .sidebar .tree .row[data-id]"); }));

  const auto active_row = [&] {
    return page_text(app, "return document.querySelector('.tree > .row.active')?.dataset.id ?? '';");
  };
  const std::string opened = active_row();
  ASSERT_FALSE(opened.empty());

  // One more chapter through the add menu; it opens at once.
  const int rows = count(app, ".tree > .row[data-id]");
  ASSERT_TRUE(page_click(app, ".sb-title button[aria-haspopup=menu]"));
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".addmenu"); }));
  ASSERT_TRUE(page_click(app, ".addmenu button:nth-child(2)"));
  ASSERT_TRUE(wait_for([&] { return count(app, ".tree > .row[data-id]") == rows + 1; }));
  ASSERT_TRUE(wait_for([&] { return editor_text(app) != first; })) << editor_text(app);

  // Picking the chapter that was open before in the sidebar shows it in the editor again.
  ASSERT_NE(active_row(), opened);
  ASSERT_TRUE(page_click(app, ".tree > .row[data-id='" + opened + "']"));
  ASSERT_TRUE(wait_for([&] { return editor_text(app) == first; })) << editor_text(app);
  // The tree is drawn in a render after the chapter's, so its marked row may follow a moment later.
  EXPECT_TRUE(wait_for([&] { return active_row() == opened; })) << active_row();
}

}  // namespace
}  // namespace qb::testing
