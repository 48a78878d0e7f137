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

#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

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

// The open editor's text as the editor holds it, marks and guide comments included (the live
// preview hides them in the drawn lines); "" without an editor.
std::string editor_doc(TestApp& app) {
  const auto doc = app.js("return String(document.querySelector('.cm-content')?.cmTile?.root?.view?.state.doc ?? '');");
  if (!doc.ok()) return {};
  const auto value = nlohmann::json::parse(doc.value(), nullptr, /*allow_exceptions=*/false);
  return value.is_string() ? value.get<std::string>() : std::string();
}

// Puts the caret right after the first `marker` in the open chapter's text, or at its end when
// `marker` is empty, in the focused editor, as a click would.
bool caret_after(TestApp& app, const std::string& marker) {
  const auto placed = app.js(R"(
    const content = document.querySelector('.cm-content');
    const view = content?.cmTile?.root?.view;
    if (!view) return false;
    const marker = )" + nlohmann::json(marker).dump() +
                             R"(;
    const doc = view.state.doc.toString();
    const at = marker === '' ? doc.length : doc.indexOf(marker) + marker.length;
    view.focus();
    view.dispatch({ selection: { anchor: at }, userEvent: 'select.pointer' });
    await new Promise((resolve) => requestAnimationFrame(resolve));
    return document.activeElement === content;)");
  return placed.ok() && placed.value() == "true";
}

// Whether the page's focus is in the editor.
bool editor_focused(TestApp& app) {
  const auto focused = app.js("return document.activeElement?.closest('.cm-content') != null;");
  return focused.ok() && focused.value() == "true";
}

// How many key presses the page has handled (the shell's page script counts them).
long keys_seen(TestApp& app) {
  const auto seen = app.js("return window.__QUILLBORNE_KEYS_SEEN__ ?? -1;");
  return seen.ok() ? std::atol(seen.value().c_str()) : -1;
}

// Types `keys` a key on each turn of the main loop, as a quick writer's keys come.
void type_on(TestApp& app, std::string_view keys) {
  std::size_t next = 0;
  wait_for([&] {
    if (next == keys.size()) return true;
    app.type(keys.substr(next++, 1));
    return false;
  });
}

// The words the writer types before the page's process ends: none of them holds a "q" or a "y",
// the letters of the keys typed on after it.
constexpr std::string_view kWords = " a1b a2b a3b a4b a5b a6b a7b a8b a9b";
// The keys the writer types on as the page comes back after each ending, two letters that no word
// typed before holds, and what the writer types once the page shows them.
struct TypedOn {
  std::string_view letters;
  std::string_view words;
};
constexpr TypedOn kTypedOn[] = {{"qy", " Typed on after one ending."}, {"xz", " Typed on after two endings."}};

// Waits until what the page shows is stored: the status line says so once the page has drawn
// what the last key changed.
bool wait_stored(TestApp& app) {
  return app.js("await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))); return true;")
             .ok() &&
         wait_for([&] { return page_has(app, ".status[data-state=saved]"); });
}

// Kills the page's process while the writer types `kWords` at the caret, some of them stored and
// the last ones not, and goes on typing `on.letters` by turns as the page comes back, without a
// click, until the page shows some of them; then types `on.words`. True when the page came back
// and took the keys.
bool type_through_an_ending(TestApp& app, const TypedOn& on) {
  const std::string_view stored = kWords.substr(0, kWords.size() / 2);
  type_on(app, stored);
  if (!wait_stored(app)) return false;
  const auto stored_length =
      app.js("return document.querySelector('.cm-content')?.cmTile?.root?.view?.state.doc.length ?? -1;");
  if (!stored_length.ok()) return false;
  type_on(app, kWords.substr(stored.size()));
  // The page keeps the writer's place at the first key after its last write, so that a reopened page
  // knows keys were lost; a key typed within the moment before the process ends, whose place has not
  // left the page yet, leaves nothing to know it by. The writer here has typed on for that moment.
  if (!wait_for([&] {
        const auto kept = app.js(
            "return (JSON.parse(sessionStorage.getItem('quillborne:writer-place') ?? "
            "'null')?.length ?? -1) > " +
            stored_length.value() + ";");
        return kept.ok() && kept.value() == "true";
      }))
    return false;
  const pid_t ended = own_web_process();
  if (ended <= 0) return false;
  app.expect_new_load();
  ::kill(ended, SIGKILL);
  const std::string shows = std::string(on.letters) + on.letters[0];
  std::size_t keys = 0;
  const bool shown = wait_for([&] {
    app.type(on.letters.substr(keys++ % 2, 1));
    return app.wait_loaded(0ms) && editor_doc(app).find(shows) != std::string::npos;
  });
  if (!shown) return false;
  app.type(on.words);
  return wait_for([&] { return editor_doc(app).find(on.words) != std::string::npos; });
}

