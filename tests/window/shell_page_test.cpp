// The shell as the page sees it: the served files under the policy, the
// global interface object and the bridge's answers and refusals.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "harness.h"

namespace qb::testing {
namespace {

using nlohmann::json;

// Runs a script body in the page and parses the text it returns as JSON; a failed run is recorded
// as a test failure and yields a null json instead of parsing the error text, so the comparison
// that follows fails on its own.
json eval_json(TestApp& app, const std::string& body) {
  auto result = app.js(body);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
  return result.ok() ? json::parse(result.value()) : json();
}

// A call through the global object, settled into {value} or {error, type}.
std::string settle(const std::string& call) {
  // The call is awaited inside the try, so a rejected promise and a synchronous throw both land in
  // the catch; keeping typeof e lets the cases below check that refusals reject with a plain
  // string, not an Error object. Like the other script bodies here, the text uses return and await
  // directly.
  return "try { return { value: await " + call + " }; } catch (e) { return { error: String(e), type: typeof e }; }";
}

// Uses the real front end's tables rather than the fixture, then checks the page origin, the
// injected invoke function and the headers served with index.html.
TEST(ShellPage, TheFrontEndsModuleScriptsRunUnderThePolicy) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  // Whatever the front end renders, its module entry has to run to put it in #root.
  ASSERT_TRUE(wait_for([&] {
    // The harness hands results back as text, so an empty root is the string "0", and a failed run
    // also counts as not ready yet.
    auto count = app.js("return document.getElementById('root')?.childElementCount ?? 0;");
    return count.ok() && count.value() != "0";
  }));
  const json page = eval_json(app, R"(
    const reply = await fetch('/index.html');
    return {
      origin: location.origin,
      desktop: typeof window.__QUILLBORNE__?.core?.invoke,
      policy: reply.headers.get('Content-Security-Policy'),
      type: reply.headers.get('Content-Type'),
    };)");
  EXPECT_EQ(page["origin"], "quillborne://localhost");
  EXPECT_EQ(page["desktop"], "function");
  EXPECT_EQ(page["type"], "text/html");
  const std::string policy = page["policy"].get<std::string>();
  // The policy must allow scripts from the page's own origin plus at least one hash source; only
  // the start of the hash source is matched, so any digest passes.
  EXPECT_NE(policy.find("script-src 'self' 'sha256-"), std::string::npos) << policy;
}

TEST(ShellPage, AnInlineScriptIsRefusedWhileModuleAndPageScriptsRun) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  // Waits for the fixture's module script to set its flag, so the state read next is taken after
  // the scripts have had their turn.
  ASSERT_TRUE(wait_for([&] { return app.js("return window.moduleRan === true;").value() == "true"; }));
  const json state = eval_json(app, "return { inline: window.inlineRan ?? null, violations: window.violations };");
  EXPECT_TRUE(state["inline"].is_null());
  // Array equality means the one refused inline script must be the only violation; a second report
  // of any kind fails the test.
  EXPECT_EQ(state["violations"], json::array({"script-src-elem"}));
}

// One row of the bridge table: the call as written, and the object settle should produce for it.
struct BridgeCase {
  const char* call;
  json expected;  // {value: ...} or {error: ..., type: "string"}
};

class ShellBridge : public ::testing::Test {
 protected:
  static void register_test_commands(shell::Builder& builder) {
    // Returning true claims the command; returning false leaves it unhandled, which the first case
    // below shows reaching the page as "Command x not found".
    builder.invoke_handler([](std::string_view name, std::string_view args, CommandResponder respond) {
      if (name == "echo_later") {
        // Answers from another thread, as the program's command tasks do.
        std::thread([respond, body = std::string(args)] { respond({true, body}); }).detach();
        return true;
      }
      if (name == "refuse") {
        // A refusal is answered before returning, and the page receives exactly this text as the
        // rejection.
        respond({false, "needs sign-in"});
        return true;
      }
      return false;
    });
  }
};

