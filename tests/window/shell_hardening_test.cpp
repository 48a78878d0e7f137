// The shell against hostile pages and frames, and what the engine would do on
// its own: the page bridge under abuse, the clipboard, the data folder's
// permissions, navigations away from the page origin and keys in full screen.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "account/secrets.h"
#include "harness.h"
#include "lib/app_setup.h"
#include "lib/command_dispatch.h"
#include "standins/held_lock.h"

namespace qb::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json eval_json(TestApp& app, const std::string& body) {
  auto result = app.js(body);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
  return result.ok() ? json::parse(result.value()) : json();
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 200,000 opening brackets without a key, as any frame could post them: the
// message channel is open to every frame and page in the view.
constexpr const char* kDeepCall = R"(
  const deep = '{"cmd":"account_token","args":' + '['.repeat(200000) + ']'.repeat(200000) + '}';
  const post = (handlers) => handlers.quillborne.postMessage(deep).then(
    () => 'answered', (error) => String(error));)";

TEST(ShellBridgeAbuse, AKeylessDeeplyNestedCallFromAForeignPageOrFrameIsRefusedAndTheWindowLivesOn) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  app.allow_foreign_pages();
  app.expect_new_load();
  webkit_web_view_load_html(app.view(), "<p>a foreign page</p>", "https://example.org/");
  ASSERT_TRUE(app.wait_loaded());
  const json outcome = eval_json(app, std::string(kDeepCall) + R"(
    const fromPage = await post(window.webkit.messageHandlers);
    // A frame of its own origin posts the same from inside and reports back.
    const frameScript = `const deep = '{"cmd":"account_token","args":' + '['.repeat(200000) + ']'.repeat(200000) + '}';
      const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillborne;
      (channel ? channel.postMessage(deep).then(() => 'answered', (e) => String(e)) : Promise.resolve('no channel'))
        .then((outcome) => parent.postMessage(outcome, '*'));`;
    const frame = document.createElement('iframe');
    const fromFrameP = new Promise((resolve) => window.addEventListener('message', (e) => resolve(e.data)));
    frame.src = 'data:text/html,' + encodeURIComponent('<script>' + frameScript + '</' + 'script>');
    document.body.append(frame);
    const fromFrame = await fromFrameP;
    const huge = await window.webkit.messageHandlers.quillborne
      .postMessage('{"key":"' + 'k'.repeat(2 * 1024 * 1024) + '"}').then(() => 'answered', (e) => String(e));
    return { fromPage, fromFrame, huge };)");
  EXPECT_NE(outcome.value("fromPage", "").find("the call does not carry the bridge key"), std::string::npos) << outcome;
  const std::string from_frame = outcome.value("fromFrame", "");
  EXPECT_TRUE(from_frame == "no channel" ||
              from_frame.find("the call does not carry the bridge key") != std::string::npos)
      << outcome;
  EXPECT_NE(outcome.value("huge", "").find("the call is too large"), std::string::npos) << outcome;
  // The process is alive and the shell answers its own page again.
  ASSERT_TRUE(app.load("/index.html"));
  EXPECT_EQ(eval_json(app, "return await window.__QUILLBORNE__.core.invoke('plugin:app|name');"), "Quillborne");
}

// Neither a foreign page nor the program's own page reads the clipboard from
// a script: a paste without the writer's keys gives nothing.
TEST(ShellClipboard, AScriptedPasteReadsNothing) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "a private note", -1);
  ASSERT_TRUE(wait_for([] {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    const bool there = text != nullptr;
    g_free(text);
    return there;
  }));
  const json pasted = eval_json(app, R"(
    const area = document.createElement('textarea');
    document.body.append(area);
    area.focus();
    let accepted = false;
    try { accepted = document.execCommand('paste'); } catch (_) {}
    const read = navigator.clipboard && navigator.clipboard.readText
      ? await Promise.race([navigator.clipboard.readText().catch(() => ''),
                           new Promise((resolve) => setTimeout(() => resolve(''), 2000))])
      : '';
    return { accepted, value: area.value, read };)");
  EXPECT_EQ(pasted, json({{"accepted", false}, {"value", ""}, {"read", ""}}));
}

