// Start-up probe for the benchmark: starts the real shell with the embedded
// front end exactly as the program does, then reports when the page's load
// event has passed and how much memory the process tree holds once the page
// has settled. Not part of the program.
//
//   qb_startup_probe [--accel=never|default]
//
// Prints "load_ns=<CLOCK_REALTIME at the load event>" and "pss_kb=<sum of the
// proportional set sizes of this process and all its descendants>".

#include <dirent.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_context.h"
#include "lib/app_setup.h"
#include "lib/command_dispatch.h"
#include "shell/gtk/gtk_host.h"
#include "shell/opener.h"

namespace {

long long realtime_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::vector<int> children_of(int pid) {
  std::vector<int> children;
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  int child = 0;
  while (in >> child) children.push_back(child);
  return children;
}

long pss_kb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
  }
  return 0;
}

long tree_pss_kb(int pid) {
  long total = pss_kb(pid);
  for (int child : children_of(pid)) total += tree_pss_kb(child);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  bool accelerate = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--accel=default") == 0) accelerate = true;
  }

  qb::shell::Builder builder;
  builder.plugin(qb::shell::opener_plugin(&qb::shell::open_url));
  builder.setup(&qb::app_setup);
  builder.invoke_handler(&qb::command_dispatch);
  auto host =
      qb::shell::gtk::GtkHost::create(std::move(builder), qb::config::app_context(qb::generated::front_end_tables()));
  if (!host) {
    std::fprintf(stderr, "%s\n", host.error().c_str());
    return 1;
  }
  auto& app = *host.value();
  if (auto ready = app.ready(); !ready) {
    std::fprintf(stderr, "%s\n", ready.error().c_str());
    return 1;
  }
  WebKitWebView* view = app.main_window()->web_view();
  // The program keeps the engine's default; "never" paints without compositing, for comparison.
  if (!accelerate) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     std::printf("load_ns=%lld\n", realtime_ns());
                     std::fflush(stdout);
                     // Memory once the front end has rendered and settled.
                     g_timeout_add(
                         2000,
                         [](gpointer) -> gboolean {
                           std::printf("pss_kb=%ld\n", tree_pss_kb(getpid()));
                           std::fflush(stdout);
                           gtk_main_quit();
                           return G_SOURCE_REMOVE;
                         },
                         nullptr);
                   }),
                   nullptr);
  gtk_main();
  app.release();
  return 0;
}
