#include "lib/run.h"

#include <pthread.h>

#include <optional>
#include <string>
#include <system_error>

#include "app_context.h"
#include "lib/app_setup.h"
#include "lib/command_dispatch.h"
#include "shell/application.h"
#include "shell/builder.h"
#include "shell/embedded_tables.h"
#include "shell/fail_fast.h"
#include "shell/opener.h"
#include "shell/plugin.h"

namespace qb {
namespace {

constexpr std::size_t kContextStackSize = std::size_t{8} * 1024 * 1024;

// Builds the configuration context on a thread of its own with an 8 MiB stack
// while the calling thread waits. A failure to start that thread ends the
// process; a fault on it ends the process from there.
config::AppContext build_context_on_own_thread(const shell::EmbeddedTables& tables) {
  struct Job {
    const shell::EmbeddedTables* tables;
    std::optional<config::AppContext> context;
  } job{&tables, std::nullopt};

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, kContextStackSize);
  pthread_t thread{};
  if (error == 0) {
    error = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
          auto* job = static_cast<Job*>(data);
          try {
            job->context = config::app_context(*job->tables);
          } catch (const std::exception& fault) {
            shell::fail_fast(fault.what());
          }
          return nullptr;
        },
        &job);
  }
  pthread_attr_destroy(&attributes);
  if (error != 0) shell::fail_fast("unable to create thread with 8MiB stack: " + std::system_category().message(error));
  pthread_join(thread, nullptr);
  return std::move(*job.context);
}

}  // namespace

shell::Builder program_builder() {
  // 1. The builder with the shell's defaults; this makes the bridge key.
  shell::Builder builder;
  // 2. The URL opener plug-in.
  builder.plugin(shell::opener_plugin(&shell::open_url));
  // 3. The setup hook.
  builder.setup(&app_setup);
  // 4. The command handler.
  builder.invoke_handler(&command_dispatch);
  return builder;
}

void run() {
  // 1.-4. The builder, its plug-in, setup hook and command handler.
  shell::Builder builder = program_builder();
  // 5. The configuration context, on its own thread.
  config::AppContext context = build_context_on_own_thread(generated::front_end_tables());
  // 6. The application.
  auto application = shell::build_application(std::move(builder), std::move(context));
  if (!application) shell::fail_fast("error while running Quillborne: " + application.error());
  // 7. The event loop, for the rest of the process.
  application.value()->run();
  shell::fail_fast("the event loop returned");
}

}  // namespace qb