// `text` is what the writer left between `prefix` and `suffix` after typing through an ending:
// what was stored of `kWords`, and every key the page took after it, in the order typed, and the
// first of them never joined to the word before it.
void expect_typed_on_where_the_writer_was(const std::string& doc, const std::string& prefix, const std::string& suffix,
                                          const TypedOn& on) {
  ASSERT_EQ(doc.rfind(prefix, 0), 0U) << "the text before the caret changed:\n" << doc;
  ASSERT_GE(doc.size(), prefix.size() + suffix.size()) << doc;
  ASSERT_EQ(doc.compare(doc.size() - suffix.size(), suffix.size(), suffix), 0)
      << "the keys did not go where the writer was:\n"
      << doc;
  const std::string typed = doc.substr(prefix.size(), doc.size() - prefix.size() - suffix.size());
  const auto later = typed.find_first_of(on.letters);
  ASSERT_NE(later, std::string::npos) << typed;
  const std::string before = typed.substr(0, later);
  const std::string after = typed.substr(later);
  ASSERT_GE(after.size(), on.words.size()) << typed;
  // The keys taken after the ending, in order: only its two letters, then what was typed once they
  // showed.
  EXPECT_EQ(after.find_first_not_of(on.letters), after.size() - on.words.size()) << typed;
  EXPECT_EQ(after.compare(after.size() - on.words.size(), on.words.size(), on.words), 0) << typed;
  // Before them, what was stored of the words typed before the ending, in order, and a space: the
  // first key after the ending never joins the word before it, which may have lost its last letters.
  ASSERT_FALSE(before.empty()) << "joined to the text before the caret: " << doc;
  EXPECT_EQ(before.back(), ' ') << "joined to the word before: " << typed;
  const bool stored = kWords.substr(0, before.size()) == before ||
                      kWords.substr(0, before.size() - 1) == before.substr(0, before.size() - 1);
  EXPECT_TRUE(stored) << "not what was typed before the ending: " << typed;
}

// A book whose chapter holds a few lines below its heading, stored.
bool book_with_a_story(TestApp& app) {
  return start_new_book(app) && caret_at_chapter_end(app) &&
         (app.type("\nThe keeper climbed the stairs and lit the lamp.\nThe sea was calm that night."), true) &&
         wait_for([&] { return editor_doc(app).find("calm that night.") != std::string::npos; }) && wait_stored(app);
}

// The writer types in the middle of a chapter, or at its end, when the page's process ends, and
// goes on typing as the page comes back, without a click: the keys go on where the writer was,
// after what was stored, in order, and never join a word that was there. Twice, since a page
// opened again keeps the writer's place for the next ending as the first did.
void keys_typed_through_endings_go_where_the_writer_was(bool at_end) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(book_with_a_story(app)) << editor_doc(app);
  for (const TypedOn& on : kTypedOn) {
    SCOPED_TRACE(on.words);
    const std::string doc = editor_doc(app);
    const std::string marker = at_end ? "" : "climbed";
    const std::size_t caret = at_end ? doc.size() : doc.find(marker) + marker.size();
    ASSERT_TRUE(caret_after(app, marker)) << doc;
    ASSERT_TRUE(type_through_an_ending(app, on)) << editor_doc(app) << "\nfocus in the editor: " << editor_focused(app);
    EXPECT_TRUE(wait_for([&] { return page_has(app, ".storage-notice .reopened"); }));
    expect_typed_on_where_the_writer_was(editor_doc(app), doc.substr(0, caret), doc.substr(caret), on);
    // And so it is stored.
    ASSERT_TRUE(wait_stored(app));
  }
  const std::string typed = editor_doc(app);
  app.expect_new_load();
  ASSERT_TRUE(app.js("location.reload(); return true;").ok());
  ASSERT_TRUE(app.wait_loaded());
  EXPECT_TRUE(wait_for([&] { return editor_doc(app) == typed; })) << editor_doc(app);
}