// After a first start, the data folder and everything the program and its web
// engine created in it are for the owner alone.
TEST(ShellDataFolder, TheDataFolderAndEverythingInItAreOwnerOnly) {
  const fs::path folder = fs::path(test_folders().data_home) / "app.quillborne.desktop";
  {
    TestApp app(generated::window_fixture_tables());
    ASSERT_TRUE(app.wait_loaded());
    const auto written = app.js(R"(
      localStorage.setItem('qb-sidebar', 'kept');
      const db = await new Promise((resolve, reject) => {
        const open = indexedDB.open('keyval-store');
        open.onupgradeneeded = () => open.result.createObjectStore('keyval');
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(String(open.error));
      });
      await new Promise((resolve, reject) => {
        const tx = db.transaction('keyval', 'readwrite');
        tx.objectStore('keyval').put({ books: [] }, 'quillborne:platform:v1:guest');
        tx.oncomplete = resolve;
        tx.onerror = () => reject(String(tx.error));
      });
      db.close();
      return true;)");
    ASSERT_TRUE(written.ok()) << written.error();
    gtk_widget_destroy(GTK_WIDGET(app.window()));
    ASSERT_TRUE(wait_for([&] { return app.host().window_closed(); }));
    app.host().release();
  }
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  std::vector<std::string> open_to_others;
  int entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    ++entries;
    if (::lstat(entry.path().c_str(), &info) == 0 && !S_ISLNK(info.st_mode) && (info.st_mode & 077) != 0) {
      open_to_others.push_back(entry.path().string());
    }
  }
  EXPECT_GT(entries, 0) << "the engine stored the page's data here";
  EXPECT_TRUE(open_to_others.empty()) << open_to_others.front();
}

// Whatever lies at the token file's name, the page's boot-time question for
// the account token is answered and the window goes on drawing its page: a
// FIFO there used to block the window's thread in open for ever, a link to
// /dev/zero to read without end.
TEST(ShellTokenFile, AFifoOrALinkToAnEndlessDeviceLeavesTheWindowAnswering) {
  const fs::path folder = fs::path(test_folders().data_home) / "app.quillborne.desktop";
  const fs::path file = folder / "secrets.json";
  fs::create_directories(folder);
  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  TestApp app(generated::window_fixture_tables(), [](shell::Builder& builder) {
    builder.setup(&app_setup);
    builder.invoke_handler(&command_dispatch);
  });
  ASSERT_TRUE(app.wait_loaded());
  const std::string ask = R"(
    const token = await window.__QUILLBORNE__.core.invoke('account_token');
    await new Promise((resolve) => requestAnimationFrame(resolve));
    return { token, drawn: document.visibilityState === 'visible' };)";
  EXPECT_EQ(eval_json(app, ask), json({{"token", nullptr}, {"drawn", true}}));

  fs::remove(file);
  fs::create_symlink("/dev/zero", file);
  EXPECT_EQ(eval_json(app, ask), json({{"token", nullptr}, {"drawn", true}}));
  fs::remove(file);
}

// Another process keeping the token file's lock (a stuck program, or one
// that means harm) used to hold the window's thread for as long as it kept it,
// inside the sign-out. The window now answers meanwhile, and both sign-outs
// fail with the usual failure text once the bound on the lock has passed.
TEST(ShellTokenFile, AnotherProcessHoldingTheLockLeavesTheWindowAnsweringAndTheSignOutsFailAtTheBound) {
  const fs::path folder = fs::path(test_folders().data_home) / "app.quillborne.desktop";
  const fs::path file = folder / "secrets.json";
  fs::create_directories(folder);
  std::ofstream(file) << R"({"account":"a","google-drive":"g"})";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  TestApp app(generated::window_fixture_tables(), [](shell::Builder& builder) {
    builder.setup(&app_setup);
    builder.invoke_handler(&command_dispatch);
  });
  ASSERT_TRUE(app.wait_loaded());
  {
    standins::HeldLock other(folder / "secrets.lock");
    ASSERT_TRUE(other.held());
    const json first = eval_json(app, R"(
      const started = performance.now();
      window.signOuts = [];
      window.answers = [];
      for (const name of ['account_sign_out', 'google_sign_out']) {
        window.__QUILLBORNE__.core.invoke(name).then(
          () => window.signOuts.push({ name, ok: true }),
          (error) => window.signOuts.push({ name, error: String(error), after: performance.now() - started }));
      }
      // Another page call while both wait for the lock.
      window.answers.push(await window.__QUILLBORNE__.core.invoke('plugin:app|name'));
      return { answered: window.answers, signOutsSettled: window.signOuts.length };)");
    EXPECT_EQ(first, json({{"answered", {"Quillborne"}}, {"signOutsSettled", 0}}));
    ASSERT_TRUE(wait_for([&] { return eval_json(app, "return window.signOuts.length;") == 2; }));
    const json outcomes = eval_json(app, "return window.signOuts;");
    for (const json& outcome : outcomes) {
      EXPECT_EQ(outcome.value("error", ""), "timed out") << outcome;
      EXPECT_GE(outcome.value("after", 0.0), static_cast<double>(account::kSecretsLockBound.count())) << outcome;
    }
    EXPECT_EQ(read_text(file), R"({"account":"a","google-drive":"g"})");
  }
  // Once the lock is free again, signing out works.
  EXPECT_EQ(eval_json(app, R"(
    return [await window.__QUILLBORNE__.core.invoke('account_sign_out'),
            await window.__QUILLBORNE__.core.invoke('google_sign_out')];)"),
            json({nullptr, nullptr}));
  EXPECT_EQ(read_text(file), "{}");
}

