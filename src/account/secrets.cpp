#include "account/secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "account/json_text.h"
#include "lib/data_dir.h"

namespace qb::account {
namespace {

namespace fs = std::filesystem;

// One lock for every token file of the process: each change is a whole
// load-change-save, and two of them interleaved would drop one entry and
// write through the same "secrets.tmp".
std::mutex& change_lock() {
  static std::mutex lock;
  return lock;
}

std::string os_text(int error) { return std::system_category().message(error); }

// Closes a descriptor on every path out of a save.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The folder holds tokens in the clear: a folder we create is for the owner only.
// An existing folder is left as it is.
Status make_folder(const fs::path& folder) {
  std::error_code ec;
  if (folder.has_parent_path()) {
    fs::create_directories(folder.parent_path(), ec);
    if (ec) return fail(ec.message());
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_text(errno));
  return ok_status();
}

Status write_all(const fs::path& path, std::string_view bytes) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.get() < 0) return fail(os_text(errno));
  // A leftover sibling from an older run may carry wider permissions.
  if (::fchmod(fd.get(), 0600) != 0) return fail(os_text(errno));
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(os_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // The rename below must never publish a file whose bytes are not on disk yet.
  if (::fsync(fd.get()) != 0) return fail(os_text(errno));
  if (::close(fd.release()) != 0) return fail(os_text(errno));
  return ok_status();
}

Status save_unlocked(const SecretMap& map, const SecretsLocation& at) {
  auto path = secrets_path(at);
  if (!path) return fail(path.error());
  const fs::path& file = path.value();
  if (auto made = make_folder(file.parent_path()); !made) return made;
  fs::path temporary = file;
  temporary.replace_extension("tmp");
  if (auto written = write_all(temporary, secrets_format(map)); !written) return written;
  if (::rename(temporary.c_str(), file.c_str()) != 0) return fail(os_text(errno));
  return ok_status();
}

}  // namespace

const SecretsLocation& app_secrets() {
  static const SecretsLocation location{[] { return qb::data_dir(); }};
  return location;
}

Result<fs::path> secrets_path(const SecretsLocation& at) {
  auto folder = at.folder ? at.folder() : std::nullopt;
  if (!folder) return fail("not ready");
  return *folder / "secrets.json";
}

std::string secrets_format(const SecretMap& map) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out.push_back(',');
    first = false;
    out += json_quote(key);
    out.push_back(':');
    out += json_quote(value);
  }
  out.push_back('}');
  return out;
}

std::optional<SecretMap> secrets_parse(std::string_view text) {
  // The JSON reader would skip a byte-order mark; the file format has none.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  const auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;  // also the reader's "discarded" on a parse error
  SecretMap map;
  for (const auto& [key, value] : parsed.items()) {
    if (!value.is_string()) return std::nullopt;
    map.emplace(key, value.get<std::string>());
  }
  return map;
}

SecretMap secrets_load(const SecretsLocation& at) {
  auto path = secrets_path(at);
  if (!path) return {};
  std::ifstream in(path.value(), std::ios::binary);
  if (!in) return {};
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return {};
  return secrets_parse(text).value_or(SecretMap{});
}

Status secrets_save(const SecretMap& map, const SecretsLocation& at) {
  std::lock_guard guard(change_lock());
  return save_unlocked(map, at);
}

std::optional<std::string> secrets_get(std::string_view key, const SecretsLocation& at) {
  SecretMap map = secrets_load(at);
  auto found = map.find(std::string(key));
  if (found == map.end()) return std::nullopt;
  return std::move(found->second);
}

Status secrets_set(std::string_view key, std::string_view value, const SecretsLocation& at) {
  std::lock_guard guard(change_lock());
  SecretMap map = secrets_load(at);
  map.insert_or_assign(std::string(key), std::string(value));
  return save_unlocked(map, at);
}

Status secrets_remove(std::string_view key, const SecretsLocation& at) {
  std::lock_guard guard(change_lock());
  SecretMap map = secrets_load(at);
  if (map.erase(std::string(key)) == 0) return ok_status();
  return save_unlocked(map, at);
}

}  // namespace qb::account
