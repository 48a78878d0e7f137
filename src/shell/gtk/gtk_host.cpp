#include "shell/gtk/gtk_host.h"

#include <glib-unix.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "interface_scripts.h"
#include "shell/ending_signals.h"
#include "shell/fail_fast.h"
#include "shell/gtk/gtk_downloads.h"
#include "shell/gtk/gtk_scheme.h"
#include "shell/page_scripts.h"

namespace qb::shell::gtk {
namespace {

std::vector<Plugin> all_plugins(const Builder& builder, const config::AppContext& context) {
  std::string shell_version = "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                              std::to_string(webkit_get_minor_version()) + "." +
                              std::to_string(webkit_get_micro_version());
  auto plugins =
      builtin_plugins({context.package.name, context.package.version, context.identifier, std::move(shell_version)});
  for (const auto& plugin : builder.plugins()) {
    std::erase_if(plugins, [&](const Plugin& p) { return p.name == plugin.name; });
    plugins.push_back(plugin);
  }
  return plugins;
}

void set_default_icon(const std::optional<config::WindowIcon>& icon) {
  if (!icon || icon->width <= 0 || icon->height <= 0) return;
  auto* pixels = new std::vector<std::uint8_t>(icon->rgba);
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
      pixels->data(), GDK_COLORSPACE_RGB, TRUE, 8, icon->width, icon->height, icon->width * 4,
      [](guchar*, gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, pixels));
  gtk_window_set_default_icon(pixbuf.get());
}

// A per-user base folder as the XDG base-directory rules give it: the
// variable's value when it is an absolute path, else (unset, empty or
// relative, which the rules say to ignore) `fallback` under the home folder.
// GLib hands a relative value on as it is, so the rule is applied here.
std::optional<std::filesystem::path> xdg_base(const char* from_glib, const char* fallback) {
  if (from_glib != nullptr && g_path_is_absolute(from_glib)) return std::filesystem::path(from_glib);
  const char* home = g_get_home_dir();
  if (home == nullptr || !g_path_is_absolute(home)) return std::nullopt;
  return std::filesystem::path(home) / fallback;
}

// The user's own file-creation mask, read once: the program then creates
// everything owner-only (the web engine's databases hold the writer's books,
// the token file holds tokens), and hands exported files back the user's
// usual permissions when they are saved.
mode_t user_umask() {
  static const mode_t original = ::umask(077);
  return original;
}

// Makes `folder` (and its missing parents) and leaves it readable by its
// owner only; an existing folder of ours that others could read is closed.
void make_private_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ignored);
  if (::mkdir(folder.c_str(), 0700) == 0 || errno != EEXIST) return;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & 077) != 0) {
    ::chmod(folder.c_str(), 0700);
  }
}

// Ends a second start of the program: it says why on the standard error
// stream, the only place a start can say it before it has a window.
[[noreturn]] void end_second_copy(const std::string& message, int status) {
  g_printerr("%s\n", message.c_str());
  std::_Exit(status);
}

// Ends a start whose data folder's lock file cannot be used: saying that
// another copy did not answer would send the user looking for one.
[[noreturn]] void end_unusable_folder(const std::filesystem::path& folder, const std::string& why) {
  end_second_copy(
      "Quillborne cannot use the data folder " + folder.string() + ": " + why + "; this copy does not start.", 1);
}

// Claims `folder` for this process. When another running copy owns it, that
// copy is asked to bring its window forward and this one ends; a copy that
// is closing is waited for (it writes the page's last changes first).
InstanceClaim claim_data_folder(const std::filesystem::path& folder) {
  using namespace std::chrono_literals;
  auto claim = InstanceClaim::take(folder);
  if (!claim) end_unusable_folder(folder, claim.error());
  if (claim.value()) return std::move(*claim.value());
  const auto answer = ask_running_copy(folder, 5s);
  if (answer == InstanceClaim::Answer::raised) {
    end_second_copy("Quillborne is already running; its window was brought forward.", 0);
  }
  if (answer == InstanceClaim::Answer::closing) {
    auto later = InstanceClaim::take_within(folder, 30s);
    if (!later) end_unusable_folder(folder, later.error());
    if (later.value()) return std::move(*later.value());
  }
  end_second_copy("Quillborne is already running with the data folder " + folder.string() +
                      " and did not answer; this copy does not start.",
                  1);
}

