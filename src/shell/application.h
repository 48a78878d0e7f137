#pragma once

#include <memory>

#include "app_context.h"
#include "lib/result.h"
#include "shell/builder.h"

namespace qb::shell {

// The built application: the platform's event loop and window machinery.
// Main thread only; never copied.
class Application {
 public:
  virtual ~Application() = default;
  // Runs the event loop. When it is first ready, the window "main" and its web
  // view are created, then the setup hook runs; a failure there ends the
  // process with "Failed to setup app: " and its text. Closing the window ends
  // the process with status 0. SIGTERM, SIGINT and SIGHUP close the window as
  // its close button does (the page writes what it holds first), then the
  // process ends by that signal. When the page's own process ends while the
  // writer works (a crash, the system's memory limit), the page is opened
  // again where the writer was and tells the writer so; after the third such
  // end within a minute the window says instead that the program must be
  // restarted, and closing it still ends the process with status 0. Never
  // returns.
  [[noreturn]] virtual void run() = 0;
};

// Builds the application from the builder and the configuration context. A
// failure carries the shell's description (for example, no display).
Result<std::unique_ptr<Application>> build_application(Builder builder, config::AppContext context);

}  // namespace qb::shell
