#pragma once

#include <filesystem>

#include "lib/result.h"

namespace qb::shell {

// The shell's path resolver: the platform's per-user folders.
class PathResolver {
 public:
  virtual ~PathResolver() = default;
  // The per-user application-data folder joined with the identifier, or the
  // failure "unknown path" when the platform cannot name that folder. The
  // folder is neither created nor checked. Any thread.
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
};

// What the setup hook receives: the application as built. Main thread only.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // The shell always provides one.
  virtual const PathResolver& path() const = 0;
};

}  // namespace qb::shell
