#pragma once

namespace qb {

// The whole start of the native side: assembles the application from the
// shell, the URL opener, the setup hook and the command handler, builds the
// configuration context on its own thread, and hands the main thread to the
// event loop. Never returns: closing the window ends the process with status
// 0, and every start-up failure ends it at once with its message.
// Main thread only.
[[noreturn]] void run();

}  // namespace qb
