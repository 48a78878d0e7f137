#include "shell/gtk/gtk_main_window.h"

#include <atomic>
#include <memory>
#include <set>
#include <utility>

#include "shell/bridge_message.h"
#include "shell/gtk/gtk_navigation.h"
#include "shell/gtk/gtk_scheme.h"
#include "shell/page_scripts.h"

namespace qb::shell::gtk {
namespace {

// One page call waiting for its answer. The reply object and the JavaScript
// context belong to the main thread: they are only touched, answered and
// released there, whichever thread the program's command answers from.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const CommandReply& reply) {
    nlohmann::json envelope;
    if (!reply.ok) {
      envelope = {{"ok", false}, {"error", reply.body}};
    } else {
      auto value = nlohmann::json::parse(reply.body, nullptr, /*allow_exceptions=*/false);
      if (value.is_discarded()) {
        envelope = {{"ok", false}, {"error", "the command's answer is not JSON"}};
      } else {
        envelope = {{"ok", true}, {"value", std::move(value)}};
      }
    }
    const std::string text = envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    GObjectPtr<JSCValue> value(jsc_value_new_string(context_, text.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// The length of a string value in UTF-16 units, taken without converting
// it: every unit is at least one octet of UTF-8, so a message longer than the
// limit in units is too large, and is refused before a copy of it is made.
// Runs in the shell's own context of the message, not in the page.
double text_length(JSCValue* text) {
  JSCContext* context = jsc_value_get_context(text);
  GObjectPtr<JSCValue> length_of(jsc_context_evaluate(context, "(text) => text.length", -1));
  GObjectPtr<JSCValue> length(jsc_value_function_call(length_of.get(), JSC_TYPE_VALUE, text, G_TYPE_NONE));
  return length ? jsc_value_to_double(length.get()) : 0;
}

// Hands `reply` to the page on the main thread, at once when already there.
void answer_on_main_thread(std::unique_ptr<PendingReply> pending, CommandReply reply) {
  struct Delivery {
    std::unique_ptr<PendingReply> pending;
    CommandReply reply;
  };
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* delivery = static_cast<Delivery*>(data);
        delivery->pending->answer(delivery->reply);
        return G_SOURCE_REMOVE;
      },
      new Delivery{std::move(pending), std::move(reply)}, [](gpointer data) { delete static_cast<Delivery*>(data); });
}

// The responder given to the bridge: answers once; a responder dropped without
// an answer still settles the page's promise instead of leaving it hanging.
CommandResponder make_responder(std::unique_ptr<PendingReply> pending) {
  struct State {
    std::unique_ptr<PendingReply> pending;
    std::atomic<bool> answered{false};
    explicit State(std::unique_ptr<PendingReply> p) : pending(std::move(p)) {}
    ~State() {
      if (!answered.exchange(true)) {
        answer_on_main_thread(std::move(pending), {false, "the command ended without an answer"});
      }
    }
  };
  auto state = std::make_shared<State>(std::move(pending));
  return [state](CommandReply reply) {
    if (state->answered.exchange(true)) return;
    answer_on_main_thread(std::move(state->pending), std::move(reply));
  };
}

// One round of the close, run in the page once its window is hidden. It
// answers {seen, saved, writing}: how many key presses the page has handled,
// and, when asked to `write`, whether the page holds nothing unwritten or is
// still writing. The page states the former through `__QUILLBORNE_SAVED__()`,
// which writes what is pending at once and resolves with whether nothing is
// left; a page without it (not the program's own front end) gets the
// IndexedDB barrier: a read-write transaction over a store starts only after
// the earlier ones over it have finished, and a second round covers a write
// queued behind one in flight. The write goes on in the page between rounds,
// so that every round answers at once: a page that answers is alive, and one
// that has stopped answering is told apart from one with a long last write
// (a 10 MB chapter takes seconds). Rounds that only count keys write
// nothing: a round runs between two keys, and writing a long chapter after
// each of them would slow the page down exactly while it works through the
// keys it still holds.
constexpr std::string_view kSettleRound = R"js(
  // A message to itself: a task of the page's loop that, unlike a timer, a
  // hidden page does not throttle.
  const turn = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
  // The news that the window is hidden may still be on its way to the page.
  if (document.visibilityState !== 'hidden') {
    await new Promise((resolve) => {
      document.addEventListener('visibilitychange', resolve, { once: true });
      setTimeout(resolve, 1000);
    });
  }
  await turn();
  const seen = typeof window.__QUILLBORNE_KEYS_SEEN__ === 'number' ? window.__QUILLBORNE_KEYS_SEEN__ : -1;
  if (!write) return { seen, saved: false, writing: false };
  const barrier = async () => {
    const names = indexedDB.databases ? (await indexedDB.databases()).map((d) => d.name) : [];
    for (const name of names) {
      const db = await new Promise((resolve) => {
        const open = indexedDB.open(name);
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => resolve(null);
        open.onblocked = () => resolve(null);
      });
      if (!db) continue;
      const stores = [...db.objectStoreNames];
      if (stores.length > 0) {
        await new Promise((resolve) => {
          const tx = db.transaction(stores, 'readwrite');
          tx.oncomplete = tx.onerror = tx.onabort = resolve;
        });
      }
      db.close();
    }
  };
  const writeAll = async () => {
    if (typeof window.__QUILLBORNE_SAVED__ === 'function') return (await window.__QUILLBORNE_SAVED__()) === true;
    await barrier();
    await turn();
    await barrier();
    return true;
  };
  const slot = Symbol.for('quillborne.closing-write');
  if (!window[slot]) {
    const pending = { done: false, saved: false, seen };
    Object.defineProperty(window, slot, { value: pending, configurable: true });
    writeAll().then(
      (saved) => Object.assign(pending, { done: true, saved }),
      () => Object.assign(pending, { done: true, saved: false }),
    );
    // A write that ends at once answers in this very round.
    await turn();
  }
  const pending = window[slot];
  if (!pending.done) return { seen, saved: false, writing: true };
  delete window[slot];
  // A key handled after the write began may have changed the library again.
  return { seen, saved: pending.saved && pending.seen === seen, writing: false };)js";

// Between rounds of the close: short, since the window is already hidden.
constexpr guint kSettlePauseMs = 50;
// When the page's count of keys stops short of the shell's (a key handled
// inside a frame of its own is not counted by the page), the page counts as
// done with its keys once it has answered this many rounds in a row, over at
// least this long, without handling a new key. Both are needed: a page busy
// with one slow key (a very long chapter) answers no round meanwhile, so time
// alone would take the wait between two of its keys for the end of them.
constexpr int kKeysQuietRounds = 10;
constexpr std::int64_t kKeysQuietUs = 1'500'000;

// How long a closing page may go without progress before the window goes
// anyway: progress is a key handled, or, once every key is, an answer while
// its last write is still under way. A page that still works through what
// the writer typed is waited for however long that takes; one that has
// stopped answering is not.
constexpr guint kStallBoundMs = 10000;
// Until the page answers its first round, that round waits behind the keys the
// page was given, and each key in a very long chapter is slow: beside forty
// busy loops a 10 MB chapter left 27 keys and the round unanswered for over
// 10 s, and the close went without them. A page given keys gets as long for
// its first answer as its last write may take.
constexpr guint kFirstAnswerBoundMs = 60000;
// How long the page's last write may take once every key is handled, even
// while the page still answers: a write that never ends (a database that
// never answers) must not keep a hidden window, and the data folder with it,
// for ever. A 10 MB chapter's last write takes a few seconds.
constexpr std::int64_t kLastWriteBoundUs = 60'000'000;

// The engine's own full-screen handling leaves full screen on Escape, "f" and
// "F" and swallows the key, so every "f" a writer typed in full screen was
// lost and threw them out of it. Only Escape stays a way out: an "f" or "F"
// goes on as the keysym of its Unicode character, which the engine's check
// does not match and which still types the same letter. Returns whether the
// key was rewritten.
bool keep_full_screen_letter(bool full_screen, GdkEventKey* event) {
  if (!full_screen || (event->keyval != GDK_KEY_f && event->keyval != GDK_KEY_F)) return false;
  event->keyval = 0x01000000 | gdk_keyval_to_unicode(event->keyval);
  return true;
}

// Which web views are in the engine's full-screen mode. Watched through
// emission hooks, not handlers: a handler on these signals would take the
// engine's own full-screen window away.
std::set<WebKitWebView*>& full_screen_views() {
  static std::set<WebKitWebView*> views;
  return views;
}

gboolean note_full_screen(GSignalInvocationHint* hint, guint count, const GValue* values, gpointer entering) {
  if (count == 0 || hint == nullptr) return TRUE;
  auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&values[0]));
  if (GPOINTER_TO_INT(entering) != 0) {
    full_screen_views().insert(view);
  } else {
    full_screen_views().erase(view);
  }
  return TRUE;  // stay installed
}

