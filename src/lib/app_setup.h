#pragma once

#include "lib/result.h"
#include "shell/app_handle.h"

namespace qb {

// The setup hook, run once by the shell after the window "main" exists:
// resolves the per-user application-data folder joined with the identifier
// and records it as the process's data folder (a second recording keeps the
// first). Fails with "unknown path" when the folder cannot be resolved.
// The folder is neither created nor checked. Main thread only.
Status app_setup(shell::AppHandle& app);

}  // namespace qb