TEST(ShellPageEnding, KeysTypedInTheMiddleOfAChapterAsThePageComesBackGoOnWhereTheWriterWas) {
  keys_typed_through_endings_go_where_the_writer_was(/*at_end=*/false);
}

TEST(ShellPageEnding, KeysTypedAtTheChaptersEndAsThePageComesBackGoOnThereInOrderApartFromItsLastWord) {
  keys_typed_through_endings_go_where_the_writer_was(/*at_end=*/true);
}

// Kills the page's process while the writer types `keys` (cycled) wherever the focus is, and goes
// on typing as the page comes back, until it shows the chapter's editor and the notice; then types
// a few more and waits until the page has handled them. False when the page did not come back.
bool type_elsewhere_through_an_ending(TestApp& app, std::string_view keys) {
  type_on(app, keys.substr(0, 3));
  const pid_t ended = own_web_process();
  if (ended <= 0) return false;
  app.expect_new_load();
  ::kill(ended, SIGKILL);
  std::size_t next = 3;
  const bool back = wait_for([&] {
    app.type(keys.substr(next++ % keys.size(), 1));
    return app.wait_loaded(0ms) && page_has(app, ".cm-content") && page_has(app, ".storage-notice .reopened");
  });
  if (!back) return false;
  const long seen = keys_seen(app);
  constexpr std::string_view kMore = "lighthouse";
  type_on(app, kMore);
  return wait_for([&] { return keys_seen(app) >= seen + static_cast<long>(kMore.size()); });
}

// The writer types in the contents' search field, or in a note just opened, when the page's
// process ends, and goes on typing as the page comes back: those keys never go into the chapter
// the page opens on. The keys typed in the search field are lost with its query; a page that
// opens on the note may take them there.
void keys_meant_elsewhere_stay_out_of_the_chapter(bool note) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(book_with_a_story(app)) << editor_doc(app);
  // The contents sidebar pinned (it stays so after a reload).
  ASSERT_TRUE(page_click(app, ".titlebar button[title$='(⌘\\\\)']"));
  ASSERT_TRUE(wait_for([&] { return !open_chapter(app).empty(); }));
  const std::string chapter = open_chapter(app);
  if (note) {
    // A note, made and left, so that the page stores the chapter as the open one.
    ASSERT_TRUE(page_click(app, ".notes-head button"));
    ASSERT_TRUE(wait_for([&] { return page_has(app, ".tree > .row.note.active"); }));
    ASSERT_TRUE(page_click(app, (".tree > .row[data-id='" + chapter + "']").c_str()));
    ASSERT_TRUE(
        wait_for([&] { return open_chapter(app) == chapter && editor_doc(app).find("calm") != std::string::npos; }));
    ASSERT_TRUE(wait_stored(app));
  }
  const std::string doc = editor_doc(app);
  ASSERT_TRUE(caret_after(app, "climbed"));
  if (note) {
    ASSERT_TRUE(page_click(app, ".tree > .row.note"));
    ASSERT_TRUE(wait_for([&] { return open_chapter(app) != chapter && editor_focused(app); }));
  } else {
    ASSERT_TRUE(app.js("document.querySelector('.sidebar .search input').focus(); return true;").ok());
  }
  ASSERT_TRUE(type_elsewhere_through_an_ending(app, "beacon")) << editor_doc(app);
  if (open_chapter(app) != chapter) {
    // The page opened on the note itself: the keys may go there.
    std::printf("the page came back on the note\n");
    return;
  }
  EXPECT_EQ(editor_doc(app), doc);
  EXPECT_FALSE(editor_focused(app));
}

TEST(ShellPageEnding, KeysTypedInTheSearchFieldAsThePageComesBackNeverGoIntoTheChapter) {
  keys_meant_elsewhere_stay_out_of_the_chapter(/*note=*/false);
}

TEST(ShellPageEnding, KeysTypedInANoteJustOpenedAsThePageComesBackNeverGoIntoTheChapter) {
  keys_meant_elsewhere_stay_out_of_the_chapter(/*note=*/true);
}

