// The Drive card's "Disconnect" in the real window, while another process
// keeps the token file locked. The program's page commands run as in the
// program; only `google_token` is stood in for (it answers as a refused
// refresh does), since the stored refresh token would otherwise go to
// Google's token endpoint.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "harness.h"
#include "lib/app_setup.h"
#include "lib/command_dispatch.h"
#include "standins/held_lock.h"

namespace qb::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStoredTokens = R"({"google-drive":"g-refresh"})";
constexpr const char* kMarker = "quillborne:drive:guest";
constexpr const char* kStillConnected =
    "Google Drive is still connected: the Google sign-in stored on this device could not be removed. Try again in a "
    "moment.";

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `text` as a script's string literal.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// The page's string value of `expression` ("" when it is none or the page did not answer).
std::string page_string(TestApp& app, const std::string& expression) {
  const auto value = app.js("return " + expression + ";");
  if (!value.ok()) return {};
  const auto parsed = nlohmann::json::parse(value.value(), nullptr, false);
  return parsed.is_string() ? parsed.get<std::string>() : std::string();
}

std::string page_text(TestApp& app, const std::string& selector) {
  return page_string(app, "document.querySelector(" + quoted(selector) + ")?.textContent ?? ''");
}

// The Drive card's button labelled `label`, as a script expression.
std::string card_button(const std::string& label) {
  return "[...document.querySelectorAll('[role=dialog] .card button')].find((b) => b.textContent.trim() === " +
         quoted(label) + ")";
}

bool click_card_button(TestApp& app, const std::string& label) {
  const auto clicked = app.js("const button = " + card_button(label) + "; button?.click(); return !!button;");
  return clicked.ok() && clicked.value() == "true";
}

std::string marker(TestApp& app) { return page_string(app, "localStorage.getItem(" + quoted(kMarker) + ") ?? ''"); }

// A disconnect whose removal of the refresh token timed out on the lock used
// to show "Not connected" while the file kept the token, so that the next
// "Connect" would have used it again without asking. The card now keeps the
// connection the file still has and says why; once the lock is free, trying
// again disconnects.
TEST(DriveDisconnectWindow, ALockedTokenFileKeepsTheLibraryConnectedAndTellsTheWriterAndARetryDisconnects) {
  const fs::path folder = fs::path(test_folders().data_home) / "app.quillborne.desktop";
  const fs::path file = folder / "secrets.json";
  fs::create_directories(folder);
  std::ofstream(file) << kStoredTokens;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  TestApp app(generated::front_end_tables(), [](shell::Builder& builder) {
    builder.setup(&app_setup);
    builder.invoke_handler([](std::string_view name, std::string_view args, CommandResponder respond) {
      if (name == "google_token") {
        respond({false, "needs sign-in"});
        return true;
      }
      return command_dispatch(name, args, std::move(respond));
    });
  });
  ASSERT_TRUE(app.wait_loaded());

  // This library is connected to Drive: the page starts with its marker.
  ASSERT_TRUE(app.js("localStorage.setItem(" + quoted(kMarker) + ", 'writer@example.com'); return true;").ok());
  app.expect_new_load();
  ASSERT_TRUE(app.js("location.reload(); return true;").ok());
  ASSERT_TRUE(app.wait_loaded());
  // The library page, once the boot has shown it, and the account dialog from its account button. A
  // press the page did not take (its start still settling on a busy machine) is pressed again: the
  // button only ever opens the dialog.
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".workspace-header .btn.primary"); }));
  ASSERT_TRUE(wait_for([&] {
    if (page_has(app, "[role=dialog]")) return true;
    page_click(app, "button.icon[aria-label=Account]");
    return false;
  })) << page_text(app, "body");
  ASSERT_TRUE(wait_for([&] { return page_string(app, "(" + card_button("Disconnect") + ")?.tagName ?? ''") != ""; }))
      << page_text(app, "[role=dialog]");
  const std::string connected = page_text(app, "[role=dialog] .card .dot");
  ASSERT_NE(connected, "Not connected");

  {
    standins::HeldLock other(folder / "secrets.lock");
    ASSERT_TRUE(other.held());
    ASSERT_TRUE(click_card_button(app, "Disconnect"));
    // The shell gives up on the lock after its bound; the wait here is longer.
    ASSERT_TRUE(wait_for([&] { return page_text(app, "[role=dialog] .card [role=alert]") == kStillConnected; }))
        << page_text(app, "[role=dialog]");
    EXPECT_EQ(page_text(app, "[role=dialog] .card .dot"), connected);
    EXPECT_EQ(page_string(app, "(" + card_button("Disconnect") + ")?.disabled === false ? 'usable' : ''"), "usable");
    EXPECT_EQ(marker(app), "writer@example.com");
    EXPECT_EQ(read_text(file), kStoredTokens);
  }

  ASSERT_TRUE(click_card_button(app, "Disconnect"));
  ASSERT_TRUE(wait_for([&] { return page_text(app, "[role=dialog] .card .dot") == "Not connected"; }))
      << page_text(app, "[role=dialog]");
  EXPECT_EQ(page_text(app, "[role=dialog] .card [role=alert]"), "");
  EXPECT_EQ(marker(app), "");
  EXPECT_EQ(read_text(file), "{}");
}

}  // namespace
}  // namespace qb::testing
