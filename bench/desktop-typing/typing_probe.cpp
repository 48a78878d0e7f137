// Typing probe for the benchmark: starts the real shell with the embedded
// front end as the program does, makes a new book through the library page,
// pastes a long chapter into its editor, puts the caret in a paragraph in the
// middle of it and types there with real key events, one at a time. Not part
// of the program.
//
//   qb_typing_probe <chapter.md> [keystrokes=300]
//   qb_typing_probe --book <store.js> <open.js> [keystrokes=300]
//
// With --book the probe stores a whole library through the page (store.js),
// reloads, and opens the side panel (open.js) before placing the caret: the
// big book with the sidebar pinned and the versions tab open.
//
// Prints one JSON object: per keystroke, the page's time from the keydown to
// a message posted from the next animation frame (it arrives once that frame
// has been painted), and the time from the native key event to that message
// reaching the native side again.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/page_driver.h"
#include "shell/gtk/gtk_host.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

using qb::bench::js;
using qb::bench::page_has;
using qb::bench::wait_for;

// One key press and release of `c` through GTK's event path.
void press(GtkWidget* widget, char c) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  const guint keyval = c == ' ' ? GDK_KEY_space : gdk_unicode_to_keyval(static_cast<guchar>(c));
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  event->key.type = GDK_KEY_RELEASE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
}

double rounded(double value) { return static_cast<double>(static_cast<long long>(value * 100 + 0.5)) / 100; }

int fail(const char* step) {
  std::fprintf(stderr, "typing probe: %s\n", step);
  return 1;
}

// Pastes the chapter at the end of the new book's first chapter, scrolls to
// its middle and puts the caret inside a plain paragraph there.
constexpr const char* kPlaceCaret = R"(
  const content = document.querySelector('.cm-content');
  let scroller = content;
  while (scroller && !(scroller.scrollHeight > scroller.clientHeight + 10 &&
                       /auto|scroll/.test(getComputedStyle(scroller).overflowY))) {
    scroller = scroller.parentElement;
  }
  // A chapter that fits on screen has nothing to scroll.
  if (scroller) scroller.scrollTop = scroller.scrollHeight / 2;
  for (let i = 0; i < 10; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  const box = scroller ? scroller.getBoundingClientRect() : content.getBoundingClientRect();
  const plainText = (line) => [...line.childNodes].find((node) => node.nodeType === Node.TEXT_NODE &&
                                                            node.data.length > 20);
  const visible = [...content.querySelectorAll('.cm-line')].filter((line) => {
    const r = line.getBoundingClientRect();
    return r.top >= Math.max(box.top, 0) && r.bottom <= Math.min(box.bottom, innerHeight) && plainText(line);
  });
  // Prefer a paragraph below the upper third, away from the chapter's start.
  const lines = [...visible.filter((line) => line.getBoundingClientRect().top > box.top + box.height * 0.3), ...visible];
  if (lines.length === 0) return 'no paragraph on screen';
  content.focus();
  getSelection().collapse(plainText(lines[0]), 10);
  for (let i = 0; i < 3; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  return 'placed';)";

// Each keydown's timestamp to the end of the next rendered frame, and a note
// to the native side once that frame is painted.
constexpr const char* kMeasure = R"(
  const frame = [];
  let pending = [];
  window.bench = { frame };
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const now = performance.now();
    for (const t of pending) frame.push(now - t);
    pending = [];
    window.webkit.messageHandlers.bench.postMessage(frame.length);
  };
  document.addEventListener('keydown', (event) => {
    pending.push(event.timeStamp);
    requestAnimationFrame(() => channel.port2.postMessage(0));
  }, true);
  return true;)";

