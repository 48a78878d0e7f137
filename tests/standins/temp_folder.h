#pragma once

#include <filesystem>
#include <string>

#include "account/secrets.h"

namespace qb::standins {

// A fresh folder under the system's temporary folder, removed with everything
// in it at the end of the test.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A token-file location inside `folder` (which need not exist yet).
account::SecretsLocation secrets_in(std::filesystem::path folder);

// A location whose folder is not known yet, as before the setup hook.
account::SecretsLocation secrets_not_ready();

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, std::string_view content);

}  // namespace qb::standins

namespace qb::standins {

// Requests to the stand-ins on 127.0.0.1 must not go through a proxy that the
// machine's environment may name. Call before starting any thread.
void clear_proxy_environment();

}  // namespace qb::standins