void watch_full_screen() {
  static const bool installed = [] {
    g_signal_add_emission_hook(g_signal_lookup("enter-fullscreen", WEBKIT_TYPE_WEB_VIEW), 0, &note_full_screen,
                               GINT_TO_POINTER(1), nullptr);
    g_signal_add_emission_hook(g_signal_lookup("leave-fullscreen", WEBKIT_TYPE_WEB_VIEW), 0, &note_full_screen,
                               GINT_TO_POINTER(0), nullptr);
    return true;
  }();
  (void)installed;
}

// A document-start script for the top frame of pages of the page origin only:
// frames of other origins (video players) and pages of other origins never
// see what it carries (the bridge key, the mark of a reopened page).
UserScriptPtr top_frame_script(const std::string& text) {
  const std::string origin_pattern = std::string(kOrigin) + "/*";
  const char* allow[] = {origin_pattern.c_str(), nullptr};
  return UserScriptPtr(webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
}

void on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer) {
  // The keyboard zoom shortcuts must not zoom the page.
  if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
}

}  // namespace

MainWindow::MainWindow(const config::WindowConfig& config, WebKitWebContext* context, Bridge& bridge,
                       const std::string& page_script, std::function<void()> on_closed)
    : label_(config.label),
      url_(std::string(kOrigin) + "/" + config.url),
      bridge_(bridge),
      on_closed_(std::move(on_closed)),
      content_(webkit_user_content_manager_new()) {
  webkit_user_content_manager_add_script(content_.get(), top_frame_script(page_script).get());

  const std::string channel(kBridgeChannel);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), channel.c_str(), nullptr);
  g_signal_connect(content_.get(), ("script-message-with-reply-received::" + channel).c_str(),
                   G_CALLBACK(&MainWindow::on_script_message), this);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_fullscreen(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // No script reads the clipboard on its own: any frame or page in the view
  // could otherwise read it without the writer's gesture. The editor's copy
  // and paste come from the writer's own keys and menu.
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  // The engine's own compositing stays on, even without a GPU: painting
  // without it costs the editor about 50 ms from a keystroke to its frame in
  // a long chapter instead of about 20 (bench/desktop-typing), which is worth
  // more than the memory it saves (bench/first-text).

  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                           content_.get(), "settings", settings, nullptr));
  g_object_unref(settings);
  g_signal_connect(web_view_, "notify::zoom-level", G_CALLBACK(&on_zoom_changed), nullptr);
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&MainWindow::on_decide_policy), this);
  g_signal_connect(web_view_, "load-changed", G_CALLBACK(&MainWindow::on_load_changed), this);
  g_signal_connect(web_view_, "web-process-terminated", G_CALLBACK(&MainWindow::on_web_process_terminated), this);
  g_signal_connect(web_view_, "load-failed", G_CALLBACK(&MainWindow::on_load_failed), this);
  watch_full_screen();
  g_signal_connect(web_view_, "key-press-event", G_CALLBACK(&MainWindow::on_key), this);
  g_signal_connect(web_view_, "key-release-event", G_CALLBACK(&MainWindow::on_key), this);
  // No handler for "print", "run-file-chooser", "script-dialog" or the
  // full-screen signals: the engine's own print handler prints the frame that
  // called print() (the PDF export prints a hidden frame), whereas one of ours
  // would have to make a new print operation, which prints the main frame.
  // The engine's file chooser, prompt dialog and full-screen window are the
  // desktop's own.

  window_ = ref_sink(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  gtk_window_set_title(window_.get(), config.title.c_str());
  gtk_window_set_default_size(window_.get(), config.width, config.height);
  gtk_window_set_decorated(window_.get(), config.decorations);
  gtk_window_set_resizable(window_.get(), config.resizable);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  gtk_window_set_geometry_hints(window_.get(), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(web_view_));
  g_signal_connect(window_.get(), "destroy", G_CALLBACK(&MainWindow::on_destroy), this);
  g_signal_connect(window_.get(), "delete-event", G_CALLBACK(&MainWindow::on_delete), this);
  if (config.maximized) gtk_window_maximize(window_.get());
  if (config.fullscreen) gtk_window_fullscreen(window_.get());
}