// Without a GPU device Mesa renders GL in software, and the engine's default
// of painting page content through GL then compiles a shader program, on the
// CPU, for every kind of drawing the first screen holds: about 75 of them with
// a chapter open and 110 on the library page, 2 to 3 s before the first frame
// (bench/first-text). Painting with the engine's CPU painter instead needs a
// handful; compositing stays on, so typing keeps its one-frame path. A GPU
// device keeps the engine's default, and a value the user set is kept.
void paint_on_cpu_without_gpu() {
  bool gpu = false;
  if (GDir* devices = g_dir_open("/dev/dri", 0, nullptr)) {
    while (const char* name = g_dir_read_name(devices)) gpu = gpu || g_str_has_prefix(name, "renderD");
    g_dir_close(devices);
  }
  if (!gpu) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

}  // namespace

GtkHost::GtkHost(Builder builder, config::AppContext context)
    : builder_(std::move(builder)),
      context_config_(std::move(context)),
      bridge_(builder_.bridge_key(), builder_.command_handler(), all_plugins(builder_, context_config_)),
      page_script_(page_script(builder_.bridge_key(), config::kGlobalObjectName, context_config_.shell_interface_script,
                               context_config_.opener_interface_script)) {}

GtkHost::~GtkHost() { release(); }

void GtkHost::release() {
  for (const guint source : signal_sources_) g_source_remove(source);
  signal_sources_.clear();
  window_.reset();
  context_.reset();
  instance_.reset();
}

