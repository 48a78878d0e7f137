// The web engine's page process ends while the writer works (a crash of the engine, the
// out-of-memory killer; here SIGKILL, as `kill -9` would): the program opens the page again where
// the writer was, from what was stored, tells the writer once that the last moments of typing may
// be missing, and what is typed afterwards is kept. A page that ends again and again is not opened
// for ever: the window says so, and the program still closes with status 0.

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "lib/run.h"
#include "shell/page_endings.h"

namespace qb::testing {
namespace {

constexpr const char* kBefore = " Written before the page ended.";
constexpr const char* kAfter = " Written once it came back.";

// The id of the chapter the contents sidebar marks as open ("" when none is).
std::string open_chapter(TestApp& app) {
  const auto id = app.js("return document.querySelector('.tree > .row.active')?.dataset.id ?? '';");
  if (!id.ok()) return {};
  const auto value = nlohmann::json::parse(id.value(), nullptr, /*allow_exceptions=*/false);
  return value.is_string() ? value.get<std::string>() : std::string();
}

void print_result(const std::string& text) {
  std::printf("PAGE-ENDING-RESULT %s\n", text.c_str());
  std::fflush(stdout);
}

// The first run: a new book with a second chapter, which stays open; typing into it; the page's
// process killed once the text is stored; typing again into the page that comes back.
TEST(DISABLED_PageEndingRun, Write) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(start_new_book(app));
  // The sidebar pinned (it stays so after a reload), and a chapter added through its menu, which
  // opens at once: a page that came back on the book's first chapter would show another one.
  ASSERT_TRUE(page_click(app, ".titlebar button[title$='(⌘\\\\)']"));
  ASSERT_TRUE(wait_for([&] { return !open_chapter(app).empty(); }));
  const std::string first = open_chapter(app);
  ASSERT_TRUE(page_click(app, ".sb-title button[aria-haspopup=menu]"));
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".addmenu"); }));
  ASSERT_TRUE(page_click(app, ".addmenu button:nth-child(2)"));
  ASSERT_TRUE(wait_for([&] { return !open_chapter(app).empty() && open_chapter(app) != first; }));
  const std::string chapter = open_chapter(app);

  ASSERT_TRUE(caret_at_chapter_end(app));
  app.type(kBefore);
  ASSERT_TRUE(wait_for([&] { return editor_text(app).find(kBefore + 1) != std::string::npos; })) << editor_text(app);
  // Stored: what the page loses with its process is at most what it had not yet written.
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".status[data-state=saved]"); }));
  EXPECT_FALSE(page_has(app, ".storage-notice .reopened"));

  const pid_t ended = own_web_process();
  ASSERT_GT(ended, 0);
  app.expect_new_load();
  ASSERT_EQ(::kill(ended, SIGKILL), 0);
  ASSERT_TRUE(app.wait_loaded()) << "no new page after the page's process ended";
  EXPECT_NE(own_web_process(), ended);
  ASSERT_TRUE(wait_for([&] { return editor_text(app).find(kBefore + 1) != std::string::npos; })) << editor_text(app);
  EXPECT_TRUE(wait_for([&] { return open_chapter(app) == chapter; })) << open_chapter(app);
  EXPECT_TRUE(wait_for([&] { return page_has(app, ".storage-notice .reopened"); }));
  // Told once: the page's own reload later is not one after an ending.
  app.expect_new_load();
  ASSERT_TRUE(app.js("location.reload(); return true;").ok());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".cm-content") && open_chapter(app) == chapter; }));
  EXPECT_FALSE(page_has(app, ".storage-notice .reopened"));

  ASSERT_TRUE(caret_at_chapter_end(app));
  app.type(kAfter);
  ASSERT_TRUE(wait_for([&] { return editor_text(app).find(kAfter + 1) != std::string::npos; })) << editor_text(app);
  print_result(chapter);
  close_window(app);
}

// The second run, a new process on the same data folder: what it opens on.
TEST(DISABLED_PageEndingRun, Read) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".cm-content") && !open_chapter(app).empty(); }, 300s));
  print_result(nlohmann::json{{"text", editor_text(app)},
                              {"chapter", open_chapter(app)},
                              {"notice", page_has(app, ".storage-notice .reopened")}}
                   .dump());
  close_window(app);
}

