#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace qb::account {

// The in-memory form of the token file. std::string compares its characters as
// unsigned octets, so iteration runs in byte-wise key order, shorter prefix
// first: the order the file is written in.
using SecretMap = std::map<std::string, std::string>;

// How long a change waits for the token file's locks by default. Another
// process holds the file lock only for its own load, change and save, a few
// milliseconds even with a slow disk's flush; one that holds it longer is stuck
// or hostile, and a sign-out must not wait on it for ever.
inline constexpr std::chrono::milliseconds kSecretsLockBound{10'000};

// The text a change fails with when its locks were not free within the bound.
inline constexpr std::string_view kSecretsLockTimedOut = "timed out";

// Where the token file lives. `folder` is asked afresh by every operation and
// gives nothing while the folder is not known yet. `lock_bound` is how long a
// change waits for the file's locks before it fails with kSecretsLockTimedOut.
struct SecretsLocation {
  std::function<std::optional<std::filesystem::path>()> folder;
  std::chrono::milliseconds lock_bound = kSecretsLockBound;
};

// The application's own token file: "secrets.json" in the application-data
// folder, not known until the setup hook has recorded that folder.
const SecretsLocation& app_secrets();

inline constexpr std::string_view kGoogleDriveKey = "google-drive";
inline constexpr std::string_view kAccountKey = "account";

// All operations read the whole file afresh. Reads never wait: any thread.
// The changing ones (save, set, remove) hold a lock around their load, change
// and save: one in memory for the threads of this process and an advisory
// lock on "secrets.lock" beside the file for other processes, so overlapping
// changes never lose an entry. They wait up to the location's `lock_bound` for
// those locks and then fail with kSecretsLockTimedOut, the file untouched.
// Blocks: worker thread only. Each save writes a temporary file of its own.
// Values are secrets: never log them.

// The file's full path; fails with "not ready" while the folder is unknown.
Result<std::filesystem::path> secrets_path(const SecretsLocation& at = app_secrets());

// The stored map; an unknown folder, a missing, unreadable or malformed file all
// give an empty map.
SecretMap secrets_load(const SecretsLocation& at = app_secrets());

// Writes `map` through a uniquely named temporary file in the same folder
// ("secrets.<random>.tmp", created exclusively, never through a link) and a
// replacing rename. Creates the folder owner-only and the file owner-only.
// Fails with "not ready" or the operating system's text of the failed step;
// the temporary file is removed again on failure.
Status secrets_save(const SecretMap& map, const SecretsLocation& at = app_secrets());

std::optional<std::string> secrets_get(std::string_view key, const SecretsLocation& at = app_secrets());

// Stores `value` under `key` and always rewrites the file.
Status secrets_set(std::string_view key, std::string_view value, const SecretsLocation& at = app_secrets());

// Removes `key`; when it is absent nothing is written and this succeeds. A
// removal is the writer's sign-out of that key: once it succeeded, it also
// raises the key's generation (below), still under the lock of the change.
Status secrets_remove(std::string_view key, const SecretsLocation& at = app_secrets());

// The sign-outs of a key so far, counted by this process for its one token
// file (test files share the count). A flow that will store a credential of
// the key, or hand one out, notes the generation before it reads the file:
// when a sign-out came after that, whatever the flow still gets from the
// network or the browser belongs to a connection the writer ended, and it is
// neither stored nor handed out. Any thread; never waits.
using SecretsGeneration = std::uint64_t;
SecretsGeneration secrets_generation(std::string_view key);

// Whether no sign-out of `key` came since `noted` was taken. Any thread.
bool secrets_generation_current(std::string_view key, SecretsGeneration noted);

// What a flow ended by a sign-out fails with.
inline constexpr std::string_view kSecretsSignedOut = "cancelled";

// secrets_set, as long as no sign-out of `key` came since `noted`; otherwise
// it fails with kSecretsSignedOut and the file is not touched. The check and
// the write hold the lock that the sign-out's removal holds, so the stored
// value can never outlive a sign-out that ended the flow storing it.
Status secrets_set_since(std::string_view key, std::string_view value, SecretsGeneration noted,
                         const SecretsLocation& at = app_secrets());

// The file's exact text for `map`: compact, members in key order.
std::string secrets_format(const SecretMap& map);

// The map a file's text holds, or nothing when the text is not one JSON object
// of string members (a byte-order mark, trailing text, a non-string member,
// invalid UTF-8 or escapes). A repeated key keeps its last value.
std::optional<SecretMap> secrets_parse(std::string_view text);

}  // namespace qb::account