MainWindow::~MainWindow() {
  full_screen_views().erase(web_view_);
  if (settle_) g_cancellable_cancel(settle_.get());
  if (stall_bound_ != 0) g_source_remove(stall_bound_);
  if (settle_pause_ != 0) g_source_remove(settle_pause_);
  if (gone_close_ != 0) g_source_remove(gone_close_);
  if (reopen_ != 0) g_source_remove(reopen_);
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  if (!destroyed_) {
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    gtk_widget_destroy(GTK_WIDGET(window_.get()));
  }
  if (ended_view_) gtk_widget_destroy(GTK_WIDGET(ended_view_.get()));
}

void MainWindow::load() { webkit_web_view_load_uri(web_view_, url_.c_str()); }

void MainWindow::show() { gtk_widget_show_all(GTK_WIDGET(window_.get())); }

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  full_screen_views().erase(window->web_view_);
  window->destroyed_ = true;
  window->web_view_ = nullptr;
  // Out of the window, the ended page's web view does not go with it.
  if (window->ended_view_) {
    gtk_widget_destroy(GTK_WIDGET(window->ended_view_.get()));
    window->ended_view_.reset();
  }
  if (window->on_closed_) window->on_closed_();
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (window->web_view_ == nullptr) return window->closing_;
  window->close();
  return TRUE;
}

