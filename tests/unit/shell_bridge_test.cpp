/*
 * Drives a Bridge built from the built-in plugins, an opener plugin that records URLs, and a
 * program handler that answers only account_token. Each test delivers a PageCall carrying a key, a
 * name and args to a FakeWindow and checks the one reply. Names under "plugin:" are answered by
 * plugins or refused by the ACL without reaching the handler. Other names go to the handler, and
 * the bridge reports them as not found when it declines. A call whose key differs from the
 * bridge's gets no reply and runs nothing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/bridge.h"
#include "shell/plugin.h"

namespace {

using qb::CommandReply;
using qb::shell::Bridge;
using qb::shell::PageCall;

// Records what window commands did, so tests can see their effect without a real window.
class FakeWindow final : public qb::shell::WindowControl {
 public:
  std::string_view label() const override { return "main"; }
  qb::Status start_dragging() override {
    ++drags;
    return qb::ok_status();
  }
  qb::Status toggle_maximize() override {
    maximized = !maximized;
    return qb::ok_status();
  }
  // The fixed 1280 by 820 size is what plugin:window|inner_size is expected to report.
  qb::shell::WindowState state() const override {
    qb::shell::WindowState s;
    s.title = "Quillborne";
    s.maximized = maximized;
    s.inner_width = 1280;
    s.inner_height = 820;
    return s;
  }
  int drags = 0;
  bool maximized = false;
};

constexpr std::string_view kKey = "0123456789abcdefghij";

// Both lists are filled from the lambdas in make_bridge, which hold it by reference, so a Routed
// must outlive the Bridge built on it; each test declares it first.
struct Routed {
  std::vector<std::string> handled;  // names the program's handler saw
  std::vector<std::string> opened;
};

// The handler returns false for any name but account_token; the bridge then answers "Command
// <name> not found" itself, as the routing cases expect.
Bridge make_bridge(Routed& routed) {
  std::vector<qb::shell::Plugin> plugins =
      qb::shell::builtin_plugins({"Quillborne", "0.1.1", "app.quillborne.desktop", "test"});
  plugins.push_back(qb::shell::opener_plugin([&routed](std::string_view url) {
    routed.opened.emplace_back(url);
    return qb::ok_status();
  }));
  return Bridge(
      std::string(kKey),
      [&routed](std::string_view name, std::string_view, qb::CommandResponder respond) {
        routed.handled.emplace_back(name);
        if (name != "account_token") return false;
        // Replies ok with the JSON body "null".
        respond({true, "null"});
        return true;
      },
      std::move(plugins));
}

// Delivers one call and returns the reply, if the responder was called during deliver. local
// defaults to true and key to the bridge's own, so most tests only vary name and args.
std::optional<CommandReply> call(Bridge& bridge, FakeWindow& window, std::string_view name,
                                 std::string_view args = "{}", std::string_view key = kKey, bool local = true) {
  std::optional<CommandReply> reply;
  const bool delivered = bridge.deliver(PageCall{key, name, args, local}, window, [&](CommandReply r) { reply = r; });
  // A refused delivery must never also have answered.
  if (!delivered) EXPECT_FALSE(reply.has_value());
  return reply;
}

// reaches_handler tells whether the program handler saw the name at all, even if it then declined.
struct RouteCase {
  const char* name;
  const char* args;
  bool ok;
  const char* body;
  bool reaches_handler;
};

class BridgeRouting : public ::testing::TestWithParam<RouteCase> {};

TEST_P(BridgeRouting, SendsEachNameWhereItBelongs) {
  const auto& c = GetParam();
  Routed routed;
  Bridge bridge = make_bridge(routed);
  FakeWindow window;
  const auto reply = call(bridge, window, c.name, c.args);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->ok, c.ok);
  EXPECT_EQ(reply->body, c.body);
  EXPECT_EQ(!routed.handled.empty(), c.reaches_handler);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BridgeRouting,
    ::testing::Values(
        RouteCase{"account_token", "{}", true, "null", true}, RouteCase{"x", "{}", false, "Command x not found", true},
        RouteCase{"Account_Token", "{}", false, "Command Account_Token not found", true},
        RouteCase{"plugin:window|set_title", "{\"title\":\"x\"}", false,
                  "Command plugin:window|set_title not allowed by ACL", false},
        RouteCase{"plugin:opener|open_path", "{}", false, "Command plugin:opener|open_path not allowed by ACL", false},
        RouteCase{"plugin:nothing|here", "{}", false, "Command plugin:nothing|here not allowed by ACL", false},
        RouteCase{"plugin:app|name", "{}", true, "\"Quillborne\"", false},
        RouteCase{"plugin:app|identifier", "{}", true, "\"app.quillborne.desktop\"", false},
        RouteCase{"plugin:window|inner_size", "{\"label\":\"main\"}", true, "{\"height\":820,\"width\":1280}", false},
        RouteCase{"plugin:window|is_maximized", "{}", true, "false", false},
        RouteCase{"plugin:opener|open_url", "{\"url\":\"file:///etc/passwd\"}", false,
                  "not allowed to open url file:///etc/passwd", false},
        RouteCase{"plugin:opener|open_url", "{}", false, "invalid args `url` for command `open_url`: expected a string",
                  false},
        RouteCase{"plugin:opener|reveal_item_in_dir", "{}", false,
                  "plugin:opener|reveal_item_in_dir is not available on this platform", false},
        RouteCase{"plugin:tray|new", "{}", false, "plugin:tray|new is not available on this platform", false}));

// Tries an empty key, one differing only in the case of its last letter, and a 19-character prefix
// of the real key.
TEST(Bridge, RefusesCallsWithoutTheKeyBeforeAnythingRuns) {
  Routed routed;
  Bridge bridge = make_bridge(routed);
  FakeWindow window;
  for (std::string_view key : {std::string_view{}, std::string_view{"0123456789abcdefghiJ"}, kKey.substr(0, 19)}) {
    EXPECT_FALSE(call(bridge, window, "account_token", "{}", key).has_value());
    EXPECT_FALSE(call(bridge, window, "plugin:window|start_dragging", "{}", key).has_value());
  }
  // Neither the handler nor the drag command ran for any refused key.
  EXPECT_TRUE(routed.handled.empty());
  EXPECT_EQ(window.drags, 0);
}

TEST(Bridge, DragRegionCommandsMoveAndMaximiseTheWindow) {
  Routed routed;
  Bridge bridge = make_bridge(routed);
  FakeWindow window;
  EXPECT_TRUE(call(bridge, window, "plugin:window|start_dragging")->ok);
  EXPECT_EQ(window.drags, 1);
  // Each internal_toggle_maximize flips the state, so two calls bring is_maximized back to false.
  EXPECT_TRUE(call(bridge, window, "plugin:window|internal_toggle_maximize")->ok);
  EXPECT_EQ(call(bridge, window, "plugin:window|is_maximized")->body, "true");
  EXPECT_TRUE(call(bridge, window, "plugin:window|internal_toggle_maximize")->ok);
  EXPECT_EQ(call(bridge, window, "plugin:window|is_maximized")->body, "false");
  // An https URL is passed to the opener callback unchanged and recorded once.
  EXPECT_TRUE(call(bridge, window, "plugin:opener|open_url", R"({"url":"https://example.org/x"})")->ok);
  EXPECT_EQ(routed.opened, std::vector<std::string>{"https://example.org/x"});
}

}  // namespace
