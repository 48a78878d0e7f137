/*
 * Resolves the per-user data folder through the shell and records it; a resolution error is passed
 * on unchanged.
 */
#include "lib/app_setup.h"

#include "lib/data_dir.h"

namespace qb {

Status app_setup(shell::AppHandle& app) {
  auto folder = app.path().app_data_dir();
  if (!folder) return fail(folder.error());
  set_data_dir(std::move(folder).value());
  return ok_status();
}

}  // namespace qb