void MainWindow::close() {
  // Closing by the window's close button, the window manager or a signal.
  // Destroying the web view at once would end the page without it ever being
  // hidden, and the front end's last changes (it writes within 600 ms, or
  // when hidden) would be lost. So the window is hidden first, the page
  // writes, and the window goes once the page has handled every key and holds
  // nothing unwritten (see `settle_round`), or once it stops making progress.
  if (closing_ || destroyed_) return;
  closing_ = true;
  if (reopen_ != 0) {
    g_source_remove(reopen_);
    reopen_ = 0;
  }
  if (page_gone_) {
    // The page's process has ended (and its page is not yet back): there is
    // nothing to write and nobody to ask, so the window goes at once.
    finish_closing();
    return;
  }
  gtk_widget_hide(GTK_WIDGET(window_.get()));
  settle_.reset(g_cancellable_new());
  keys_quiet_since_ = g_get_monotonic_time();
  arm_stall_bound();
  settle_round(false);
}

void MainWindow::arm_stall_bound() {
  if (stall_bound_ != 0) g_source_remove(stall_bound_);
  stall_bound_ = g_timeout_add(
      stall_bound_ms(),
      [](gpointer data) -> gboolean {
        auto* closing = static_cast<MainWindow*>(data);
        closing->stall_bound_ = 0;
        closing->give_up_closing("no progress for " + std::to_string(closing->stall_bound_ms() / 1000) + " s");
        return G_SOURCE_REMOVE;
      },
      this);
}

