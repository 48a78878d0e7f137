// The link-click script in the real engine: which clicks go to the desktop's
// default handler and which stay with the web view.

#include <gtest/gtest.h>

#include "harness.h"

namespace qb::testing {
namespace {

// One click to replay: the page it happens on, the element it is dispatched at, extra MouseEvent
// init members, and the single address the desktop should be handed.
struct LinkCase {
  const char* label;
  const char* page;
  const char* element;    // a JavaScript expression naming the clicked element
  const char* modifiers;  // MouseEvent init members
  const char* opened;     // the address the desktop receives, or "" for none
};

// Cases on the same page sit together, so the loop below loads each page only once per run of
// adjacent cases.
const LinkCase kCases[] = {
    {"target _blank, https", "/links.html", "byId('blank-https')", "", "https://example.org/page"},
    {"target _blank, mailto", "/links.html", "byId('blank-mailto')", "", "mailto:writer@example.org"},
    {"target _blank, tel", "/links.html", "byId('blank-tel')", "", "tel:+905551112233"},
    {"target _blank, data address", "/links.html", "byId('blank-data')", "", ""},
    {"no target, no modifier", "/links.html", "byId('plain-https')", "", ""},
    {"no target, Ctrl held", "/links.html", "byId('plain-https')", "ctrlKey: true", "https://example.org/plain"},
    {"no target, Shift held", "/links.html", "byId('plain-https')", "shiftKey: true", "https://example.org/plain"},
    {"Alt held", "/links.html", "byId('blank-https')", "altKey: true", ""},
    {"Meta held", "/links.html", "byId('blank-https')", "metaKey: true", ""},
    {"middle button", "/links.html", "byId('blank-https')", "button: 1", ""},
    {"already prevented by the page", "/links.html", "byId('prevented-span')", "", ""},
    {"empty href", "/links.html", "byId('empty-href')", "", ""},
    {"element inside the anchor", "/links.html", "byId('nested-span')", "", "https://example.org/nested"},
    {"inside a shadow tree under the anchor", "/links.html", "byId('shadow-host').shadowRoot.getElementById('deep')",
     "", "https://example.org/shadow"},
    {"base target _blank, no own target", "/links-base.html", "byId('inherits')", "", "https://example.org/inherits"},
    {"base target _blank, own empty target", "/links-base.html", "byId('own-empty')", "", ""},
};

TEST(ShellLinks, ClicksGoToTheDesktopOnlyWhenTheyWouldOpenANewWindow) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  // Starts empty, so the first case always loads its page.
  std::string page;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    if (page != c.page) {
      ASSERT_TRUE(app.load(c.page));
      // Clicking before the fixture page sets clickReady could reach a page whose listeners are
      // not in place yet.
      ASSERT_TRUE(wait_for([&] { return app.js("return window.clickReady === true;").value() == "true"; }));
      page = c.page;
    }
    // Emptied per case, so the check below sees only the opener calls made by this one click.
    app.clear_opened();
    // For "no target, Ctrl held" the init reads { bubbles: true, cancelable: true, composed: true,
    // ctrlKey: true }; with no modifiers the trailing comma is still valid JavaScript, and
    // composed lets a click from the shadow tree reach listeners outside it.
    const std::string script = std::string("const byId = (id) => document.getElementById(id);\n") +
                               "window.lastClick = null;\n" + c.element +
                               ".dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, "
                               "composed: true, " +
                               c.modifiers +
                               " }));\n"
                               // A round trip behind the click: any opener call it made has arrived by then.
                               "await window.__QUILLBORNE__.core.invoke('plugin:app|name');\n"
                               "return window.lastClick !== null;";
    auto reached = app.js(script);
    ASSERT_TRUE(reached.ok()) << reached.error();
    // lastClick was reset to null just before, so "true" shows the page's own listener saw this
    // click.
    EXPECT_EQ(reached.value(), "true");
    if (*c.opened == '\0') {
      // Streamed only on failure, so front() runs only when an address was received.
      EXPECT_TRUE(app.opened().empty()) << app.opened().front();
    } else {
      // Exactly one opener call, carrying this address; a second call fails the case too.
      EXPECT_EQ(app.opened(), std::vector<std::string>{c.opened});
    }
  }
}

}  // namespace
}  // namespace qb::testing
