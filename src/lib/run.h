#pragma once

#include "shell/builder.h"

namespace qb {

// The builder as the program's start assembles it: the shell's defaults (which
// make the bridge key), the URL opener plug-in, the setup hook and the command
// handler. Tools that start the program inside their own process (the desktop
// benchmarks) take it from here so they run what the program runs.
shell::Builder program_builder();

// The whole start of the native side: assembles the application from the
// shell, the URL opener, the setup hook and the command handler, builds the
// configuration context on its own thread, and hands the main thread to the
// event loop. Never returns: closing the window ends the process with status
// 0, and every start-up failure ends it at once with its message.
// Main thread only.
[[noreturn]] void run();

}  // namespace qb
