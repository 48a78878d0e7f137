// The writing loop in the desktop program: the real embedded front end boots,
// a new book is made through the library page, text typed on the keyboard
// into the chapter's editor is saved, the writer closes the window, and a new
// process with the same data folder opens the book with that text in it. The
// window is closed either once the status line says the text is saved, or at
// once, before the front end's 600 ms save timer has fired, or at once while
// a busy page has not yet handled most of the keys typed. In a 10 MB chapter,
// where the page takes a good fraction of a second over each key, the program
// ends at once after the last key, by its close button or by SIGTERM. And as
// Ctrl+C in a terminal, a closed terminal or a logout end it: a signal to the
// program's whole process group, the web engine's own processes with it.

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <string>

#include "harness.h"

namespace qb::testing {
namespace {

constexpr const char* kSentence = " Lighthouse keepers count the waves.";
// Fewer keys in the 10 MB chapter: the page still holds most of them when
// the program is told to end.
constexpr const char* kShortSentence = " Gulls wheel over the pier.";

// About 10 MB of prose (1.6 million words), made in the page and pasted at
// the end of the chapter as the clipboard would give it; then the caret goes
// to the end of the chapter's first line, which the editor shows again at the
// top after a restart.
constexpr const char* kLongChapter = R"(
  const words = ['harbour', 'lantern', 'morning', 'keeper', 'tide', 'stone', 'gull', 'rope', 'window', 'salt', 'a', 'the'];
  const paragraphs = [];
  let size = 0;
  for (let p = 0; size < 10 * 1024 * 1024; p++) {
    const paragraph = [];
    for (let w = 0; w < 120; w++) paragraph.push(words[(p * 7 + w * 5 + (w >> 2)) % words.length]);
    const text = paragraph.join(' ') + '.';
    paragraphs.push(text);
    size += text.length + 2;
  }
  const content = document.querySelector('.cm-content');
  content.focus();
  const data = new DataTransfer();
  data.setData('text/plain', '\n\n' + paragraphs.join('\n\n'));
  content.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  for (let i = 0; i < 10; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  return content.querySelector('.cm-line') !== null;)";

constexpr const char* kCaretAtFirstLineEnd = R"(
  const content = document.querySelector('.cm-content');
  // The paste left the chapter's end on screen; the editor draws only the
  // lines near what is on screen.
  for (let box = content; box; box = box.parentElement) box.scrollTop = 0;
  for (let i = 0; i < 10; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  content.focus();
  const line = content.querySelector('.cm-line');
  // A gap stands in for the lines above the first one drawn.
  if (line === null || content.firstElementChild !== line) return false;
  const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
  let last = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) last = node;
  if (last === null) return 'no text';
  getSelection().collapse(last, last.length);
  for (let i = 0; i < 3; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  return document.activeElement === content;)";

// Whether the run `close` works in the 10 MB chapter.
bool long_chapter(const std::string& close) { return close == "long-chapter" || close == "sigterm"; }

// Whether `selector` names an element of the page right now.
// Sends `signal` 100 ms after the last key typed, to this process or to its
// whole process group.
void signal_after_last_key(int signal, bool whole_group) {
  struct Sending {
    int signal;
    bool whole_group;
  };
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 100,
      [](gpointer data) -> gboolean {
        const auto* sending = static_cast<Sending*>(data);
        if (sending->whole_group) {
          ::killpg(::getpgrp(), sending->signal);
        } else {
          ::kill(::getpid(), sending->signal);
        }
        return G_SOURCE_REMOVE;
      },
      new Sending{signal, whole_group}, [](gpointer data) { delete static_cast<Sending*>(data); });
}

// Ends a run the way the writer does: the window's close button.
// The first run: a new book, typing at the end of its first chapter, then
// closing the window (QB_WRITING_CLOSE: "saved" after the status line says the
// write after the last keystroke has landed, "at-once" without waiting).
TEST(DISABLED_WritingRun, Write) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".workspace-header .btn.primary"); }));
  ASSERT_TRUE(app.js("document.querySelector('.workspace-header .btn.primary').click(); return true;").ok());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".template-dialog .tpl"); }));
  ASSERT_TRUE(app.js("document.querySelector('.template-dialog .tpl').click(); return true;").ok());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".cm-content"); }));

  ASSERT_TRUE(caret_at_chapter_end(app));

  const char* close = std::getenv("QB_WRITING_CLOSE");
  ASSERT_NE(close, nullptr);
  if (long_chapter(close)) {
    const auto pasted = app.js(kLongChapter, 120s);
    ASSERT_TRUE(pasted.ok() && pasted.value() == "true") << (pasted.ok() ? pasted.value() : pasted.error());
    ASSERT_TRUE(wait_for([&] { return page_has(app, ".status[data-state=saved]"); }, 300s));
    const auto placed = app.js(kCaretAtFirstLineEnd, 60s);
    ASSERT_TRUE(placed.ok() && placed.value() == "true") << (placed.ok() ? placed.value() : placed.error());
    app.type(kShortSentence);
    if (std::string(close) == "sigterm") {
      // As a logout or `kill` would: the signal comes from outside while the
      // page still works through the keys.
      signal_after_last_key(SIGTERM, /*whole_group=*/false);
    } else {
      gtk_window_close(app.window());
    }
    // However long the page takes over the keys it still holds.
    ASSERT_TRUE(wait_for([&] { return app.host().window_closed(); }, 600s));
    EXPECT_EQ(app.host().ending_signal(), std::string(close) == "sigterm" ? SIGTERM : 0);
    app.host().release();
    std::printf("WRITING-RESULT written\n");
    std::fflush(stdout);
    return;
  }
  if (std::string(close) == "group") {
    // The engine's processes are in the group too, so the signal reaches
    // them as well as the program.
    const pid_t group = ::getpgrp();
    ASSERT_EQ(group, ::getpid()) << "the run must lead a group of its own";
    std::string others;
    for (const auto& process : processes_in_group(group)) {
      if (process.rfind(std::to_string(::getpid()) + " ", 0) != 0) others += process + "; ";
    }
    ASSERT_NE(others.find("WebKitWebProces"), std::string::npos) << others;
    ASSERT_NE(others.find("WebKitNetworkPr"), std::string::npos) << others;
    const int signal = std::atoi(std::getenv("QB_WRITING_SIGNAL"));
    app.type(kSentence);
    // The page has not yet written the keys: it waits 600 ms after the last
    // one, or until it is hidden.
    signal_after_last_key(signal, /*whole_group=*/true);
    ASSERT_TRUE(wait_for([&] { return app.host().window_closed(); }, 300s));
    EXPECT_EQ(app.host().ending_signal(), signal);
    app.host().release();
    std::printf("WRITING-RESULT written\n");
    std::fflush(stdout);
    return;
  }
  if (std::string(close) == "busy") {
    // A page as busy as one holding a very large chapter: every key costs it
    // 60 ms, so the engine still holds most of the sentence when the window
    // is closed, and the page handles those keys after it was hidden.
    ASSERT_TRUE(app.js(R"(
      window.addEventListener('keydown', () => {
        const until = performance.now() + 60;
        while (performance.now() < until) {}
      }, true);
      return true;)")
                    .ok());
    app.type(kSentence);
    std::printf("WRITING-RESULT written\n");
    std::fflush(stdout);
    close_window(app);
    return;
  }
  app.type(kSentence);
  ASSERT_TRUE(wait_for([&] { return editor_text(app).find(kSentence + 1) != std::string::npos; })) << editor_text(app);
  if (std::string(close) == "saved") ASSERT_TRUE(wait_for([&] { return page_has(app, ".status[data-state=saved]"); }));
  std::printf("WRITING-RESULT written\n");
  std::fflush(stdout);
  close_window(app);
}

