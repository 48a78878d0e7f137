#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_config.h"
#include "shell/asset_store.h"
#include "shell/embedded_tables.h"

namespace qb::config {

// A window icon: red, green, blue and alpha bytes per pixel, rows top to bottom.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The configuration context: everything the shell needs to know about the
// program, built once at start and never changed.
struct AppContext {
  PackageInfo package;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::optional<WindowIcon> default_icon;
  std::shared_ptr<const shell::AssetStore> assets;
  std::string shell_interface_script;
  std::string opener_interface_script;
};

// Builds the configuration context from the three compiled-in tables. Reads
// no file, command line or environment. Called once, on the context thread.
AppContext app_context(const shell::EmbeddedTables& tables);

// The default window icon at `size` × `size`: the product's mark drawn from
// its green (#7fb671), since this platform has no icon resource to load.
WindowIcon default_window_icon(int size);

}  // namespace qb::config