// Whether the page has kept the writer's place with the caret right after the first `marker` of the
// open chapter.
bool place_kept_after(TestApp& app, const std::string& marker) {
  const auto kept = app.js(R"(
    const doc = String(document.querySelector('.cm-content')?.cmTile?.root?.view?.state.doc ?? '');
    const marker = )" + nlohmann::json(marker).dump() +
                           R"(;
    const place = JSON.parse(sessionStorage.getItem('quillborne:writer-place') ?? 'null');
    return place?.pos === doc.indexOf(marker) + marker.length;)");
  return kept.ok() && kept.value() == "true";
}

// How the writer goes on after the caret was put right after `marker`.
struct FirstKey {
  const char* name;
  const char* marker;
  // Whether the page's process ends before the writer goes on.
  bool ending;
  // Whether the writer had typed on when it ended, those keys lost with the page.
  bool keys_lost;
  // Whether the writer clicks at the caret's place before typing on.
  bool click;
};

// The case's name in the test's report.
void PrintTo(const FirstKey& first_key, std::ostream* out) { *out << first_key.name; }

class ShellPageEndingFirstKey : public ::testing::TestWithParam<FirstKey> {};

// The writer puts the caret somewhere in a chapter, perhaps inside a word to mend it, and stops;
// the page's process may end, and the writer then types on with no click. The keys go in exactly at
// the caret: a space goes before the first key only where keys were lost there (the tests above),
// never where nothing was lost, never where the writer clicked first, and never with no ending.
TEST_P(ShellPageEndingFirstKey, GoesInExactlyWhereTheCaretIs) {
  const FirstKey& c = GetParam();
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(book_with_a_story(app)) << editor_doc(app);
  const std::string stored = editor_doc(app);
  const std::size_t caret = stored.find(c.marker) + std::string(c.marker).size();
  ASSERT_TRUE(caret_after(app, c.marker)) << stored;
  // Everything stored, and the place kept where the caret stands: the writer has stopped.
  ASSERT_TRUE(wait_for([&] { return place_kept_after(app, c.marker); })) << stored;
  ASSERT_TRUE(wait_stored(app));
  if (c.ending) {
    if (c.keys_lost) type_on(app, " lost");
    const pid_t ended = own_web_process();
    ASSERT_GT(ended, 0);
    app.expect_new_load();
    ASSERT_EQ(::kill(ended, SIGKILL), 0);
    // Keys typed just before the ending are lost unless a busy page stored them first.
    ASSERT_TRUE(wait_for([&] {
      return app.wait_loaded(0ms) && page_has(app, ".storage-notice .reopened") &&
             editor_doc(app).rfind(stored.substr(0, caret), 0) == 0;
    })) << editor_doc(app);
    if (!c.keys_lost) ASSERT_EQ(editor_doc(app), stored);
    if (!c.click) ASSERT_TRUE(wait_for([&] { return editor_focused(app); })) << page_focus(app);
  }
  const std::string base = editor_doc(app);
  if (c.click) ASSERT_TRUE(caret_after(app, c.marker));
  constexpr const char* kKeys = "MKzz0";
  app.type(kKeys);
  ASSERT_TRUE(wait_for([&] { return editor_doc(app).find(kKeys) != std::string::npos; })) << editor_doc(app);
  EXPECT_EQ(editor_doc(app), base.substr(0, caret) + kKeys + base.substr(caret));
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellPageEndingFirstKey,
                         ::testing::Values(FirstKey{"InsideAWordNothingLost", "clim", true, false, false},
                                           FirstKey{"AtAWordsEndNothingLost", "climbed", true, false, false},
                                           FirstKey{"AtAWordsEndKeysLostButAClickFirst", "climbed", true, true, true},
                                           FirstKey{"InsideAWordWithNoEnding", "clim", false, false, false},
                                           FirstKey{"AtAWordsEndWithNoEnding", "climbed", false, false, false}),
                         [](const ::testing::TestParamInfo<FirstKey>& info) { return std::string(info.param.name); });

// One step of a writer's act: a key pressed with its modifiers, letters typed, or a click at the
// place that a page script names (the body of a function that returns [x, y]).
struct ActKey {
  guint keyval = 0;
  GdkModifierType modifiers = static_cast<GdkModifierType>(0);
  std::string_view letters;
  const char* place = nullptr;
};
constexpr ActKey press(guint keyval, GdkModifierType modifiers = static_cast<GdkModifierType>(0)) {
  return {keyval, modifiers, {}, nullptr};
}
constexpr ActKey letters(std::string_view typed) { return {0, static_cast<GdkModifierType>(0), typed, nullptr}; }
constexpr ActKey click(const char* place) { return {0, static_cast<GdkModifierType>(0), {}, place}; }

