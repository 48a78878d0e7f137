/*
 * Runs the real shell in this test process and drives it the way a writer would. All waiting goes
 * through `wait_for`, which turns the GTK main loop until a condition holds. Because the loop
 * keeps turning, page loads, script replies and synthetic key and pointer events are delivered
 * while a test waits. `test_folders` must run before GLib first reads the XDG folders, so
 * `TestApp` and `main` both call it first. The /proc readers and `run_child_test` cover tests that
 * run a second copy of this program and look at the processes it leaves.
 */
#include "harness.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app_context.h"
#include "shell/plugin.h"

namespace qb::testing {

// Only a condition that is already true returns true with a zero timeout; the condition is checked
// again after each loop iteration, so a condition that turns true just before the deadline still
// counts.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Blocks until some event arrives, but never past a short tick, so the
    // deadline is honoured even when nothing happens.
    guint tick = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
    // May dispatch any ready source, including the page's script replies and load signals that the
    // conditions read.
    g_main_context_iteration(nullptr, TRUE);
    // When another event woke the loop first, the unfired tick is removed here so ticks do not
    // pile up across iterations; a tick that fired has already removed itself.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, tick)) g_source_destroy(source);
  }
  return true;
}

namespace {

// Removes the folders of this run when the process ends, unless a parent
// test lent them (it removes them itself).
struct FolderCleanup {
  // Empty when the folders came from QB_TEST_ROOT, so the destructor leaves the parent's folders
  // alone.
  std::string root;
  ~FolderCleanup() {
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
};

}  // namespace

const TestFolders& test_folders() {
  // Declared before `folders`, so it is built first and destroyed after it, when the process
  // exits.
  static FolderCleanup cleanup;
  static const TestFolders folders = [] {
    TestFolders f;
    // A parent test hands its folders to the runs it starts.
    if (const char* given = std::getenv("QB_TEST_ROOT"); given != nullptr && *given != '\0') {
      // The parent test sets this for each run it starts, so every run shares one set of folders
      // and a later run can see what an earlier one left.
      f.root = given;
    } else {
      char pattern[] = "/tmp/qb-window-XXXXXX";
      f.root = mkdtemp(pattern);
      cleanup.root = f.root;
    }
    f.data_home = f.root + "/data";
    f.home = f.root + "/home";
    for (const char* sub : {"/data", "/cache", "/config", "/home", "/runtime"}) {
      std::filesystem::create_directories(f.root + sub);
    }
    // This replaces the folder's permissions with the owner's read, write and search bits alone.
    std::filesystem::permissions(f.root + "/runtime", std::filesystem::perms::owner_all);
    // Overwrites any value already in the environment, so the program never reads the user's real
    // folders.
    setenv("XDG_DATA_HOME", f.data_home.c_str(), 1);
    setenv("XDG_CACHE_HOME", (f.root + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (f.root + "/config").c_str(), 1);
    setenv("HOME", f.home.c_str(), 1);
    return f;
  }();
  return folders;
}

TestApp::TestApp(const shell::EmbeddedTables& tables, const std::function<void(shell::Builder&)>& customise) {
  test_folders();
  shell::Builder builder;
  // The lambda keeps its own share of the list, so addresses recorded by the host remain readable
  // through `opened()` until both are gone.
  builder.plugin(shell::opener_plugin([opened = opened_](std::string_view url) {
    opened->emplace_back(url);
    return ok_status();
  }));
  if (customise) customise(builder);
  auto host = shell::gtk::GtkHost::create(std::move(builder), config::app_context(tables));
  if (!host) throw std::runtime_error("the shell did not start: " + host.error());
  host_ = std::move(host).value();
  if (auto ready = host_->ready(); !ready) throw std::runtime_error("ready step failed: " + ready.error());
  // Only a finished load sets the flag; `load` and `expect_new_load` clear it before a new load,
  // so a wait cannot be met by the previous page's finish.
  load_handler_ =
      g_signal_connect(view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         if (event == WEBKIT_LOAD_FINISHED) static_cast<TestApp*>(self)->loaded_ = true;
                       }),
                       this);
}

TestApp::~TestApp() {
  // After `close_window` releases the host, the window or its view may be gone, and then there is
  // nothing left to disconnect from.
  if (host_ && host_->main_window() != nullptr && host_->main_window()->web_view() != nullptr) {
    g_signal_handler_disconnect(view(), load_handler_);
  }
}