Result<std::unique_ptr<GtkHost>> GtkHost::create(Builder builder, config::AppContext context) {
  // Before GTK starts its threads: the environment is only safe to change while nothing reads it.
  paint_on_cpu_without_gpu();
  // No arguments: the program reads nothing from its command line.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  // Before the web engine starts its threads and processes, which inherit the
  // signals held: Ctrl+C or a logout must not end the engine's processes
  // before the page has written the last keys. After GTK's own start: what
  // it starts there is not the engine's. Nor is the session bus that GLib
  // starts for the display when the desktop gave none (dbus-launch, which
  // the web view's making would start): it and the services it starts serve
  // every program on the display, and must not hold the signals, so it is
  // found or started first.
  g_free(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  hold_ending_signals_from_children();

  const mode_t download_mode = 0666 & ~user_umask();
  std::unique_ptr<GtkHost> host(new GtkHost(std::move(builder), std::move(context)));

  // Website data (IndexedDB, localStorage) lives in the per-user data folder
  // of the identifier, so libraries survive restarts. The folders are made
  // owner-only here, before the web engine creates anything in them.
  GObjectPtr<WebKitWebsiteDataManager> data;
  if (auto folder = host->app_data_dir()) {
    const auto cache_base = xdg_base(g_get_user_cache_dir(), ".cache");
    const auto cache = cache_base ? *cache_base / host->context_config_.identifier : folder.value() / "cache";
    make_private_folder(folder.value());
    make_private_folder(cache);
    host->instance_.emplace(claim_data_folder(folder.value()));
    host->instance_->listen([raw = host.get()] {
      ++raw->brought_forward_;
      MainWindow* window = raw->window_.get();
      if (window == nullptr) return InstanceClaim::Answer::raised;  // it shows as soon as it exists
      return window->bring_forward() ? InstanceClaim::Answer::raised : InstanceClaim::Answer::closing;
    });
    data.reset(webkit_website_data_manager_new("base-data-directory", folder.value().c_str(), "base-cache-directory",
                                               cache.c_str(), nullptr));
  } else {
    data.reset(webkit_website_data_manager_new_ephemeral());
  }
  host->context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  webkit_web_context_set_cache_model(host->context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_page_scheme(host->context_.get(), *host->context_config_.assets);
  save_downloads_to_user_folder(host->context_.get(), download_mode);
  set_default_icon(host->context_config_.default_icon);
  // Only now: a second start that waited above for a closing copy still ends
  // at once on a signal, having nothing of its own to write.
  host->watch_ending_signals();
  return host;
}

void GtkHost::watch_ending_signals() {
  struct Watch {
    GtkHost* host;
    int signal;
  };
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    signal_sources_.push_back(g_unix_signal_add_full(
        G_PRIORITY_DEFAULT, signal,
        [](gpointer data) -> gboolean {
          const auto* watch = static_cast<Watch*>(data);
          watch->host->end_by_signal(watch->signal);
          return G_SOURCE_CONTINUE;
        },
        new Watch{this, signal}, [](gpointer data) { delete static_cast<Watch*>(data); }));
  }
}

void GtkHost::end_by_signal(int signal) {
  // The signal arrives on the main loop, not in a signal handler, so the
  // close runs as usual: the page writes its pending changes and handles the
  // keys it still holds. A second signal during that wait does not cut it
  // short (a logout or an impatient script may send several); the wait is
  // bounded by the page's progress, and SIGKILL remains the way to end at once.
  if (ending_signal_ == 0) ending_signal_ = signal;
  if (window_ != nullptr && !closed_) {
    window_->close();
  } else if (gtk_main_level() > 0) {
    gtk_main_quit();  // no window (yet, or any more): nothing to write
  }
}

Result<std::filesystem::path> GtkHost::app_data_dir() const {
  // The counterpart of the per-user roaming folder: the XDG data home.
  const auto base = xdg_base(g_get_user_data_dir(), ".local/share");
  if (!base) return fail("unknown path");
  return *base / context_config_.identifier;
}

Status GtkHost::ready() {
  if (ready_ran_) return ok_status();
  ready_ran_ = true;
  for (const auto& config : context_config_.windows) {
    if (!config.create) continue;
    window_ = std::make_unique<MainWindow>(config, context_.get(), bridge_, page_script_, [this] {
      closed_ = true;
      if (gtk_main_level() > 0) gtk_main_quit();
    });
    // The load first: it starts the web process, whose start is most of the
    // time before the page draws, while the window is mapped and shown.
    window_->load();
    window_->show();
  }
  if (auto setup = builder_.setup_hook()(*this); !setup) {
    return fail("error encountered during setup hook: " + setup.error());
  }
  return ok_status();
}

void GtkHost::run() {
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) -> gboolean {
        if (auto status = static_cast<GtkHost*>(self)->ready(); !status) {
          fail_fast("Failed to setup app: " + status.error());
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  // The window was closed: nothing of the program runs any more.
  release();
  if (ending_signal_ != 0) {
    // Ended by a signal, which was handled only to write the page's changes
    // first: the process now ends by that same signal, so that whoever sent
    // it (a shell, which stops its script on Ctrl+C; a session or service
    // manager, which counts an end by SIGTERM as clean) sees what it would
    // have seen without the handler.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(ending_signal_, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, ending_signal_);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(ending_signal_);
    std::_Exit(128 + ending_signal_);
  }
  std::_Exit(0);
}

}  // namespace qb::shell::gtk

namespace qb::shell {

Result<std::unique_ptr<Application>> build_application(Builder builder, config::AppContext context) {
  auto host = gtk::GtkHost::create(std::move(builder), std::move(context));
  if (!host) return fail(host.error());
  return std::unique_ptr<Application>(std::move(host).value());
}

}  // namespace qb::shell
