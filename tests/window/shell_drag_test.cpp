// The drag-region script in the real engine: which presses move or maximise
// the window. A recording "window" plug-in stands in for the real one, since
// moving a window needs a window manager.

#include <gtest/gtest.h>

#include "harness.h"
#include "shell/plugin.h"

namespace qb::testing {
namespace {

// One press: the id of the element in drag.html to press, the MouseEvent init fields to add, and
// the window commands the plug-in must then have recorded, in order.
struct DragCase {
  const char* label;
  const char* element;
  const char* init;
  std::vector<std::string> commands;
};

TEST(ShellDrag, PressesOnMarkedRegionsMoveOrMaximiseTheWindow) {
  // Shared, so the plug-in's copy of the lambda and the test read and write the same list.
  auto commands = std::make_shared<std::vector<std::string>>();
  TestApp app(generated::window_fixture_tables(), [commands](shell::Builder& builder) {
    // Answers every window command with success and null, so the page's drag script goes on as if
    // the window had obeyed.
    builder.plugin({"window", [commands](std::string_view command, const nlohmann::json&, shell::WindowControl&) {
                      commands->emplace_back(command);
                      return CommandReply{true, "null"};
                    }});
  });
  ASSERT_TRUE(app.load("/drag.html"));

  const std::vector<DragCase> cases = {
      {"press on the marked bar", "bar", "detail: 1", {"start_dragging"}},
      {"second press of a double click", "bar", "detail: 2", {"internal_toggle_maximize"}},
      {"press on a marked element with an empty mark", "spacer", "detail: 1", {"start_dragging"}},
      {"press on a button inside the bar", "button", "detail: 1", {}},
      {"mark switched off", "switched-off", "detail: 1", {}},
      {"secondary button", "bar", "detail: 1, button: 2", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Emptied for each case, so each case compares only the commands its own press sent.
    commands->clear();
    // The call after the press is a round trip through the shell, so commands the press sent ahead
    // of it are recorded before the comparison.
    auto done = app.js(std::string("document.getElementById('") + c.element +
                       "').dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, " + c.init +
                       " }));\n"
                       "await window.__QUILLBORNE__.core.invoke('plugin:app|name');\n"
                       "return true;");
    ASSERT_TRUE(done.ok()) << done.error();
    // An empty list here means the press must send no window command at all.
    EXPECT_EQ(*commands, c.commands);
  }
}

}  // namespace
}  // namespace qb::testing