bool TestApp::wait_loaded(std::chrono::milliseconds timeout) {
  return wait_for([this] { return loaded_; }, timeout);
}

bool TestApp::load(const std::string& path) {
  // A load still under way (the window's first page) ends when this one
  // starts: only the finish of this one counts.
  const std::string uri = "quillborne://localhost" + path;
  // The page takes a `lang` parameter out of its address as it starts, at times before this wait
  // looks: the address without its query is this load too.
  const std::string without_query = uri.substr(0, uri.find('?'));
  loaded_ = false;
  webkit_web_view_load_uri(view(), uri.c_str());
  return wait_for([&] {
    const char* now = webkit_web_view_get_uri(view());
    return loaded_ && now != nullptr && (uri == now || without_query == now) && !webkit_web_view_is_loading(view());
  });
}

// Disconnects every handler on the view whose data pointer is the main window.
void TestApp::allow_foreign_pages() { g_signal_handlers_disconnect_by_data(view(), host_->main_window()); }

namespace {

// Sends one key event to the web view through GTK's event path, with the hardware code that
// GTK's input handling needs to match the key; `state` gets Shift where the key's symbol is on
// its shifted level.
void send_key(GtkWidget* widget, GdkEventType type, guint keyval, guint state) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkEvent* event = gdk_event_new(type);
  // The extra reference is needed because freeing the event releases the window it holds.
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.state = state;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // Only the first hardware mapping for the keyval is used; a keyval with no mapping goes out with
  // keycode 0 and no group.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
    // Level 1 is the shifted level: for '!' on a US layout the event carries Shift even though
    // `type` passed a state of 0.
    if (keys[0].level == 1) event->key.state |= GDK_SHIFT_MASK;
  }
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace

void TestApp::type(std::string_view text) {
  GtkWidget* widget = GTK_WIDGET(view());
  gtk_widget_grab_focus(widget);
  for (const char c : text) {
    // Each byte of `text` is taken as its own code point, so only single-byte characters map to
    // the key they show.
    const guint keyval = c == '\n'     ? GDK_KEY_Return
                         : c == '\x1b' ? GDK_KEY_Escape
                                       : gdk_unicode_to_keyval(static_cast<guchar>(c));
    send_key(widget, GDK_KEY_PRESS, keyval, 0);
    send_key(widget, GDK_KEY_RELEASE, keyval, 0);
  }
}

void TestApp::press(guint keyval, GdkModifierType modifiers) {
  GtkWidget* widget = GTK_WIDGET(view());
  gtk_widget_grab_focus(widget);
  // The modifiers go down one by one before the key and up after it, each its own key event, as a
  // keyboard sends them.
  const std::pair<GdkModifierType, guint> held[] = {{GDK_CONTROL_MASK, GDK_KEY_Control_L},
                                                    {GDK_SHIFT_MASK, GDK_KEY_Shift_L}};
  // Accumulates while the modifiers go down, so each later key carries the ones already held: with
  // Control and Shift, Control_L goes down with state 0, Shift_L with Control, and the key with
  // both.
  guint state = 0;
  for (const auto& [mask, key] : held) {
    if ((modifiers & mask) == 0) continue;
    send_key(widget, GDK_KEY_PRESS, key, state);
    state |= mask;
  }
  send_key(widget, GDK_KEY_PRESS, keyval, state);
  send_key(widget, GDK_KEY_RELEASE, keyval, state);
  // Releases in reverse order, Shift before Control, each release still carrying its own bit
  // before it is cleared.
  for (auto it = std::rbegin(held); it != std::rend(held); ++it) {
    if ((modifiers & it->first) == 0) continue;
    send_key(widget, GDK_KEY_RELEASE, it->second, state);
    state &= ~it->first;
  }
}