// With QB_BENCH_PARTS=1, per key, the page's own work beside its time to the frame: the editor's
// update rounds (the flags of each, so a key whose paragraph grew a line shows as the round with
// the height flag), the time in its view plugins, in redrawing its lines and in its measure (which
// forces the engine's style and layout), the time in all animation-frame callbacks, and when the
// last of these ended after the keydown. What a key takes after that is the engine's own.
constexpr const char* kParts = R"(
  const view = document.querySelector('.cm-content')?.cmTile?.root?.view;
  if (!view) return 'no editor view';
  const keys = [];
  let current = null;
  window.bench.parts = keys;
  const done = (part, start) => {
    if (!current) return;
    const now = performance.now();
    current[part] += now - start;
    current.scriptEnd = now - current.start;
  };
  const timed = (object, name, part) => {
    const original = object[name].bind(object);
    object[name] = (...args) => {
      const start = performance.now();
      if (current && part === 'plugins') current.rounds.push(args[0].flags);
      try {
        return original(...args);
      } finally {
        done(part, start);
      }
    };
  };
  timed(view, 'updatePlugins', 'plugins');
  timed(view.docView, 'update', 'redraw');
  timed(view, 'measure', 'measure');
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    raf((time) => {
      const start = performance.now();
      try {
        callback(time);
      } finally {
        done('frameCallbacks', start);
      }
    });
  document.addEventListener('keydown', (event) => {
    current = { start: event.timeStamp, scriptEnd: 0, rounds: [], plugins: 0, redraw: 0, measure: 0, frameCallbacks: 0 };
    keys.push(current);
  }, true);
  return 'timed';)";

// One editable paragraph in place of the front end, with the caret inside.
constexpr const char* kFloorPage = R"(
  document.body.innerHTML = '<p contenteditable="true">the light of early morning fell across the harbour</p>';
  const p = document.querySelector('p');
  p.focus();
  getSelection().collapse(p.firstChild, 10);
  for (let i = 0; i < 3; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  return 'placed';)";

// QB_BENCH_FLOOR=wrap, wrap-clip, wrap-scroller: the floor with 200 paragraphs of text below the
// one typed in, in a column as wide as the editor's, so that a key that makes that paragraph
// grow a line moves the text below, as in the chapter. The text scrolls with the page (wrap),
// is clipped in a box of the window's height that does not scroll (wrap-clip), or scrolls in
// such a box (wrap-scroller, as the editor's own scroller does). `box` is set before this.
constexpr const char* kFloorWrapPage = R"(
  const para = (n) => '<p>' + 'the light of early morning fell across the harbour and the boats '.repeat(n) + '</p>';
  const style = { clip: 'height:100vh;overflow:hidden;', scroller: 'height:100vh;overflow:auto;' }[box] ?? '';
  document.body.innerHTML = '<div style="' + style + 'width:700px;margin:0 auto;font:18px/1.6 serif">' +
    '<p contenteditable="true">the light of early morning fell across the harbour</p>' +
    Array.from({ length: 200 }, (_, i) => para(1 + (i % 7))).join('') + '</div>';
  const p = document.querySelector('p');
  p.scrollIntoView({ block: 'center' });
  p.focus();
  getSelection().collapse(p.firstChild, 10);
  for (let i = 0; i < 3; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  return 'placed';)";

// The floor page QB_BENCH_FLOOR asks for: "1" the bare paragraph, "wrap…" the one with text below.
std::string floor_page(const std::string& floor) {
  if (floor == "1") return kFloorPage;
  const std::string box = floor.starts_with("wrap-") ? floor.substr(5) : std::string();
  return "const box = '" + box + "';" + kFloorWrapPage;
}

// Makes a new book through the library page, pastes `chapter` at the end of
// its first chapter, waits for the save, then puts the caret in a paragraph
// in the middle of the chapter. Nothing, or the step that failed.
const char* open_long_chapter(WebKitWebView* view, const std::string& chapter) {
  if (const char* failed = qb::bench::open_new_book_with(view, chapter)) return failed;
  if (js(view, kPlaceCaret) != "\"placed\"") return "caret";
  return nullptr;
}