std::string run_page_ending(const std::string& run, const std::string& root) {
  return run_child_test("PageEndingRun." + run, {{"QB_TEST_ROOT", root}}, "PAGE-ENDING-RESULT ");
}

TEST(ShellPageEnding, TheEndedPageComesBackWhereTheWriterWasAndWhatIsTypedThenIsKept) {
  const std::string root = test_folders().root + "/page-ending";
  const std::string chapter = run_page_ending("Write", root);
  const auto read = nlohmann::json::parse(run_page_ending("Read", root), nullptr, /*allow_exceptions=*/false);
  ASSERT_TRUE(read.is_object()) << read;
  const std::string text = read.value("text", "");
  EXPECT_NE(text.find(kBefore + 1), std::string::npos) << text;
  EXPECT_NE(text.find(kAfter + 1), std::string::npos) << text;
  EXPECT_EQ(read.value("chapter", ""), chapter);
  // Told once: a start after the page came back is an ordinary one.
  EXPECT_FALSE(read.value("notice", true));
}

// The chapter's first line as the editor draws it, without its marks, when it is drawn as a heading
// ("" when it is not, or there is no editor).
std::string heading_line(TestApp& app) {
  const auto line = app.js(R"(
    const line = document.querySelector('.cm-content .cm-line');
    return line !== null && line.classList.contains('cm-h1') ? line.innerText.replace(/^#\s*/, '') : '';)");
  if (!line.ok()) return {};
  const auto value = nlohmann::json::parse(line.value(), nullptr, /*allow_exceptions=*/false);
  return value.is_string() ? value.get<std::string>() : std::string();
}

// What has the page's focus, for a failure's message.
std::string page_focus(TestApp& app) {
  const auto focus = app.js("return document.activeElement?.className ?? 'none';");
  return focus.ok() ? focus.value() : focus.error();
}

// The editor's text below its first line, whose marks the editor shows or hides with the caret.
std::string below_first_line(const std::string& text) {
  const auto end = text.find_last_not_of('\n');
  const auto start = text.find('\n');
  return start == std::string::npos || end == std::string::npos || end < start ? std::string()
                                                                               : text.substr(start, end + 1 - start);
}

// The writer goes on typing while the page's process is killed and the page comes back. Keys that
// reach no page may be lost (the notice says so), but none may go in before the chapter's heading,
// where a freshly opened editor has its caret: they go where the writer was, here the chapter's end.
TEST(ShellPageEnding, KeysTypedAsTheEndedPageComesBackGoWhereTheWriterWasNeverBeforeTheHeading) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(start_new_book(app));
  ASSERT_TRUE(caret_at_chapter_end(app));
  app.type(kBefore);
  ASSERT_TRUE(wait_for([&] { return editor_text(app).find(kBefore + 1) != std::string::npos; })) << editor_text(app);
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".status[data-state=saved]"); }));
  const std::string heading = heading_line(app);
  ASSERT_FALSE(heading.empty()) << editor_text(app);
  const std::string saved = below_first_line(editor_text(app));

  const pid_t ended = own_web_process();
  ASSERT_GT(ended, 0);
  app.expect_new_load();
  ASSERT_EQ(::kill(ended, SIGKILL), 0);
  // A key on every turn of the main loop, as a quick writer's keys come, through the ending, the new
  // page's load and its editor's start, until the page shows some of them.
  constexpr const char* kOn = " qyq";
  int keys = 0;
  const bool shown = wait_for([&] {
    app.type(std::string_view(kOn + keys % 4, 1));
    ++keys;
    return app.wait_loaded(0ms) && editor_text(app).find(kOn + 1) != std::string::npos;
  });
  ASSERT_TRUE(shown) << "typed " << keys << " keys; the page shows: " << editor_text(app);
  constexpr const char* kTypedOn = " Typed on once it came back.";
  app.type(kTypedOn);
  ASSERT_TRUE(wait_for([&] { return editor_text(app).find(kTypedOn + 1) != std::string::npos; }))
      << editor_text(app) << "\nfocus: " << page_focus(app);
  EXPECT_TRUE(wait_for([&] { return page_has(app, ".storage-notice .reopened"); }));

  // The chapter still begins with its heading, and what was stored before the ending is all there,
  // with every key the new page took after it, at the end, in the order typed.
  EXPECT_EQ(heading_line(app), heading) << editor_text(app);
  const std::string text = below_first_line(editor_text(app));
  ASSERT_EQ(text.rfind(saved, 0), 0U) << text;
  const std::string typed = text.substr(saved.size());
  ASSERT_GE(typed.size(), std::string(kTypedOn).size()) << text;
  EXPECT_EQ(typed.find_first_not_of("qy "), typed.size() - std::string(kTypedOn).size() + 1) << typed;
  EXPECT_EQ(typed.rfind(kTypedOn), typed.size() - std::string(kTypedOn).size()) << typed;

  // And so it is stored.
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".status[data-state=saved]"); }));
  app.expect_new_load();
  ASSERT_TRUE(app.js("location.reload(); return true;").ok());
  ASSERT_TRUE(app.wait_loaded());
  EXPECT_TRUE(wait_for([&] { return below_first_line(editor_text(app)) == text && heading_line(app) == heading; }))
      << editor_text(app);
}