guint MainWindow::stall_bound_ms() const {
  return !answered_ && keys_to_page_ > 0 ? kFirstAnswerBoundMs : kStallBoundMs;
}

void MainWindow::give_up_closing(const std::string& why) {
  // Said on standard error, the only place a closing window can say it: how
  // many of the keys the page was given it had not handled when it went.
  const auto given = static_cast<double>(keys_to_page_);
  if (keys_seen_ < 0) {
    g_printerr(
        "Quillborne: the window closed before the page reported every change written (%s; "
        "the page does not count the keys it handled, %.0f were given to it)\n",
        why.c_str(), given);
  } else {
    g_printerr(
        "Quillborne: the window closed before the page reported every change written (%s; "
        "%.0f of the %.0f keys given to the page not yet handled)\n",
        why.c_str(), keys_seen_ < given ? given - keys_seen_ : 0.0, given);
  }
  finish_closing();
}

void MainWindow::settle_round(bool write) {
  // Keys the engine still holds for a busy page reach it after the window is
  // hidden, and each may change the library: the window goes only once the
  // page has handled every key it was given and holds nothing unwritten.
  struct Round {
    MainWindow* window;
    bool write;
  };
  const std::string body =
      std::string(write ? "const write = true;" : "const write = false;") + std::string(kSettleRound);
  webkit_web_view_call_async_javascript_function(
      web_view_, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, settle_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<Round> round(static_cast<Round*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A cancelled call means the window is already gone with its owner.
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        if (cancelled) {
          if (value != nullptr) g_object_unref(value);
          return;
        }
        MainWindow* window = round->window;
        if (value == nullptr || !jsc_value_is_object(value)) {
          if (value != nullptr) g_object_unref(value);
          if (window->page_gone_) {
            window->finish_closing();  // nothing more to wait for
          } else {
            // A round that failed in a page that is still there (a script
            // error, a page between two loads) says nothing about its writes:
            // ask again, within the bound on a close without progress.
            window->next_round(round->write);
          }
          return;
        }
        GObjectPtr<JSCValue> seen_value(jsc_value_object_get_property(value, "seen"));
        GObjectPtr<JSCValue> saved_value(jsc_value_object_get_property(value, "saved"));
        GObjectPtr<JSCValue> writing_value(jsc_value_object_get_property(value, "writing"));
        const double seen = jsc_value_to_double(seen_value.get());
        const bool saved = jsc_value_to_boolean(saved_value.get()) != FALSE;
        const bool writing = jsc_value_to_boolean(writing_value.get()) != FALSE;
        g_object_unref(value);
        window->settle_answer(seen, saved, writing, round->write);
      },
      new Round{this, write});
}

void MainWindow::settle_answer(double seen, bool saved, bool writing, bool wrote) {
  const std::int64_t now = g_get_monotonic_time();
  if (!answered_) {
    // The first answer: the page is past the keys queued ahead of the round.
    answered_ = true;
    arm_stall_bound();
  }
  if (seen != keys_seen_) {
    // A key handled since the last round is progress: the page is still at
    // work on what the writer typed, so the bound starts again.
    if (seen > keys_seen_) arm_stall_bound();
    keys_seen_ = seen;
    keys_quiet_since_ = now;
    quiet_rounds_ = 0;
  } else {
    ++quiet_rounds_;
  }
  const bool keys_handled = seen < 0 || seen >= static_cast<double>(keys_to_page_) ||
                            (quiet_rounds_ >= kKeysQuietRounds && now - keys_quiet_since_ >= kKeysQuietUs);
  if (wrote && saved && keys_handled) {
    finish_closing();
    return;
  }
  if (!keys_handled) {
    last_write_since_ = 0;
  } else if (last_write_since_ == 0) {
    last_write_since_ = now;
  }
  if (writing && keys_handled) {
    // Every key is handled and the page, still answering, is writing.
    if (now - last_write_since_ < kLastWriteBoundUs) {
      arm_stall_bound();
    } else {
      give_up_closing("its last write still under way after " + std::to_string(kLastWriteBoundUs / 1000000) + " s");
      return;
    }
  }
  next_round(keys_handled);
}

