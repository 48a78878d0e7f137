#pragma once

// What the desktop benchmark probes need to drive the real front end in the
// shell's web view: a main-loop wait and a script call. Main thread only.

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace qb::bench {

// Runs the GTK main loop until `condition` holds or `timeout` passes.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Runs the body of an async function in the page; its result as JSON text.
std::optional<std::string> js(WebKitWebView* view, const std::string& body);

// Whether `selector` names an element of the page right now.
bool page_has(WebKitWebView* view, const std::string& selector);

}  // namespace qb::bench