// The real program, whose page's process is killed whenever a page of it commits (the first page,
// and each one opened again). The program gives up at the third ending within a minute; on a
// machine so busy that three endings take longer, it rightly opens the page again, so the test
// allows a few more before it counts the reloading as endless.
constexpr int kMostEndingsBorne = 4 * shell::PageEndings::kMostEndings;

struct EndingAgain {
  int ended = 0;
  pid_t last = 0;
  bool watching = false;
  bool endless = false;
};
EndingAgain& ending_again() {
  static EndingAgain state;
  return state;
}

// The program's window: the one that holds the web view, or the message in its place.
GtkWindow* program_window() {
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr && found == nullptr; item = item->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    if (child != nullptr && (WEBKIT_IS_WEB_VIEW(child) || GTK_IS_LABEL(child))) found = GTK_WINDOW(item->data);
  }
  g_list_free(windows);
  return found;
}

void end_the_page() {
  auto& state = ending_again();
  if (state.ended >= kMostEndingsBorne) {
    state.endless = true;
    return;
  }
  const pid_t page = own_web_process();
  if (page <= 0 || page == state.last) return;
  state.last = page;
  ++state.ended;
  ::kill(page, SIGKILL);
}

// Says how it went, on standard error, and closes the window as a writer would.
gboolean report_and_close(gpointer window) {
  const auto& state = ending_again();
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  const bool message = child != nullptr && GTK_IS_LABEL(child);
  g_printerr("the page ended %d times; reopened without end: %s; page processes now: %s; the window says: %s\n",
             state.ended, state.endless ? "yes" : "no", own_web_process() > 0 ? "some" : "none",
             message ? gtk_label_get_text(GTK_LABEL(child)) : "(no message)");
  gtk_window_close(GTK_WINDOW(window));
  return G_SOURCE_REMOVE;
}

gboolean watch_the_page(gpointer) {
  auto& state = ending_again();
  GtkWindow* window = program_window();
  if (window == nullptr) return G_SOURCE_CONTINUE;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  if (GTK_IS_LABEL(child)) {
    // A page opened after the message would commit, or at least start its process, meanwhile.
    // The wait can only miss such a fault on a very slow machine, never fail a good run.
    g_timeout_add(3000, &report_and_close, window);
    return G_SOURCE_REMOVE;
  }
  if (state.endless) {
    report_and_close(window);
    return G_SOURCE_REMOVE;
  }
  auto* view = WEBKIT_WEB_VIEW(child);
  if (!state.watching) {
    state.watching = true;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                       if (event == WEBKIT_LOAD_COMMITTED) end_the_page();
                     }),
                     nullptr);
  }
  // The first page may have committed before the watch began.
  if (state.ended == 0 && !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view) != nullptr) {
    end_the_page();
  }
  return G_SOURCE_CONTINUE;
}

[[noreturn]] void end_the_page_again_and_again() {
  g_timeout_add(50, &watch_the_page, nullptr);
  qb::run();
}

TEST(ShellPageEnding, APageThatEndsAgainAndAgainIsNotOpenedForEverAndTheProgramStillCloses) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The run uses this test's folders, which this process removes.
  setenv("QB_TEST_ROOT", test_folders().root.c_str(), 1);
  const std::string said =
      "the page ended [0-9]+ times; reopened without end: no; page processes now: none; "
      "the window says: [^\n]*stopped several times[^\n]*\n[^\n]*Restart Quillborne";
  EXPECT_EXIT(end_the_page_again_and_again(), ::testing::ExitedWithCode(0), said);
}

}  // namespace
}  // namespace qb::testing