void MainWindow::next_round(bool write) {
  struct Pause {
    MainWindow* window;
    bool write;
  };
  settle_pause_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, kSettlePauseMs,
      [](gpointer data) -> gboolean {
        auto* pause = static_cast<Pause*>(data);
        pause->window->settle_pause_ = 0;
        pause->window->settle_round(pause->write);
        return G_SOURCE_REMOVE;
      },
      new Pause{this, write}, [](gpointer data) { delete static_cast<Pause*>(data); });
}

void MainWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  window->page_gone_ = true;
  if (window->destroyed_) return;
  // A close waiting on the page has nothing more to wait for. The window goes from the main loop,
  // not from inside this signal: the engine goes on handling the ended process after its handlers
  // return, and a web view destroyed under it crashed the program one close in three.
  if (window->closing_) {
    window->run_from_main_loop<&MainWindow::gone_close_, &MainWindow::finish_closing>();
    return;
  }
  // Outside a close the writer is at work, whatever ended the process (a crash, the system's
  // memory limit): the engine starts no new page of its own, and a window left with the ended
  // page's last picture would swallow every key typed from now on. The page comes back from the
  // main loop, for the same reason as the close above.
  window->run_from_main_loop<&MainWindow::reopen_, &MainWindow::reopen_page>();
}

template <guint MainWindow::*Source, void (MainWindow::*Step)()>
void MainWindow::run_from_main_loop() {
  if (this->*Source != 0) return;
  this->*Source = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* window = static_cast<MainWindow*>(data);
        window->*Source = 0;
        (window->*Step)();
        return G_SOURCE_REMOVE;
      },
      this);
}

void MainWindow::reopen_page() {
  if (closing_ || destroyed_ || !page_gone_) return;
  if (endings_.note(PageEndings::Clock::now()) == PageEndings::Verdict::give_up) {
    g_printerr("Quillborne: the page's process ended %d times within a minute; the page is not opened again\n",
               PageEndings::kMostEndings);
    show_page_ended();
    return;
  }
  g_printerr("Quillborne: the page's process ended; the page is opened again\n");
  // The page opens where the writer was from what it had stored (the open book and chapter are part
  // of the stored library); only the page that comes back carries the mark that has it tell the
  // writer that the last moments of typing may be missing.
  if (!reopened_mark_) {
    reopened_mark_ = top_frame_script(reopened_page_script());
    webkit_user_content_manager_add_script(content_.get(), reopened_mark_.get());
  }
  load();
}

void MainWindow::show_page_ended() {
  if (reopened_mark_) {
    webkit_user_content_manager_remove_script(content_.get(), reopened_mark_.get());
    reopened_mark_.reset();
  }
  // The web view leaves the window (kept until the window goes, so that everything that holds it
  // still may), and a plain message takes its place: nothing of the engine is needed to show it.
  GtkWidget* view = GTK_WIDGET(web_view_);
  ended_view_.reset(WEBKIT_WEB_VIEW(g_object_ref(web_view_)));
  full_screen_views().erase(web_view_);
  gtk_container_remove(GTK_CONTAINER(window_.get()), view);
  const std::string text(kPageEndedMessage);
  GtkWidget* message = gtk_label_new(text.c_str());
  gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_CENTER);
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_selectable(GTK_LABEL(message), TRUE);
  gtk_widget_set_margin_top(message, 24);
  gtk_widget_set_margin_bottom(message, 24);
  gtk_widget_set_margin_start(message, 24);
  gtk_widget_set_margin_end(message, 24);
  gtk_container_add(GTK_CONTAINER(window_.get()), message);
  gtk_widget_show(message);
}

