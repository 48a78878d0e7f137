// Dictation in the desktop program. WebKitGTK has no speech recognition (and switching the engine's
// feature on crashes it at the first start), so the page must find no recogniser there and the
// dictation button must say so instead of starting anything.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "harness.h"

namespace qb::testing {
namespace {

TEST(ShellDictation, TheButtonSaysDictationIsUnavailable) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  const auto engine = app.js("return [typeof SpeechRecognition, typeof webkitSpeechRecognition].join();");
  ASSERT_TRUE(engine.ok()) << engine.error();
  EXPECT_EQ(engine.value(), "\"undefined,undefined\"");

  ASSERT_TRUE(wait_for([&] { return page_has(app, ".workspace-header .btn.primary"); }));
  ASSERT_TRUE(app.js("document.querySelector('.workspace-header .btn.primary').click(); return true;").ok());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".template-dialog .tpl"); }));
  ASSERT_TRUE(app.js("document.querySelector('.template-dialog .tpl').click(); return true;").ok());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".cm-content"); }));

  // Show the formatting toolbar (its toggle is the title bar's pressed-state button), then press
  // the dictation button: the one with a pressed state inside the toolbar.
  ASSERT_TRUE(app.js(R"(
    document.querySelector('.titlebar button[aria-pressed][aria-label] svg.lucide-type')
      .closest('button').click();
    return true;)")
                  .ok());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".toolbar button.icon[aria-pressed]"); }));
  const auto pressed = app.js(R"(
    const mic = document.querySelector('.toolbar svg.lucide-mic').closest('button');
    mic.click();
    await new Promise((resolve) => setTimeout(resolve, 0));
    return mic.getAttribute('aria-pressed');)");
  ASSERT_TRUE(pressed.ok()) << pressed.error();
  EXPECT_EQ(pressed.value(), "\"false\"");
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".toast[role=status]"); }));
  const auto said = app.js("return document.querySelector('.toast[role=status]').textContent;");
  ASSERT_TRUE(said.ok());
  EXPECT_NE(said.value(), "\"\"");
}

}  // namespace
}  // namespace qb::testing