// Places for a click: the start of the chapter's last line, and the room below the text. (A click in
// the margin beside the text puts the engine's caret somewhere of its own choosing, not the same
// from one run to the next, so it has no single outcome to compare.)
constexpr const char* kInTheText = R"(
  const view = document.querySelector('.cm-content').cmTile.root.view;
  const box = view.coordsAtPos(view.state.doc.toString().indexOf('The sea') + 1);
  return [box.left, (box.top + box.bottom) / 2];)";
constexpr const char* kBelowTheText = R"(
  const view = document.querySelector('.cm-content').cmTile.root.view;
  const page = view.contentDOM.getBoundingClientRect();
  return [(page.left + page.right) / 2, Math.min(page.bottom + 20, view.scrollDOM.getBoundingClientRect().bottom - 4)];)";

// What the writer does once the page is back, before typing on.
struct WritersAct {
  const char* name;
  std::vector<ActKey> steps;
};

void PrintTo(const WritersAct& act, std::ostream* out) { *out << act.name; }

void act_out(TestApp& app, const WritersAct& act) {
  for (const ActKey& key : act.steps) {
    if (key.place != nullptr) {
      const auto place = app.js(key.place);
      ASSERT_TRUE(place.ok()) << place.error();
      const auto xy = nlohmann::json::parse(place.value(), nullptr, /*allow_exceptions=*/false);
      ASSERT_TRUE(xy.is_array() && xy.size() == 2 && xy[0].is_number() && xy[1].is_number()) << place.value();
      // A hand lets go of the button before it types: the keys wait until the page has had the click.
      ASSERT_TRUE(app.js("window.__clicked = false; addEventListener('mouseup', () => { window.__clicked = true; }, "
                         "{ capture: true, once: true }); return true;")
                      .ok());
      app.click(xy[0].get<double>(), xy[1].get<double>());
      ASSERT_TRUE(wait_for([&] {
        const auto clicked = app.js("return window.__clicked;");
        return clicked.ok() && clicked.value() == "true";
      }));
    } else if (key.letters.empty()) {
      app.press(key.keyval, key.modifiers);
    } else {
      app.type(key.letters);
    }
  }
}

// The place of the editor's caret, or -1.
long caret_at(TestApp& app) {
  const auto head =
      app.js("return document.querySelector('.cm-content')?.cmTile?.root?.view?.state.selection.main.head ?? -1;");
  return head.ok() ? std::atol(head.value().c_str()) : -1;
}

// Puts the editor's text back to `text` and waits until it is stored, with the caret right after
// `marker` and the writer's place kept there.
bool start_again_from(TestApp& app, const std::string& text, const std::string& marker) {
  const auto put = app.js(R"(
    const view = document.querySelector('.cm-content')?.cmTile?.root?.view;
    if (!view) return false;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: )" +
                          nlohmann::json(text).dump() + R"( } });
    return true;)");
  if (!put.ok() || put.value() != "true") return false;
  return editor_doc(app) == text && caret_after(app, marker) &&
         wait_for([&] { return place_kept_after(app, marker); }) && wait_stored(app);
}

class ShellPageEndingWritersKeys : public ::testing::TestWithParam<WritersAct> {};