void MainWindow::finish_closing() {
  if (stall_bound_ != 0) {
    g_source_remove(stall_bound_);
    stall_bound_ = 0;
  }
  if (settle_pause_ != 0) {
    g_source_remove(settle_pause_);
    settle_pause_ = 0;
  }
  if (gone_close_ != 0) {
    g_source_remove(gone_close_);
    gone_close_ = 0;
  }
  if (settle_) g_cancellable_cancel(settle_.get());
  if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

gboolean MainWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                       gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  constexpr const char* kRefused = "the call does not carry the bridge key";
  if (!jsc_value_is_string(value) || window->web_view_ == nullptr) {
    webkit_script_message_reply_return_error_message(reply, kRefused);
    return TRUE;
  }
  // Every frame and page in the view can post to this channel: the bridge
  // key is read and checked before anything else of the message is parsed,
  // an oversized message is refused unread, and the arguments travel on as
  // the text they came as.
  if (text_length(value) > static_cast<double>(kMaxCallText)) {
    webkit_script_message_reply_return_error_message(reply, "the call is too large");
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(value));
  const std::string_view message(text.get());
  if (message.size() > kMaxCallText) {
    webkit_script_message_reply_return_error_message(reply, "the call is too large");
    return TRUE;
  }
  const auto key = call_key(message);
  if (!key || !window->bridge_.accepts_key(*key)) {
    webkit_script_message_reply_return_error_message(reply, kRefused);
    return TRUE;
  }
  auto parts = call_parts(message);
  if (!parts) {
    webkit_script_message_reply_return_error_message(reply, parts.error().c_str());
    return TRUE;
  }
  const char* page_uri = webkit_web_view_get_uri(window->web_view_);
  PageCall call{*key, parts.value().name, parts.value().args_json, page_uri != nullptr && is_page_origin(page_uri)};
  auto pending = std::make_unique<PendingReply>(reply, jsc_value_get_context(value));
  window->bridge_.deliver(call, *window, make_responder(std::move(pending)));
  return TRUE;
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // The first moment the engine says which frame a load is for. The main
    // frame's load of an address that only frames may show stops here,
    // before anything of the page is replaced; a response the engine would
    // not show but save (a download) leaves the page as it is anyway.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    const std::string target = uri != nullptr ? uri : "";
    const bool asked = window->subframe_only_.take(target);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response) || main_frame_may_show(target) ||
        !webkit_response_policy_decision_is_mime_type_supported(response)) {
      return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    if (asked) window->leave_main_frame_to(target);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri != nullptr ? uri : "";
  const bool asked = webkit_navigation_action_is_user_gesture(action) ||
                     webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  const NavigationVerdict verdict = judge_navigation(target, asked, NavigationFrame::not_known);
  if (verdict == NavigationVerdict::allow) return FALSE;
  if (verdict == NavigationVerdict::subframe_only) {
    // Let through for now: only the response or the failure of its load
    // says whether it is for a frame of the page or for the main frame.
    window->subframe_only_.note(target, asked);
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  if (verdict == NavigationVerdict::to_opener) window->open_outside(target);
  return TRUE;
}

gboolean MainWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError*, gpointer self) {
  // The main frame's load of an address it may not show failed before any
  // response (no network, say): the engine's error page would take the
  // page's place, so it is not shown, and the address goes to the desktop
  // when the writer asked for it.
  auto* window = static_cast<MainWindow*>(self);
  const std::string target = failing_uri != nullptr ? failing_uri : "";
  if (target.empty() || main_frame_may_show(target)) return FALSE;
  if (window->subframe_only_.take(target)) window->leave_main_frame_to(target);
  return TRUE;
}

void MainWindow::leave_main_frame_to(const std::string& uri) {
  if (judge_navigation(uri, true, NavigationFrame::main) == NavigationVerdict::to_opener) open_outside(uri);
}

void MainWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  // The last guard: whatever got past the policy, the main frame does not
  // leave the page origin. Stopping a provisional load keeps the page as it
  // is; should one have committed all the same, the program's page comes back.
  auto* window = static_cast<MainWindow*>(self);
  // A new page counts the keys it handles from nought.
  if (event == WEBKIT_LOAD_COMMITTED) {
    window->keys_to_page_ = 0;
    window->page_gone_ = false;
  }
  // The page opened again has taken its mark at its start: a later load of the page (the page's
  // own reload) is not one after an ending.
  if (event == WEBKIT_LOAD_FINISHED && window->reopened_mark_ && !window->page_gone_) {
    webkit_user_content_manager_remove_script(window->content_.get(), window->reopened_mark_.get());
    window->reopened_mark_.reset();
  }
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || *uri == '\0' || main_frame_may_show(uri)) return;
  if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED) webkit_web_view_stop_loading(view);
  if (event == WEBKIT_LOAD_COMMITTED) window->load();
}

gboolean MainWindow::on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  keep_full_screen_letter(full_screen_views().contains(window->web_view_), event);
  if (event->type == GDK_KEY_PRESS) ++window->keys_to_page_;
  return FALSE;  // the web view's own handling goes on
}

void MainWindow::open_outside(const std::string& uri) {
  // The same road as a link click: the opener plug-in, its permission and its scope.
  const std::string args = nlohmann::json{{"url", uri}}.dump();
  bridge_.deliver(PageCall{bridge_.key(), "plugin:opener|open_url", args, true}, *this, [](const CommandReply&) {});
}

bool MainWindow::bring_forward() {
  if (closing_ || destroyed_) return false;
  gtk_window_present(window_.get());
  return true;
}

Status MainWindow::start_dragging() {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (surface == nullptr || pointer == nullptr) return fail("the window cannot be dragged now");
  gint x = 0;
  gint y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gdk_window_begin_move_drag_for_device(surface, pointer, 1, x, y, gtk_get_current_event_time());
  return ok_status();
}

Status MainWindow::toggle_maximize() {
  if (!gtk_window_get_resizable(window_.get())) return ok_status();
  if (gtk_window_is_maximized(window_.get())) {
    gtk_window_unmaximize(window_.get());
  } else {
    gtk_window_maximize(window_.get());
  }
  return ok_status();
}

WindowState MainWindow::state() const {
  WindowState s;
  GtkWindow* window = window_.get();
  GtkWidget* widget = GTK_WIDGET(window);
  s.title = gtk_window_get_title(window) != nullptr ? gtk_window_get_title(window) : "";
  s.maximized = gtk_window_is_maximized(window);
  s.focused = gtk_window_is_active(window);
  s.visible = gtk_widget_get_visible(widget);
  s.decorated = gtk_window_get_decorated(window);
  s.resizable = gtk_window_get_resizable(window);
  const int scale = gtk_widget_get_scale_factor(widget);
  s.scale_factor = scale;
  if (GdkWindow* surface = gtk_widget_get_window(widget)) {
    const GdkWindowState flags = gdk_window_get_state(surface);
    s.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    s.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    s.always_on_top = (flags & GDK_WINDOW_STATE_ABOVE) != 0;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(surface, &frame);
    s.outer_x = frame.x * scale;
    s.outer_y = frame.y * scale;
    s.outer_width = frame.width * scale;
    s.outer_height = frame.height * scale;
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(surface, &x, &y);
    s.inner_x = x * scale;
    s.inner_y = y * scale;
  }
  // The web view, or the message that stands in for an ended page.
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  GtkWidget* inner = child != nullptr ? child : widget;
  s.inner_width = gtk_widget_get_allocated_width(inner) * scale;
  s.inner_height = gtk_widget_get_allocated_height(inner) * scale;
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  s.dark_theme = dark != FALSE;
  return s;
}

}  // namespace qb::shell::gtk
