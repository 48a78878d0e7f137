#pragma once

#include <filesystem>
#include <optional>

namespace qb {

// The process-wide application-data folder (`DATA_DIR`): written once by the
// setup hook, readable from any thread without a lock afterwards.

// Records `dir` if nothing was recorded yet. Returns false (and changes
// nothing) when a folder is already recorded. Any thread.
bool set_data_dir(std::filesystem::path dir);

// The recorded folder, or nothing before the setup hook has run. Any thread.
std::optional<std::filesystem::path> data_dir();

}  // namespace qb