// The writer stops at the end of a line in the middle of a chapter; the page's process ends, and
// once the page is back the writer moves the caret with the keyboard (perhaps after typing a
// letter), or with a click, and types on. The reopened editor holds its caret against the engine's own moves,
// but every key of the writer's does what it does on a page that never ended: the chapter comes
// out the same as when the same act is done, from the same text and caret, before the ending.
TEST_P(ShellPageEndingWritersKeys, WorkAsOnAPageThatNeverEnded) {
  const WritersAct& act = GetParam();
  constexpr const char* kMarker = "lit the lamp.";
  constexpr const char* kKeys = "MKzz0";
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(book_with_a_story(app)) << editor_doc(app);
  const std::string base = editor_doc(app);

  // The same act on this page, which has not ended.
  ASSERT_TRUE(start_again_from(app, base, kMarker)) << editor_doc(app);
  const long caret = caret_at(app);
  ASSERT_NO_FATAL_FAILURE(act_out(app, act));
  app.type(kKeys);
  ASSERT_TRUE(wait_for([&] { return editor_doc(app).find(kKeys) != std::string::npos; })) << editor_doc(app);
  ASSERT_TRUE(wait_stored(app));
  const std::string never_ended = editor_doc(app);
  const auto marker_end = base.find(kMarker) + std::string(kMarker).size();
  ASSERT_NE(never_ended, base.substr(0, marker_end) + kKeys + base.substr(marker_end)) << "the act did nothing";

  // Back to the same text and caret, stored; then the page's process ends.
  ASSERT_TRUE(start_again_from(app, base, kMarker)) << editor_doc(app);
  const pid_t ended = own_web_process();
  ASSERT_GT(ended, 0);
  app.expect_new_load();
  ASSERT_EQ(::kill(ended, SIGKILL), 0);
  ASSERT_TRUE(wait_for([&] {
    return app.wait_loaded(0ms) && page_has(app, ".storage-notice .reopened") && editor_focused(app) &&
           caret_at(app) == caret;
  })) << "caret "
      << caret_at(app) << " for " << caret << ", focus on " << page_focus(app);
  ASSERT_EQ(editor_doc(app), base);
  ASSERT_NO_FATAL_FAILURE(act_out(app, act));
  app.type(kKeys);
  ASSERT_TRUE(wait_for([&] { return editor_doc(app).find(kKeys) != std::string::npos; })) << editor_doc(app);
  ASSERT_TRUE(wait_stored(app));
  const std::string after_ending = editor_doc(app);
  EXPECT_TRUE(after_ending == never_ended) << "after the ending:\n"
                                           << after_ending << "\n\nwith no ending:\n"
                                           << never_ended;
}

// Keys as a keyboard sends them, modifiers pressed on their own first; then the writer's clicks.
const std::vector<WritersAct> kWritersActs = {
    {"LeftLeft", {press(GDK_KEY_Left), press(GDK_KEY_Left)}},
    {"Home", {press(GDK_KEY_Home)}},
    {"Up", {press(GDK_KEY_Up)}},
    {"Down", {press(GDK_KEY_Down)}},
    {"EndAfterHomeAndALetter", {press(GDK_KEY_Home), letters("x"), press(GDK_KEY_End)}},
    {"PageUp", {press(GDK_KEY_Page_Up)}},
    {"ALetterThenLeftLeft", {letters("x"), press(GDK_KEY_Left), press(GDK_KEY_Left)}},
    {"ShiftLeftTwice", {press(GDK_KEY_Left, GDK_SHIFT_MASK), press(GDK_KEY_Left, GDK_SHIFT_MASK)}},
    {"CtrlLeft", {press(GDK_KEY_Left, GDK_CONTROL_MASK)}},
    {"CtrlHome", {press(GDK_KEY_Home, GDK_CONTROL_MASK)}},
    {"BackSpaceTwice", {press(GDK_KEY_BackSpace), press(GDK_KEY_BackSpace)}},
    {"Delete", {press(GDK_KEY_Delete)}},
    {"Enter", {press(GDK_KEY_Return)}},
    {"AClickInTheText", {click(kInTheText)}},
    {"AClickBelowTheText", {click(kBelowTheText)}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShellPageEndingWritersKeys, ::testing::ValuesIn(kWritersActs),
                         [](const ::testing::TestParamInfo<WritersAct>& info) { return std::string(info.param.name); });

// Processes that keep every core busy while they live, as a machine running other builds and tests
// is: the page then starts, and handles keys, late and in bursts.
class BusyMachine {
 public:
  explicit BusyMachine(long processes) {
    for (long i = 0; i < processes; ++i) {
      const pid_t child = ::fork();
      if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
      }
      if (child > 0) children_.push_back(child);
    }
  }
  ~BusyMachine() {
    for (const pid_t child : children_) ::kill(child, SIGKILL);
    for (const pid_t child : children_) ::waitpid(child, nullptr, 0);
  }
  BusyMachine(const BusyMachine&) = delete;
  BusyMachine& operator=(const BusyMachine&) = delete;

 private:
  std::vector<pid_t> children_;
};

// A writer typing random letters, a key every 25 ms, from the main loop, whatever else the test
// waits for meanwhile.
class Typist {
 public:
  explicit Typist(TestApp& app) : app_(app) { source_ = g_timeout_add(25, &Typist::key, this); }
  ~Typist() { stop(); }
  Typist(const Typist&) = delete;
  Typist& operator=(const Typist&) = delete;

