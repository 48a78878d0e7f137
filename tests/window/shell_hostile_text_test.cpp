// Hostile chapter text in the desktop program's engine, whose stack limit is
// not the browser's: a pasted line nesting thousands of levels deep is kept,
// the rest of the chapter is still drawn as Markdown, and after a reload the
// book opens again in the editor instead of a blank page.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

#include "harness.h"

namespace qb::testing {
namespace {

bool page_true(TestApp& app, const std::string& body) {
  const auto result = app.js(body);
  return result.ok() && result.value() == "true";
}

// The word "bold" drawn bold somewhere in the editor, with the top of the chapter on screen.
bool bold_drawn(TestApp& app) {
  return page_true(app, R"(
    const scroller = document.querySelector('.cm-scroller');
    if (scroller) scroller.scrollTop = 0;
    return [...document.querySelectorAll('.cm-line *')].some(
      (node) => node.textContent === 'bold' && getComputedStyle(node).fontWeight === '700');)");
}

struct HostileLine {
  const char* name;
  // A JavaScript expression that builds the line in the page.
  const char* expression;
};

void PrintTo(const HostileLine& line, std::ostream* out) { *out << line.name; }

class ShellHostileText : public ::testing::TestWithParam<HostileLine> {};

TEST_P(ShellHostileText, APastedLineIsKeptAndTheBookOpensAgain) {
  const std::string line = GetParam().expression;
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  // The data folder is shared by the cases: an earlier one leaves its book open.
  ASSERT_TRUE(
      wait_for([&] { return page_has(app, ".workspace-header .btn.primary") || page_has(app, ".cm-content"); }));
  if (!page_has(app, ".workspace-header")) {
    ASSERT_TRUE(page_true(app, R"(
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'L', ctrlKey: true, shiftKey: true }));
      return true;)"));
    ASSERT_TRUE(wait_for([&] { return page_has(app, ".workspace-header .btn.primary"); }));
  }
  ASSERT_TRUE(page_true(app, "document.querySelector('.workspace-header .btn.primary').click(); return true;"));
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".template-dialog .tpl"); }));
  ASSERT_TRUE(page_true(app, "document.querySelector('.template-dialog .tpl').click(); return true;"));
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".cm-content"); }));

  // The clipboard's way in, at the end of the chapter.
  const auto pasted = app.js(R"(
    const content = document.querySelector('.cm-content');
    content.focus();
    const selection = getSelection();
    selection.selectAllChildren(content);
    selection.collapseToEnd();
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const data = new DataTransfer();
    data.setData('text/plain', '\n\n**bold** before\n\n' + ()" +
                             line + R"() + '\n\nend');
    content.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    return true;)");
  ASSERT_TRUE(pasted.ok()) << pasted.error();
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".status[data-state=saved]") && bold_drawn(app); }));
  EXPECT_FALSE(page_has(app, ".editor-fallback, .screen-error"));

  // A restart of the page opens the same chapter in the editor, with the line in it.
  app.expect_new_load();
  ASSERT_TRUE(page_true(app, "location.reload(); return true;"));
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".cm-content") && bold_drawn(app); }));
  EXPECT_TRUE(
      page_true(app, "const line = " + line +
                         "; return document.querySelector('.cm-content').textContent.includes(line.slice(-1000));"));
  EXPECT_FALSE(page_has(app, ".editor-fallback, .screen-error"));
}

INSTANTIATE_TEST_SUITE_P(NestedThousandsDeep, ShellHostileText,
                         ::testing::Values(HostileLine{"Stars", "'*'.repeat(10000) + 'a' + '*'.repeat(10000)"},
                                           HostileLine{"StarsTenTimesLonger",
                                                       "'*'.repeat(100000) + 'a' + '*'.repeat(100000)"},
                                           HostileLine{"Underscores", "'_'.repeat(10000) + 'a' + '_'.repeat(10000)"},
                                           HostileLine{"ListMarks", "'- '.repeat(2500) + 'x'"},
                                           HostileLine{"QuoteMarks", "'> '.repeat(5000) + 'x'"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qb::testing