// The second run, a new process on the same data folder: the book opens again
// with the typed text.
TEST(DISABLED_WritingRun, Read) {
  TestApp app(generated::front_end_tables());
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".cm-content"); }, 300s));
  std::printf("WRITING-RESULT %s\n", nlohmann::json(editor_text(app)).dump().c_str());
  std::fflush(stdout);
  close_window(app);
}

// Runs one of the runs above in a process of its own on `root`, and returns
// what it printed after "WRITING-RESULT ".
std::string run_writing(const std::string& run, const std::string& root, const std::string& close, int signal = 0,
                        pid_t* own_group = nullptr) {
  return run_child_test(
      "WritingRun." + run,
      {{"QB_TEST_ROOT", root}, {"QB_WRITING_CLOSE", close}, {"QB_WRITING_SIGNAL", std::to_string(signal)}},
      "WRITING-RESULT ", own_group);
}

// The text of the chapter after a restart on `root`, as a new process reads it.
std::string text_after_restart(const std::string& root, const std::string& close) {
  const std::string read = run_writing("Read", root, close);
  const auto text = nlohmann::json::parse(read, nullptr, /*allow_exceptions=*/false);
  EXPECT_TRUE(text.is_string()) << read;
  return text.is_string() ? text.get<std::string>() : read;
}

