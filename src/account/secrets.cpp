#include "account/secrets.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "lib/data_dir.h"
#include "lib/json_text.h"
#include "net/random_text.h"

namespace qb::account {
namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

// Threads of this process take this lock first; the advisory lock on
// "secrets.lock" then keeps the change apart from those of other processes,
// which a lock in memory cannot see. Timed, so that a change queued behind one
// that waits on another process gives up by its own deadline too.
std::timed_mutex& change_lock() {
  static std::timed_mutex lock;
  return lock;
}

// The sign-outs of each key. Raised only by a removal that holds change_lock(),
// read by the flows with or without it; this lock guards only the counts.
struct Generations {
  std::mutex lock;
  std::map<std::string, SecretsGeneration, std::less<>> of_key;
};

Generations& generations() {
  static Generations counts;
  return counts;
}

void raise_generation(std::string_view key) {
  auto& counts = generations();
  std::lock_guard guard(counts.lock);
  auto found = counts.of_key.find(key);
  if (found == counts.of_key.end()) found = counts.of_key.emplace(std::string(key), 0).first;
  ++found->second;
}

std::string os_text(int error) { return std::system_category().message(error); }

// The two tokens take a few kilobytes at most; a file far beyond that is not ours.
constexpr std::size_t kMaxTokenFile = std::size_t{1} << 20;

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

// Says on the standard error stream why the token file was passed over; its
// content, which may hold tokens, is never part of it.
void report_unread(const fs::path& file, const std::string& why) {
  std::fprintf(stderr, "Quillborne: the token file %s %s; it reads as empty and the next save replaces it\n",
               file.c_str(), why.c_str());
}

// The token file's bytes, or nothing when there is no file or it is not one
// we read. It is read on page calls and sign-ins, so what lies at its name
// must not be able to hang or exhaust the program: a FIFO would block an
// ordinary open for ever and a link to a device such as /dev/zero would never
// end. The name is opened without waiting and without following a link, and
// only a regular file of at most kMaxTokenFile octets is read.
std::optional<std::string> read_token_file(const fs::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return std::nullopt;
    report_unread(file, error == ELOOP ? "is a symbolic link" : "cannot be opened (" + os_text(error) + ")");
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    report_unread(file, "is not a regular file");
    return std::nullopt;
  }
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got == 0) return text;
    if (got < 0) {
      if (errno == EINTR) continue;
      report_unread(file, "cannot be read (" + os_text(errno) + ")");
      return std::nullopt;
    }
    // Counted as read, not from the size stat gave: the file may grow meanwhile.
    if (text.size() + static_cast<std::size_t>(got) > kMaxTokenFile) {
      report_unread(file, "is larger than " + std::to_string(kMaxTokenFile) + " octets");
      return std::nullopt;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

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

// Writes `bytes` to a new file of its own in `folder` and gives its path. The
// name is unique, so two writers never share a temporary file; O_EXCL with
// O_NOFOLLOW means a link planted under that name is never followed. A file
// that could not be written completely is removed again.
Result<fs::path> write_temporary(const fs::path& folder, std::string_view bytes) {
  fs::path temporary;
  int raw = -1;
  for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
    temporary = folder / ("secrets." + net::random_urlsafe(9) + ".tmp");
    raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (raw < 0 && errno != EEXIST) return fail(os_text(errno));
  }
  if (raw < 0) return fail(os_text(EEXIST));
  FileDescriptor fd(raw);
  const auto give_up = [&](int error) -> Result<fs::path> {
    ::unlink(temporary.c_str());
    return fail(os_text(error));
  };
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return give_up(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // The rename must never publish a file whose bytes are not on disk yet.
  if (::fsync(fd.get()) != 0) return give_up(errno);
  if (::close(fd.release()) != 0) return give_up(errno);
  return temporary;
}

// Holds the advisory lock on "secrets.lock" in the token file's folder for
// the life of one load-change-save; another process's change waits for it.
class FolderLock {
 public:
  // Waits for the lock until `deadline`. flock has no timed form, so the lock
  // is tried without waiting, with pauses that grow to kLongestPause between
  // tries: a lock held for a moment is taken within a millisecond or two, and
  // one held for seconds costs a try every few dozen milliseconds.
  static Result<FolderLock> take(const fs::path& folder, Clock::time_point deadline) {
    FileDescriptor fd(::open((folder / "secrets.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) return fail(os_text(errno));
    constexpr auto kLongestPause = std::chrono::milliseconds(40);
    std::chrono::microseconds pause(500);
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return fail(os_text(errno));
      const auto now = Clock::now();
      if (now >= deadline) return fail(std::string(kSecretsLockTimedOut));
      std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
      pause = std::min<std::chrono::microseconds>(pause * 2, kLongestPause);
    }
    return FolderLock(fd.release());
  }
  FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
  }

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

Status save_unlocked(const SecretMap& map, const fs::path& file) {
  auto temporary = write_temporary(file.parent_path(), secrets_format(map));
  if (!temporary) return fail(temporary.error());
  if (::rename(temporary.value().c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.value().c_str());
    return fail(os_text(error));
  }
  // The fixed-name sibling that earlier versions wrote through is no longer used.
  fs::path legacy = file;
  legacy.replace_extension("tmp");
  ::unlink(legacy.c_str());
  return ok_status();
}

// Runs `change` on the stored map under both locks and saves the map when it
// says so; `done` then runs once the change has succeeded (written, or
// nothing to write), still under the lock of this process. The folder is made
// first: the lock file lives in it. Both locks together are waited for at most
// the location's bound.
Status change_file(const SecretsLocation& at, const std::function<bool(SecretMap&)>& change,
                   const std::function<void()>& done = {}) {
  const auto deadline = Clock::now() + at.lock_bound;
  std::unique_lock guard(change_lock(), std::defer_lock);
  if (!guard.try_lock_until(deadline)) return fail(std::string(kSecretsLockTimedOut));
  const auto succeeded = [&]() -> Status {
    if (done) done();
    return ok_status();
  };
  SecretMap map = secrets_load(at);
  if (!change(map)) return succeeded();
  auto path = secrets_path(at);
  if (!path) return fail(path.error());
  if (auto made = make_folder(path.value().parent_path()); !made) return made;
  auto lock = FolderLock::take(path.value().parent_path(), deadline);
  if (!lock) return fail(lock.error());
  // Read again under the folder lock: another process may have changed the
  // file since the first look.
  map = secrets_load(at);
  change(map);
  if (auto saved = save_unlocked(map, path.value()); !saved) return saved;
  return succeeded();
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
  const auto text = read_token_file(path.value());
  if (!text) return {};
  return secrets_parse(*text).value_or(SecretMap{});
}

Status secrets_save(const SecretMap& map, const SecretsLocation& at) {
  return change_file(at, [&](SecretMap& stored) {
    stored = map;
    return true;
  });
}

std::optional<std::string> secrets_get(std::string_view key, const SecretsLocation& at) {
  SecretMap map = secrets_load(at);
  auto found = map.find(std::string(key));
  if (found == map.end()) return std::nullopt;
  return std::move(found->second);
}

Status secrets_set(std::string_view key, std::string_view value, const SecretsLocation& at) {
  return change_file(at, [&](SecretMap& map) {
    map.insert_or_assign(std::string(key), std::string(value));
    return true;
  });
}

Status secrets_set_since(std::string_view key, std::string_view value, SecretsGeneration noted,
                         const SecretsLocation& at) {
  bool ended = false;
  auto stored = change_file(at, [&](SecretMap& map) {
    // Under change_lock(), which every sign-out holds while it raises the
    // generation: no sign-out can come between this look and the write.
    ended = !secrets_generation_current(key, noted);
    if (ended) return false;
    map.insert_or_assign(std::string(key), std::string(value));
    return true;
  });
  if (stored && ended) return fail(std::string(kSecretsSignedOut));
  return stored;
}

Status secrets_remove(std::string_view key, const SecretsLocation& at) {
  // An absent key writes nothing: the file is neither created nor touched.
  // It is still a sign-out: a sign-in that began with nothing stored must not
  // store what it gets afterwards. A removal that failed leaves the key, and
  // the flows using it, as they were.
  return change_file(
      at, [&](SecretMap& map) { return map.erase(std::string(key)) != 0; }, [&] { raise_generation(key); });
}

SecretsGeneration secrets_generation(std::string_view key) {
  auto& counts = generations();
  std::lock_guard guard(counts.lock);
  const auto found = counts.of_key.find(key);
  return found == counts.of_key.end() ? 0 : found->second;
}

bool secrets_generation_current(std::string_view key, SecretsGeneration noted) {
  return secrets_generation(key) == noted;
}

}  // namespace qb::account