void TestApp::click(double x, double y) {
  GtkWidget* widget = GTK_WIDGET(view());
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  // The pointer comes to the place first, as a hand moves it there, then presses and lets go.
  for (const GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->any.send_event = TRUE;
    if (type == GDK_MOTION_NOTIFY) {
      event->motion.time = GDK_CURRENT_TIME;
      event->motion.x = x;
      event->motion.y = y;
    } else {
      event->button.time = GDK_CURRENT_TIME;
      event->button.x = x;
      event->button.y = y;
      event->button.button = 1;
      // The release reports button 1 as held, as it is just before it lifts; the press reports no
      // buttons.
      event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    }
    gdk_event_set_device(event, pointer);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

Result<std::string> TestApp::js(const std::string& body, std::chrono::milliseconds timeout) {
  struct Outcome {
    bool done = false;
    bool ok = false;
    std::string text;
  };
  // Shared with the callback, which may still arrive after a timeout.
  auto outcome = std::make_shared<Outcome>();
  // The body runs inside an async function, so it may await and must return; its value comes back
  // as JSON text, e.g. `return 1 + 1;` yields "2".
  const std::string wrapped = "return JSON.stringify(await (async () => {\n" + body + "\n})());";
  webkit_web_view_call_async_javascript_function(
      view(), wrapped.c_str(), static_cast<gssize>(wrapped.size()), nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> holder(static_cast<std::shared_ptr<Outcome>*>(data));
        Outcome& out = **holder;
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        out.done = true;
        if (value == nullptr) {
          out.text = error != nullptr ? error->message : "unknown failure";
          g_clear_error(&error);
          return;
        }
        out.ok = true;
        if (jsc_value_is_string(value)) {
          char* text = jsc_value_to_string(value);
          out.text = text;
          g_free(text);
        } else {
          // JSON.stringify gives undefined when the body returns nothing or a function, so that
          // result reads as the text "undefined".
          out.text = "undefined";
        }
        g_object_unref(value);
      },
      new std::shared_ptr<Outcome>(outcome));
  // A timeout does not cancel the call; the script can still finish in the page later.
  if (!wait_for([&] { return outcome->done; }, timeout)) return fail("timed out");
  if (!outcome->ok) return fail(outcome->text);
  return outcome->text;
}

std::string run_child_test(const std::string& test, const std::vector<std::pair<std::string, std::string>>& env,
                           const std::string& marker, pid_t* own_group) {
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  // For `test` "Suite.Name" this becomes "--gtest_filter=DISABLED_Suite.Name", and the flag on the
  // next line lets gtest run it even though it is disabled.
  const std::string filter = "--gtest_filter=DISABLED_" + test;
  const gchar* argv[] = {self, "--gtest_also_run_disabled_tests", filter.c_str(), nullptr};
  gchar** environment = g_get_environ();
  for (const auto& [name, value] : env) environment = g_environ_setenv(environment, name.c_str(), value.c_str(), TRUE);
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
  g_subprocess_launcher_set_environ(launcher, environment);
  if (own_group != nullptr) {
    // Leading a group of its own, the run and the processes it starts can be
    // signalled together, as a terminal signals its foreground job, without
    // signalling this test.
    g_subprocess_launcher_set_child_setup(
        launcher, [](gpointer) { ::setpgid(0, 0); }, nullptr, nullptr);
  }
  GError* error = nullptr;
  GSubprocess* child = g_subprocess_launcher_spawnv(launcher, argv, &error);
  g_object_unref(launcher);
  g_free(self);
  g_strfreev(environment);
  GBytes* out = nullptr;
  bool ran = false;
  if (child != nullptr) {
    // The identifier is the child's pid as text; because the child calls setpgid(0, 0), that pid
    // is also its process group id.
    if (own_group != nullptr) *own_group = static_cast<pid_t>(std::atoi(g_subprocess_get_identifier(child)));
    // Counts as run only when its output was collected and the process exited with status zero.
    ran = g_subprocess_communicate(child, nullptr, nullptr, &out, nullptr, &error) &&
          g_spawn_check_wait_status(g_subprocess_get_status(child), nullptr);
  }
  // Stays as the error text, or "spawn failed", when no output was captured at all.
  std::string output = error != nullptr ? error->message : "spawn failed";
  if (out != nullptr) {
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(out, &size));
    output.assign(bytes != nullptr ? bytes : "", size);
    g_bytes_unref(out);
  }
  if (child != nullptr) g_object_unref(child);
  g_clear_error(&error);
  EXPECT_TRUE(ran) << output;
  const auto at = output.find(marker);
  if (at == std::string::npos) return output;
  const auto from = at + marker.size();
  // Takes the rest of the line after the marker: output "x\nRESULT: 42\n" with marker "RESULT: "
  // gives "42"; with no newline after it, it runs to the end of the output.
  return output.substr(from, output.find('\n', from) - from);
}