TEST_F(ShellBridge, AnswersAndRefusesPageCalls) {
  TestApp app(generated::window_fixture_tables(), &register_test_commands);
  ASSERT_TRUE(app.wait_loaded());
  const std::string invoke = "window.__QUILLBORNE__.core.invoke";
  // Covers unknown names (a trailing space is not trimmed), an echo round trip with a non-ASCII
  // character, ACL refusals, URL checks in the opener and fixed answers from the app and window
  // commands.
  const std::vector<BridgeCase> cases = {
      {"invoke('x')", {{"error", "Command x not found"}, {"type", "string"}}},
      {"invoke('google_token ')", {{"error", "Command google_token  not found"}, {"type", "string"}}},
      {"invoke('echo_later', { n: 1, s: 'ğ' })", {{"value", {{"n", 1}, {"s", "ğ"}}}}},
      {"invoke('refuse')", {{"error", "needs sign-in"}, {"type", "string"}}},
      {"invoke('plugin:window|set_title', { title: 'x' })",
       {{"error", "Command plugin:window|set_title not allowed by ACL"}, {"type", "string"}}},
      {"invoke('plugin:window|close')",
       {{"error", "Command plugin:window|close not allowed by ACL"}, {"type", "string"}}},
      {"window.__QUILLBORNE__.opener.openPath('/etc')",
       {{"error", "Command plugin:opener|open_path not allowed by ACL"}, {"type", "string"}}},
      {"invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' })",
       {{"error", "not allowed to open url file:///etc/passwd"}, {"type", "string"}}},
      {"invoke('plugin:opener|open_url', { url: 'https://example.org/a b' })",
       {{"error", "not allowed to open url https://example.org/a b"}, {"type", "string"}}},
      {"window.__QUILLBORNE__.opener.openUrl('mailto:writer@example.org')", {{"value", nullptr}}},
      {"invoke('plugin:app|name')", {{"value", "Quillborne"}}},
      {"invoke('plugin:app|version')", {{"value", "0.1.1"}}},
      {"invoke('plugin:app|identifier')", {{"value", "app.quillborne.desktop"}}},
      {"invoke('plugin:window|title')", {{"value", "Quillborne"}}},
      {"invoke('plugin:window|is_maximized')", {{"value", false}}},
      {"invoke('plugin:window|is_decorated')", {{"value", true}}},
      {"invoke('plugin:window|inner_size')", {{"value", {{"width", 1280}, {"height", 820}}}}},
      {"invoke('plugin:menu|new')",
       {{"error", "plugin:menu|new is not available on this platform"}, {"type", "string"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // Calls that start with "invoke" have those six letters replaced by the full path, e.g.
    // "invoke('x')" becomes "window.__QUILLBORNE__.core.invoke('x')"; the opener calls are used as
    // written.
    const std::string call =
        std::string(c.call).starts_with("invoke") ? invoke + std::string(c.call).substr(6) : c.call;
    EXPECT_EQ(eval_json(app, settle(call)), c.expected);
  }
  // Of the three URLs sent to the opener, only the mailto one was opened; the file URL and the URL
  // with a space were refused first.
  EXPECT_EQ(app.opened(), std::vector<std::string>{"mailto:writer@example.org"});
}

TEST_F(ShellBridge, RefusesACallWithoutTheBridgeKey) {
  // The handler claims every command, so any message that got past the key check would set this
  // flag.
  bool reached = false;
  TestApp app(generated::window_fixture_tables(), [&](shell::Builder& builder) {
    builder.invoke_handler([&](std::string_view, std::string_view, CommandResponder respond) {
      reached = true;
      respond({true, "null"});
      return true;
    });
  });
  ASSERT_TRUE(app.wait_loaded());
  // Each message is posted straight to the script message handler, bypassing the global object:
  // one with no key, one with a key that is not the bridge key, and one that is an object rather
  // than JSON text. All three must be refused with the same message.
  const std::vector<std::pair<const char*, const char*>> messages = {
      {"no key", R"(JSON.stringify({ cmd: 'account_token', args: {} }))"},
      {"wrong key", R"(JSON.stringify({ key: '00000000000000000000', cmd: 'account_token', args: {} }))"},
      {"not text", R"({ cmd: 'account_token' })"},
  };
  for (const auto& [label, message] : messages) {
    SCOPED_TRACE(label);
    const json outcome =
        eval_json(app, settle(std::string("window.webkit.messageHandlers.quillborne.postMessage(") + message + ")"));
    EXPECT_TRUE(outcome.contains("error")) << outcome;
    EXPECT_NE(outcome.value("error", "").find("the call does not carry the bridge key"), std::string::npos);
  }
  EXPECT_FALSE(reached);
  // The same command through the global object does reach the handler.
  EXPECT_EQ(eval_json(app, settle("window.__QUILLBORNE__.core.invoke('account_token')")), json({{"value", nullptr}}));
  EXPECT_TRUE(reached);
}

// Page code that plants a `toJSON` on the prototypes or replaces the JSON
// functions before a call sees the arguments it passed, never the key.
TEST_F(ShellBridge, PageCodeHookingTheJsonFunctionsNeverSeesTheKey) {
  std::string key;
  TestApp app(generated::window_fixture_tables(), [&](shell::Builder& builder) {
    register_test_commands(builder);
    // The key is read while the app is being built. The check that it is non-empty keeps the
    // search below meaningful.
    key = builder.bridge_key();
  });
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_FALSE(key.empty());
  // The record function notes each own property of any object or string that stringify visits, and
  // the replaced JSON functions note their text. The finally block restores all four hooks even
  // when invoke throws.
  const json outcome = eval_json(app, R"(
    const seen = [];
    const note = (value) => { try { seen.push(String(value)); } catch (_) {} };
    const originals = { stringify: JSON.stringify, parse: JSON.parse };
    const record = function () {
      for (const name of Object.getOwnPropertyNames(this)) note(this[name]);
      return this;
    };
    Object.defineProperty(Object.prototype, 'toJSON', { value: record, configurable: true, writable: true });
    Object.defineProperty(String.prototype, 'toJSON', { value: record, configurable: true, writable: true });
    JSON.stringify = (...args) => { note(originals.stringify(...args)); return originals.stringify(...args); };
    JSON.parse = (text, ...rest) => { note(text); return originals.parse(text, ...rest); };
    let answer;
    try {
      answer = await window.__QUILLBORNE__.core.invoke('echo_later', { n: 1 });
    } finally {
      delete Object.prototype.toJSON;
      delete String.prototype.toJSON;
      JSON.stringify = originals.stringify;
      JSON.parse = originals.parse;
    }
    return { answer, seen };)");
  EXPECT_EQ(outcome["answer"], json({{"n", 1}}));
  // Every noted text, which can include the arguments and the answer, is searched for the key.
  for (const auto& text : outcome["seen"]) {
    EXPECT_EQ(text.get<std::string>().find(key), std::string::npos) << text;
  }
}

TEST(ShellWindow, OpensAtItsSizeAndKeepsItsLimits) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  EXPECT_STREQ(gtk_window_get_title(app.window()), "Quillborne");
  const auto inner = [&] {
    return std::pair{gtk_widget_get_allocated_width(GTK_WIDGET(app.view())),
                     gtk_widget_get_allocated_height(GTK_WIDGET(app.view()))};
  };
  // The view, not the window, must start at 1280 by 820.
  EXPECT_EQ(inner(), std::pair(1280, 820));

  gtk_window_resize(app.window(), 300, 200);
  // A request for 300 by 200 is held to the limits, leaving the view at 720 by 520. The allocation
  // changes only later, so it is polled.
  EXPECT_TRUE(wait_for([&] { return inner() == std::pair(720, 520); })) << inner().first << "x" << inner().second;

  // Zooming by any means (the engine's keyboard shortcuts included) is undone.
  webkit_web_view_set_zoom_level(app.view(), 1.5);
  // The level is read back straight after it is set, with no wait, so it must already be back at
  // 1.0 when the setter returns.
  EXPECT_EQ(webkit_web_view_get_zoom_level(app.view()), 1.0);
}

// What a page expects of a browser stays the engine's own: its print handler
// prints the frame that called print() (a handler of ours would have to make
// a new print operation, which prints the main frame), and its file chooser,
// script dialogs (prompt) and full-screen handlers are the desktop's. A
// handler connected in the shell would replace them.
TEST(ShellWindow, KeepsTheEnginesOwnPrintFileChooserDialogAndFullScreenHandlers) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  for (const char* signal : {"print", "run-file-chooser", "script-dialog", "enter-fullscreen", "leave-fullscreen"}) {
    SCOPED_TRACE(signal);
    // An id of 0 means the name is not a signal of the web view type, and the assert stops before
    // the handler check.
    const guint id = g_signal_lookup(signal, WEBKIT_TYPE_WEB_VIEW);
    ASSERT_NE(id, 0u);
    // Passing FALSE for may_be_blocked means blocked handlers are not counted; only an active
    // handler connected by the shell fails the check.
    EXPECT_FALSE(g_signal_has_handler_pending(app.view(), id, 0, FALSE));
  }
}

}  // namespace
}  // namespace qb::testing

