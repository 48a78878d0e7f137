#include "page_driver.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace qb::bench {

bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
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
  const std::string wrapped = "return JSON.stringify(await (async () => {\n" + body + "\n})());";
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), static_cast<gssize>(wrapped.size()), nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> holder(static_cast<std::shared_ptr<Outcome>*>(data));
        Outcome& out = **holder;
        out.done = true;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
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
  return js(view, "return document.querySelector(" + nlohmann::json(selector).dump() + ") !== null;") == "true";
}

}  // namespace qb::bench