struct NavigationCase {
  const char* label;
  const char* script;  // run in the page as the writer's action
  const char* opened;  // what the desktop's default handler receives, or ""
};

// The main frame never leaves the page origin: what a dropped link or file
// would make it do, a page script does here with the writer's gesture.
TEST(ShellNavigation, TheMainFrameStaysAndOutsideAddressesGoToTheDesktop) {
  const NavigationCase cases[] = {
      {"https address", "location.href = 'https://example.org/dropped';", "https://example.org/dropped"},
      {"http address", "location.assign('http://example.org/plain');", "http://example.org/plain"},
      {"mailto address", "location.href = 'mailto:writer@example.org';", "mailto:writer@example.org"},
      {"a dropped file", "location.href = 'file:///etc/hostname';", ""},
      {"a data address", "location.href = 'data:text/html,<p>x</p>';", ""},
      {"an empty page", "location.href = 'about:blank';", ""},
      // The two video players are only ever frames inside the page.
      {"a link clicked to the video embed host", R"(
        const link = document.createElement('a');
        link.href = 'https://www.youtube-nocookie.com/embed/abc';
        document.body.append(link);
        link.click();)",
       "https://www.youtube-nocookie.com/embed/abc"},
      {"the video player host", "location.href = 'https://player.vimeo.com/video/1';",
       "https://player.vimeo.com/video/1"},
      {"an object URL of the page",
       "location.href = URL.createObjectURL(new Blob(['<p>x</p>'], { type: 'text/html' }));", ""},
      {"a form sent away", R"(
        const form = document.createElement('form');
        form.method = 'post';
        form.action = 'https://example.org/form';
        document.body.append(form);
        form.submit();)",
       "https://example.org/form"},
  };
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    app.clear_opened();
    ASSERT_TRUE(app.js(std::string("window.stillHere = true;\n") + c.script + "\nreturn true;").ok());
    if (*c.opened != '\0') {
      EXPECT_TRUE(wait_for([&] { return !app.opened().empty(); }));
      EXPECT_EQ(app.opened(), std::vector<std::string>{c.opened});
    }
    // A round trip through the page: a navigation that had started would
    // have replaced it by now.
    const auto still = app.js("await new Promise((resolve) => setTimeout(resolve, 300)); return window.stillHere;");
    ASSERT_TRUE(still.ok()) << still.error();
    EXPECT_EQ(still.value(), "true");
    EXPECT_STREQ(webkit_web_view_get_uri(app.view()), "quillborne://localhost/index.html");
    if (*c.opened == '\0') EXPECT_TRUE(app.opened().empty()) << app.opened().front();
  }
}

// A drop reaches the page as a drop event, which the page may take; nothing
// is opened in its place.
TEST(ShellNavigation, ADropReachesThePageAsADropEvent) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  const json seen = eval_json(app, R"(
    let received = null;
    document.body.addEventListener('drop', (event) => { received = event.dataTransfer.getData('text/uri-list'); });
    const data = new DataTransfer();
    data.setData('text/uri-list', 'https://example.org/dropped');
    const over = new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: data });
    document.body.dispatchEvent(over);
    const drop = new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data });
    document.body.dispatchEvent(drop);
    return { received, overTaken: over.defaultPrevented, dropTaken: drop.defaultPrevented };)");
  EXPECT_EQ(seen, json({{"received", "https://example.org/dropped"}, {"overTaken", true}, {"dropTaken", true}}));
}

// In full screen every key typed reaches the page, "f" and "F" included; only
// Escape leaves full screen.
TEST(ShellFullScreen, LettersReachThePageAndOnlyEscapeLeaves) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  auto entered = app.js(R"(
    const area = document.createElement('textarea');
    area.id = 'writing';
    document.body.append(area);
    await document.documentElement.requestFullscreen();
    area.focus();
    return document.fullscreenElement !== null;)");
  ASSERT_TRUE(entered.ok()) << entered.error();
  ASSERT_EQ(entered.value(), "true");

  const std::string text = "Written in full screen. Fine Fig";
  app.type(text);
  EXPECT_TRUE(wait_for([&] {
    const auto value = app.js("return document.getElementById('writing').value;");
    return value.ok() && value.value() == json(text).dump();
  })) << app.js("return document.getElementById('writing').value;").value();
  EXPECT_EQ(app.js("return document.fullscreenElement !== null;").value(), "true");

  app.type("\x1b");
  EXPECT_TRUE(wait_for([&] { return app.js("return document.fullscreenElement === null;").value() == "true"; }));
}

}  // namespace
}  // namespace qb::testing