// Stores the big book's library as the guest's, reloads so that the front
// end loads it, waits for its open chapter and opens the side panel.
const char* open_big_book(WebKitWebView* view, const std::string& store, const std::string& open) {
  const auto seconds = [](int n) { return std::chrono::milliseconds(n * 1000); };
  if (!wait_for([&] { return page_has(view, ".workspace-library"); }, seconds(60))) return "library";
  if (js(view, store) != "\"stored\"") return "store";
  webkit_web_view_reload(view);
  if (!wait_for([&] { return page_has(view, ".cm-content"); }, seconds(60))) return "editor";
  if (js(view, open) != "\"opened\"") return "panel";
  if (js(view, kPlaceCaret) != "\"placed\"") return "caret";
  return nullptr;
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return fail("usage: qb_typing_probe <chapter.md> [keystrokes] | --book <store.js> <open.js> [keystrokes]");
  const bool big_book = std::string(argv[1]) == "--book";
  if (big_book && argc < 4) return fail("usage: qb_typing_probe --book <store.js> <open.js> [keystrokes]");
  const std::string chapter = big_book ? std::string() : read_file(argv[1]);
  const int count_arg = big_book ? 4 : 2;
  const int keystrokes = argc > count_arg ? std::atoi(argv[count_arg]) : 300;

  auto host = qb::bench::start_program();
  if (!host) return fail(host.error().c_str());
  auto& app = *host.value();
  WebKitWebView* view = app.main_window()->web_view();
  if (const char* accel = std::getenv("QB_BENCH_ACCEL"); accel != nullptr && std::string(accel) == "never") {
    // Painting without the engine's compositing, for comparison with the program's default.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  int answered = 0;
  Clock::time_point sent;
  std::vector<double> native;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  struct Probe {
    int* answered;
    Clock::time_point* sent;
    std::vector<double>* native;
  } probe{&answered, &sent, &native};
  g_signal_connect(content, "script-message-received::bench",
                   G_CALLBACK(+[](WebKitUserContentManager*, gpointer, gpointer data) {
                     auto* p = static_cast<Probe*>(data);
                     p->native->push_back(std::chrono::duration<double, std::milli>(Clock::now() - *p->sent).count());
                     ++*p->answered;
                   }),
                   &probe);

  const auto seconds = [](int n) { return std::chrono::milliseconds(n * 1000); };
  const char* floor = std::getenv("QB_BENCH_FLOOR");
  if (floor != nullptr && (std::string(floor) == "1" || std::string(floor).starts_with("wrap"))) {
    // The engine's own floor: the same page with one editable paragraph (and text below it).
    if (!wait_for([&] { return page_has(view, "#root > *"); }, seconds(60))) return fail("page");
    if (js(view, floor_page(floor)) != "\"placed\"") return fail("floor");
  } else if (big_book) {
    if (const char* failed = open_big_book(view, read_file(argv[2]), read_file(argv[3]))) return fail(failed);
  } else if (const char* failed = open_long_chapter(view, chapter)) {
    return fail(failed);
  }
  if (js(view, kMeasure) != "true") return fail("measure");
  const char* parts = std::getenv("QB_BENCH_PARTS");
  const bool with_parts = parts != nullptr && *parts == '1';
  if (with_parts && js(view, kParts) != "\"timed\"") return fail("parts");

  GtkWidget* widget = GTK_WIDGET(view);
  gtk_widget_grab_focus(widget);
  const std::string keys = "the tide comes in slowly ";
  for (int i = 0; i < keystrokes; ++i) {
    sent = Clock::now();
    press(widget, keys[static_cast<std::size_t>(i) % keys.size()]);
    if (!wait_for([&] { return answered > i; }, seconds(10))) return fail("a keystroke reached no frame");
  }

  const auto page = js(view, R"(
    return {
      frame: window.bench.frame,
      pictures: document.querySelectorAll('.cm-media-img').length,
      formulas: document.querySelectorAll('.cm-media-math, .cm-media-imath').length,
      status: document.querySelector('.status')?.textContent ?? '',
    };)");
  if (!page) return fail("results");
  const json measured = json::parse(*page);
  const auto frame = measured["frame"].get<std::vector<double>>();
  // Every key's time, in order, for finding which keys make the tail.
  if (const char* every = std::getenv("QB_BENCH_EVERY_KEY"); every != nullptr && *every == '1') {
    std::fprintf(stderr, "every key: %s\n", measured["frame"].dump().c_str());
  }
  if (with_parts) {
    const auto parts_json = js(view, "return window.bench.parts;");
    if (parts_json) std::fprintf(stderr, "parts: %s\n", parts_json->c_str());
  }
  const json result = {
      {"status", measured["status"]},
      {"keystrokes", frame.size()},
      {"keyToFrame", {{"medianMs", rounded(quantile(frame, 0.5))}, {"p95Ms", rounded(quantile(frame, 0.95))}}},
      {"nativeKeyToPaintedFrame",
       {{"medianMs", rounded(quantile(native, 0.5))}, {"p95Ms", rounded(quantile(native, 0.95))}}},
      {"onScreen", {{"pictures", measured["pictures"]}, {"formulas", measured["formulas"]}}},
  };
  std::printf("%s\n", result.dump(2).c_str());
  std::fflush(stdout);
  gtk_widget_destroy(GTK_WIDGET(app.main_window()->window()));
  app.release();
  return 0;
}
