// Page helper of the first-text benchmark. Not part of the program.
//
//   qb_first_text_page prepare <chapter.md>
//     starts the real shell with the embedded front end, makes a new book on
//     the library page, pastes the chapter at the end of its first chapter,
//     waits until the status line says it is saved and ends: the data folder
//     (XDG_DATA_HOME) then opens on that chapter at the next start.
//   qb_first_text_page start [style.css]
//     starts the shell as the program does; with a style sheet, that sheet is
//     added to the page as a user style sheet first (for trying out what a
//     change of the program's styles would buy, without a rebuild).
//   qb_first_text_page bare <chapter.md>
//     the floor: a bare GTK window of the program's size with a web view of
//     the engine's defaults showing the chapter's paragraphs as plain HTML; it
//     runs until it is ended.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "lib/page_driver.h"
#include "shell/gtk/gtk_host.h"

namespace {

using qb::bench::js;
using qb::bench::wait_for;

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int fail(const char* step);

// Injected before the page's scripts in `start`: when each milestone first
// appears in the document, and the animation frame after it (the frame that
// will draw it), in the page's own clock.
constexpr const char* kMilestones = R"(
  (() => {
    const marks = (window.__qbMarks = {});
    const watch = { loading: '.loading', library: '.workspace-library', titlebar: '.titlebar', lines: '.cm-line' };
    const seen = () => {
      for (const [name, selector] of Object.entries(watch)) {
        if (marks[name] === undefined && document.querySelector(selector)) {
          marks[name] = performance.now();
          requestAnimationFrame(() => (marks[name + 'Frame'] = performance.now()));
        }
      }
    };
    new MutationObserver(seen).observe(document, { childList: true, subtree: true });
  })();)";

// Prints the page's milestones, its resources and its clock's origin as one JSON line on stderr.
constexpr const char* kReport = R"(
  return {
    timeOrigin: performance.timeOrigin,
    marks: window.__qbMarks ?? {},
    resources: performance.getEntriesByType('resource').map((entry) => ({
      name: entry.name.replace(/^.*\//, ''), start: Math.round(entry.startTime), end: Math.round(entry.responseEnd),
    })),
  };)";

int start(const char* style) {
  auto host = qb::bench::start_program();
  if (!host) return fail(host.error().c_str());
  auto& app = *host.value();
  if (style != nullptr) {
    WebKitWebView* view = app.main_window()->web_view();
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(read_file(style).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                    WEBKIT_USER_STYLE_LEVEL_AUTHOR, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view), sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  WebKitWebView* view = app.main_window()->web_view();
  WebKitUserScript* milestones = webkit_user_script_new(kMilestones, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), milestones);
  webkit_user_script_unref(milestones);
  if (!wait_for([&] { return false; }, std::chrono::milliseconds(4000))) {
    if (auto report = js(view, kReport)) std::fprintf(stderr, "page %s\n", report->c_str());
  }
  gtk_main();
  return 0;
}

int fail(const char* step) {
  std::fprintf(stderr, "first-text page: %s\n", step);
  return 1;
}

int prepare(const std::string& chapter) {
  auto host = qb::bench::start_program();
  if (!host) return fail(host.error().c_str());
  auto& app = *host.value();
  if (const char* failed = qb::bench::open_new_book_with(app.main_window()->web_view(), chapter)) return fail(failed);
  app.release();
  return 0;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

int bare(const std::string& chapter) {
  std::ostringstream html;
  html << "<!doctype html><meta charset=utf-8><body style=\"font:21px Georgia,serif;line-height:1.72;"
          "max-width:64ch;margin:56px auto\">";
  std::istringstream lines(chapter);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) html << "<p>" << escaped(line) << "</p>";
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.str().c_str(), "about:blank");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "start") return start(argc >= 3 ? argv[2] : nullptr);
  if (argc < 3) return fail("usage: qb_first_text_page prepare|bare <chapter.md>");
  const std::string mode = argv[1];
  const std::string chapter = read_file(argv[2]);
  if (mode == "prepare") {
    gtk_init(&argc, &argv);
    return prepare(chapter);
  }
  if (mode == "bare") {
    gtk_init(&argc, &argv);
    return bare(chapter);
  }
  return fail("usage: qb_first_text_page prepare|bare <chapter.md>");
}
