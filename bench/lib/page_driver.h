#pragma once

// What the desktop benchmark probes need to drive the real front end in the
// shell's web view: the program started in this process, a main-loop wait, a
// script call and a new book holding a given chapter. Main thread only.

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/result.h"
#include "shell/gtk/gtk_host.h"

namespace qb::bench {

// Starts the program as its own start does (the same builder, the embedded
// front end, the same configuration) and runs its ready step: the host, or
// what failed.
Result<std::unique_ptr<shell::gtk::GtkHost>> start_program();

// Runs the GTK main loop until `condition` holds or `timeout` passes.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Runs the body of an async function in the page; its result as JSON text.
std::optional<std::string> js(WebKitWebView* view, const std::string& body);

// Whether `selector` names an element of the page right now.
bool page_has(WebKitWebView* view, const std::string& selector);

// Makes a new book through the library page, pastes `chapter` at the end of
// its first chapter and waits until it is saved. Nothing, or the step that
// failed ("library", "templates", "editor", "paste", "save").
const char* open_new_book_with(WebKitWebView* view, const std::string& chapter);

}  // namespace qb::bench