namespace qb::testing {
namespace {

TEST(ShellWindow, ThePageCanGoFullScreenAndBack) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  // Entering full screen is awaited, then the page checks that its root element is the one shown
  // full screen.
  auto entered = app.js(R"(
    await document.documentElement.requestFullscreen();
    return document.fullscreenElement === document.documentElement;)");
  ASSERT_TRUE(entered.ok()) << entered.error();
  EXPECT_EQ(entered.value(), "true");
  // Leaving full screen must clear fullscreenElement back to null.
  auto left = app.js("await document.exitFullscreen(); return document.fullscreenElement === null;");
  ASSERT_TRUE(left.ok()) << left.error();
  EXPECT_EQ(left.value(), "true");
}

}  // namespace
}  // namespace qb::testing

namespace qb::testing {
namespace {

TEST(ShellBridgeScope, FramesAndPagesOfOtherOriginsNeverSeeTheInterface) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  // The frame's document comes from srcdoc, and both windows are inspected once it has loaded.
  // Only the main frame should carry the global object.
  auto in_frame = app.js(R"(
    const frame = document.createElement('iframe');
    frame.srcdoc = '<p>inner</p>';
    document.body.append(frame);
    await new Promise((resolve) => frame.addEventListener('load', resolve));
    return [typeof window.__QUILLBORNE__, typeof frame.contentWindow.__QUILLBORNE__];)");
  ASSERT_TRUE(in_frame.ok()) << in_frame.error();
  EXPECT_EQ(in_frame.value(), R"(["object","undefined"])");

  // The main frame never leaves the page origin; should a foreign page get in
  // all the same, it still finds no interface.
  app.allow_foreign_pages();
  app.expect_new_load();
  webkit_web_view_load_html(app.view(), "<p>elsewhere</p>", "https://example.org/");
  ASSERT_TRUE(app.wait_loaded());
  auto elsewhere = app.js("return [location.origin, typeof window.__QUILLBORNE__];");
  ASSERT_TRUE(elsewhere.ok()) << elsewhere.error();
  // The loaded page reports its own origin and finds no global object.
  EXPECT_EQ(elsewhere.value(), R"(["https://example.org","undefined"])");
}

}  // namespace
}  // namespace qb::testing