  void stop() {
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
  }
  const std::string& typed() const { return typed_; }

 private:
  static gboolean key(gpointer self) {
    auto* typist = static_cast<Typist*>(self);
    const char letter = static_cast<char>('a' + std::uniform_int_distribution<int>(0, 25)(typist->random_));
    typist->typed_.push_back(letter);
    typist->app_.type(std::string_view(&letter, 1));
    return G_SOURCE_CONTINUE;
  }

  TestApp& app_;
  std::mt19937 random_{std::random_device{}()};
  std::string typed_;
  guint source_ = 0;
};

// Whether `between`, what the page holds between the text it started a round with and the keys
// typed once it was back, is what it may hold of `earlier`, the keys typed before: those it had
// stored before the ending, then, perhaps after a space that keeps them apart, the last of those
// that reached the page as it came back, each run in the order typed.
bool kept_in_order(const std::string& between, const std::string& earlier) {
  for (std::size_t stored = 0; stored <= std::min(between.size(), earlier.size()); ++stored) {
    if (earlier.compare(0, stored, between, 0, stored) != 0) break;
    std::string rest = between.substr(stored);
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    if (rest.size() <= earlier.size() - stored && earlier.compare(earlier.size() - rest.size(), rest.size(), rest) == 0)
      return true;
  }
  return false;
}

// The writer types at the end of a chapter from a moment before the page's process ends until a
// while after the page is back, with no click, kill after kill, on a machine kept busy. Every key
// typed once the editor is back goes in at the end, in the order typed, and what the page had
// stored before the ending stays as it was: no key goes into older text.
TEST(ShellPageEnding, KeysTypedAtTheEndThroughRepeatedEndingsOnABusyMachineStayAtTheEndInOrder) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(book_with_a_story(app)) << editor_doc(app);
  ASSERT_TRUE(caret_after(app, ""));
  ASSERT_TRUE(wait_stored(app));
  const BusyMachine busy(::sysconf(_SC_NPROCESSORS_ONLN));
  // The program stops opening the page again at its third ending within a minute.
  constexpr auto kApart = 31s;
  constexpr int kEndings = 5;
  auto last_ending = std::chrono::steady_clock::now() - kApart;
  for (int ending = 1; ending <= kEndings; ++ending) {
    SCOPED_TRACE("ending " + std::to_string(ending));
    wait_for([&] { return std::chrono::steady_clock::now() - last_ending >= kApart; }, 2 * kApart);
    const std::string stored = editor_doc(app);
    Typist typist(app);
    const auto started = std::chrono::steady_clock::now();
    wait_for([&] { return std::chrono::steady_clock::now() - started >= 600ms; });
    const pid_t ended = own_web_process();
    ASSERT_GT(ended, 0);
    app.expect_new_load();
    ASSERT_EQ(::kill(ended, SIGKILL), 0);
    last_ending = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_for([&] { return app.wait_loaded(0ms) && page_has(app, ".cm-content"); }));
    const std::size_t back = typist.typed().size();
    const auto shown = std::chrono::steady_clock::now();
    wait_for([&] { return std::chrono::steady_clock::now() - shown >= 1500ms; });
    typist.stop();
    const std::string typed = typist.typed();
    const std::string later = typed.substr(back);
    ASSERT_GE(later.size(), 3U);
    // Keys come to a busy page late and in bursts; the last of them shows that all came.
    ASSERT_TRUE(wait_for([&] { return editor_doc(app).find(later.substr(later.size() - 3)) != std::string::npos; }))
        << editor_doc(app);
    ASSERT_TRUE(wait_stored(app));
    const std::string doc = editor_doc(app);
    ASSERT_EQ(doc.rfind(stored, 0), 0U) << "the text stored before the ending changed:\n" << doc;
    ASSERT_GE(doc.size(), stored.size() + later.size()) << doc;
    EXPECT_EQ(doc.substr(doc.size() - later.size()), later) << "typed once the page was back: " << later;
    EXPECT_TRUE(
        kept_in_order(doc.substr(stored.size(), doc.size() - stored.size() - later.size()), typed.substr(0, back)))
        << "typed before the page was back: " << typed.substr(0, back)
        << "\nthe page holds: " << doc.substr(stored.size());
  }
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
