/*
 * Drives the embedded front end from native code for the benchmarks. wait_for runs the GLib main
 * loop until a condition holds or a timeout passes, and js runs a script body in the page and
 * waits, through wait_for, for its result as a JSON string. page_has and open_new_book_with are
 * built on js. start_program creates the shell host and checks that it is ready.
 * open_new_book_with then clicks through the library and the template dialog, pastes a chapter and
 * waits for the save.
 */
#include "page_driver.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <utility>

#include "app_context.h"
#include "lib/run.h"

namespace qb::bench {

bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The 5 ms timer makes the blocking iteration return at least every 5 ms, so a condition that
    // changes without any event is still checked again. If another event woke the loop first, the
    // timer is destroyed, so timers do not pile up.
    const guint tick = g_timeout_add(
        5, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    if (GSource* source = g_main_context_find_source_by_id(nullptr, tick)) g_source_destroy(source);
  }
  return true;
}

std::optional<std::string> js(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool done = false;
    std::optional<std::string> text;
  };
  auto outcome = std::make_shared<Outcome>();
  // The async wrapper lets a body use await and return. JSON.stringify turns the result into text,
  // so a body that returns true gives "true" and one that returns 'placed' gives "\"placed\"".
  const std::string wrapped = "return JSON.stringify(await (async () => {\n" + body + "\n})());";
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), static_cast<gssize>(wrapped.size()), nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        // The callback owns the heap copy of the shared_ptr, so the Outcome stays alive even when
        // js timed out and returned before this runs.
        std::unique_ptr<std::shared_ptr<Outcome>> holder(static_cast<std::shared_ptr<Outcome>*>(data));
        Outcome& out = **holder;
        out.done = true;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        // When the script throws, done is still set but text stays empty, so js returns nullopt.
        if (value == nullptr) return;
        if (jsc_value_is_string(value)) {
          char* text = jsc_value_to_string(value);
          out.text = text;
          g_free(text);
        }
        g_object_unref(value);
      },
      new std::shared_ptr<Outcome>(outcome));
  if (!wait_for([&] { return outcome->done; }, std::chrono::seconds(60))) return std::nullopt;
  return outcome->text;
}

bool page_has(WebKitWebView* view, const std::string& selector) {
  // Dumping the selector as JSON quotes and escapes it as a JavaScript string literal.
  return js(view, "return document.querySelector(" + nlohmann::json(selector).dump() + ") !== null;") == "true";
}

Result<std::unique_ptr<shell::gtk::GtkHost>> start_program() {
  auto host = shell::gtk::GtkHost::create(program_builder(), config::app_context(generated::front_end_tables()));
  if (!host) return host;
  if (!host.value()->ready()) return fail("ready step");
  return host;
}

const char* open_new_book_with(WebKitWebView* view, const std::string& chapter) {
  const auto seconds = [](int n) { return std::chrono::milliseconds(n * 1000); };
  if (!wait_for([&] { return page_has(view, ".workspace-header .btn.primary"); }, seconds(60))) return "library";
  js(view, "document.querySelector('.workspace-header .btn.primary').click(); return true;");
  if (!wait_for([&] { return page_has(view, ".template-dialog .tpl"); }, seconds(20))) return "templates";
  js(view, "document.querySelector('.template-dialog .tpl').click(); return true;");
  if (!wait_for([&] { return page_has(view, ".cm-content"); }, seconds(20))) return "editor";
  // A paste as the clipboard gives it, so the chapter goes the way a writer's would.
  const auto pasted = js(view, R"(
    const content = document.querySelector('.cm-content');
    content.focus();
    getSelection().selectAllChildren(content);
    getSelection().collapseToEnd();
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const data = new DataTransfer();
    data.setData('text/plain', )" + nlohmann::json(chapter).dump() +
                                   R"();
    content.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    for (let i = 0; i < 30; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
    return true;)");
  if (!pasted) return "paste";
  // The status reaching the saved state shows that the pasted chapter has been stored.
  if (!wait_for([&] { return page_has(view, ".status[data-state=saved]"); }, seconds(60))) return "save";
  return nullptr;
}

}  // namespace qb::bench
