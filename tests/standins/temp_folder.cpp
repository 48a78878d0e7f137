/*
 * Creates per-test temporary folders and removes them, builds token-file locations that name a
 * fixed folder or no folder yet, reads and writes whole files as raw bytes, and strips proxy
 * variables from the environment.
 */
#include "standins/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qb::standins {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qb-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, which is why the pattern
  // is kept in a writable string.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

account::SecretsLocation secrets_in(std::filesystem::path folder) {
  return {[folder = std::move(folder)] { return std::optional<std::filesystem::path>(folder); }};
}

account::SecretsLocation secrets_not_ready() {
  return {[] { return std::optional<std::filesystem::path>(); }};
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& file, std::string_view content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace qb::standins

namespace qb::standins {

void clear_proxy_environment() {
  // unsetenv can race with getenv in other threads, hence the header's rule to call this before
  // any thread starts.
  for (const char* name :
       {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "NO_PROXY", "no_proxy"}) {
    ::unsetenv(name);
  }
}

}  // namespace qb::standins