class ShellWriting : public ::testing::TestWithParam<const char*> {};

TEST_P(ShellWriting, TextTypedIntoAChapterIsThereAfterARestart) {
  const std::string close = GetParam();
  const std::string root = test_folders().root + "/writing-" + close;
  ASSERT_EQ(run_writing("Write", root, close), "written");
  const char* typed = long_chapter(close) ? kShortSentence : kSentence;
  const std::string text = text_after_restart(root, close);
  EXPECT_NE(text.find(typed + 1), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(ClosingTheWindow, ShellWriting,
                         ::testing::Values("saved", "at-once", "busy", "long-chapter", "sigterm"),
                         [](const auto& info) {
                           const std::string param = info.param;
                           return param == "saved"          ? "OnceSaved"
                                  : param == "at-once"      ? "AtOnce"
                                  : param == "busy"         ? "WhileThePageIsBusy"
                                  : param == "long-chapter" ? "AtOnceInATenMegabyteChapter"
                                                            : "BySigtermInATenMegabyteChapter";
                         });

// Ctrl+C in a terminal (SIGINT), a closed terminal (SIGHUP) and a logout
// (SIGTERM to every process) signal the engine's processes along with the
// program: they must keep the page until the program has taken its last
// writes, and end with it.
class ShellWritingGroupSignal : public ::testing::TestWithParam<int> {};

TEST_P(ShellWritingGroupSignal, EveryKeyIsKeptAndNoEngineProcessOutlivesTheProgram) {
  const int signal = GetParam();
  const std::string root = test_folders().root + "/writing-group-" + std::to_string(signal);
  pid_t group = 0;
  ASSERT_EQ(run_writing("Write", root, "group", signal, &group), "written");
  ASSERT_GT(group, 0);
  // The engine's processes notice the program's end on their own; zombies
  // (ended, not yet reaped) do not count. Only the engine's: a session bus
  // that GLib starts for the display (dbus-launch, when the desktop gave
  // none) serves every program on it and is not the program's to end.
  std::vector<std::string> left;
  EXPECT_TRUE(wait_for([&] {
    left.clear();
    for (const auto& process : processes_in_group(group)) {
      if (process.find(" WebKit") != std::string::npos) left.push_back(process);
    }
    return left.empty();
  })) << ::testing::PrintToString(left);
  const std::string text = text_after_restart(root, "group");
  EXPECT_NE(text.find(kSentence + 1), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(SignalToTheWholeGroup, ShellWritingGroupSignal, ::testing::Values(SIGINT, SIGHUP, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace qb::testing