std::vector<LiveProcess> live_processes() {
  std::vector<LiveProcess> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename();
    // Skips /proc entries that are not process ids, such as "self" or "meminfo".
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    if (!std::getline(file, stat)) continue;  // ended meanwhile
    // pid (name) state ppid pgrp ...: the name may hold spaces and brackets.
    const auto open = stat.find('(');
    // Uses the last ')' because the name itself may contain brackets; the fields after it are the
    // state, the parent id and the group id.
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    long pgrp = 0;
    // A zombie has ended; only its parent's wait is left.
    if (!(rest >> state >> parent >> pgrp) || state == 'Z') continue;
    found.push_back({static_cast<pid_t>(std::stol(pid)), stat.substr(open + 1, close - open - 1),
                     static_cast<pid_t>(parent), static_cast<pid_t>(pgrp)});
  }
  return found;
}

pid_t own_web_process() {
  for (const auto& process : live_processes()) {
    // Kernel process names are cut to 15 characters, so this is how the web engine's page process
    // appears; the first child of this process with that name wins.
    if (process.parent == ::getpid() && process.name == "WebKitWebProces") return process.pid;
  }
  return 0;
}

std::vector<std::string> processes_in_group(pid_t group) {
  std::vector<std::string> found;
  for (const auto& process : live_processes()) {
    if (process.group == group) found.push_back(std::to_string(process.pid) + " " + process.name);
  }
  return found;
}

bool page_has(TestApp& app, const std::string& selector) {
  // The selector goes into the script as a JSON string, which is also a valid JavaScript string
  // literal, so quotes in it do not break the script.
  const auto found = app.js("return document.querySelector(" + nlohmann::json(selector).dump() + ") !== null;");
  return found.ok() && found.value() == "true";
}

std::string editor_text(TestApp& app) {
  const auto text = app.js("return document.querySelector('.cm-content')?.innerText ?? '';");
  if (!text.ok()) return {};
  const auto value = nlohmann::json::parse(text.value(), nullptr, /*allow_exceptions=*/false);
  return value.is_string() ? value.get<std::string>() : std::string();
}

bool page_click(TestApp& app, const std::string& selector) {
  const auto clicked = app.js("const node = document.querySelector(" + nlohmann::json(selector).dump() +
                              "); node?.click(); return node !== null;");
  return clicked.ok() && clicked.value() == "true";
}

bool start_new_book(TestApp& app) {
  // Each step runs only if the previous one succeeded, and each click first waits until the page
  // shows its target.
  return wait_for([&] { return page_has(app, ".workspace-header .btn.primary"); }) &&
         page_click(app, ".workspace-header .btn.primary") &&
         wait_for([&] { return page_has(app, ".template-dialog .tpl"); }) && page_click(app, ".template-dialog .tpl") &&
         wait_for([&] { return page_has(app, ".cm-content"); });
}

bool caret_at_chapter_end(TestApp& app) {
  // Returns true only when the editor content has focus and, if an editor view is reachable from
  // it, that view's caret matches the selection at the end; it waits up to 20 seconds of animation
  // frames for them to agree.
  const auto caret = app.js(R"(
    const content = document.querySelector('.cm-content');
    if (content === null) return false;
    content.focus();
    const selection = getSelection();
    selection.selectAllChildren(content);
    selection.collapseToEnd();
    // The editor reads the engine's selection when the engine reports it, a task later; on a busy
    // machine the first key could otherwise still meet the caret where the editor had it.
    const view = content.cmTile?.root?.view;
    const read = () => !view || view.state.selection.main.head === view.posAtDOM(selection.focusNode, selection.focusOffset);
    const started = performance.now();
    do await new Promise((resolve) => requestAnimationFrame(resolve));
    while (!read() && performance.now() - started < 20000);
    return document.activeElement === content && read();)");
  return caret.ok() && caret.value() == "true";
}

void close_window(TestApp& app) {
  gtk_window_close(app.window());
  // ASSERT_TRUE returns from this function on failure, so the host is released only after the
  // shell reports the window closed.
  ASSERT_TRUE(wait_for([&] { return app.host().window_closed(); }));
  app.host().release();
}

}  // namespace qb::testing
