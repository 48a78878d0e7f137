/*
 * Unit tests for the secrets store, which keeps named tokens as one flat JSON object of string
 * members in a file inside a per-profile folder. Each test gets a fresh temporary tree from the
 * TokenFile fixture, calls secrets_set, secrets_get, secrets_load and secrets_remove, then checks
 * the file's exact bytes, modes and sibling files directly. Parameterised suites cover value
 * escaping, malformed content and objects planted at the file's name. The later tests run threads
 * and forked processes against one file, hold its lock from outside, and check generations that
 * let a removal cancel a store noted before it.
 */
#include "account/secrets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "standins/held_lock.h"
#include "standins/temp_folder.h"

namespace qb::account {
namespace {

namespace fs = std::filesystem;
using standins::read_file;
using standins::write_file;

// Fixture giving each test its own temporary tree; the profile folder is not created up front, so
// tests can check that reads and removals of absent keys leave it absent.
class TokenFile : public ::testing::Test {
 protected:
  // Declared first because members initialise in declaration order and folder is derived from its
  // path.
  standins::TempFolder temp;
  fs::path folder = temp.path() / "profile" / "app.quillborne.desktop";
  fs::path file = folder / "secrets.json";
  // Location the functions under test use, pointed at folder; tests copy it to change fields such
  // as lock_bound.
  SecretsLocation at = standins::secrets_in(folder);

  // Writes raw content straight to the token file, bypassing the store, and creates folder first
  // because it may not exist yet.
  void put(std::string_view content) {
    fs::create_directories(folder);
    write_file(file, content);
  }
};

// Keeps only the permission bits, so a regular file whose st_mode is 0100600 yields 0600; a failed
// stat leaves info zeroed and returns 0.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// A location that is not ready makes writes report "not ready", while reads return nothing and a
// removal still reports success.
TEST_F(TokenFile, BeforeTheFolderIsKnownReadsFindNothingAndWritesAreNotReady) {
  const SecretsLocation unknown = standins::secrets_not_ready();
  EXPECT_EQ(secrets_path(unknown).error(), "not ready");
  EXPECT_EQ(secrets_get("account", unknown), std::nullopt);
  EXPECT_TRUE(secrets_load(unknown).empty());
  EXPECT_EQ(secrets_set("account", "t", unknown).error(), "not ready");
  EXPECT_EQ(secrets_save({}, unknown).error(), "not ready");
  EXPECT_TRUE(secrets_remove("account", unknown).ok());
}

TEST_F(TokenFile, FirstStoreCreatesAnOwnerOnlyFolderAndFileWithNoLeftoverSibling) {
  EXPECT_EQ(secrets_get("account", at), std::nullopt);
  ASSERT_TRUE(secrets_remove("google-drive", at).ok());
  EXPECT_FALSE(fs::exists(folder)) << "removing an absent key creates nothing";

  // The first store must create both the folder and the file with owner-only modes 0700 and 0600,
  // writing the object compactly with no spaces.
  ASSERT_TRUE(secrets_set("account", "tok-1", at).ok());
  EXPECT_EQ(read_file(file), R"({"account":"tok-1"})");
  EXPECT_EQ(mode_of(folder), 0700U);
  EXPECT_EQ(mode_of(file), 0600U);
  // The write goes through secrets.tmp in the same folder, and that sibling must be gone once the
  // store returns.
  EXPECT_FALSE(fs::exists(folder / "secrets.tmp"));
  EXPECT_EQ(secrets_get("account", at), "tok-1");
}

// Keys come out sorted by raw byte value: Zed (Z is 0x5A) precedes account (a is 0x61), and
// account precedes accountX because a prefix sorts first.
TEST_F(TokenFile, MembersAreWrittenInByteOrderWhateverTheOrderOfStoring) {
  ASSERT_TRUE(secrets_set("google-drive", "g", at).ok());
  ASSERT_TRUE(secrets_set("account", "a", at).ok());
  ASSERT_TRUE(secrets_set("accountX", "x", at).ok());
  ASSERT_TRUE(secrets_set("Zed", "z", at).ok());
  ASSERT_TRUE(secrets_set("\xC3\xA9t\xC3\xA9", "e", at).ok());  // octets above 0x7F sort last
  EXPECT_EQ(read_file(file),
            "{\"Zed\":\"z\",\"account\":\"a\",\"accountX\":\"x\",\"google-drive\":\"g\",\"\xC3\xA9t\xC3\xA9\":\"e\"}");
}

// Pairs a stored value with the exact JSON string literal, quotes included, expected in the file.
struct EscapeCase {
  std::string value;
  std::string written;
};

class TokenFileEscapes : public TokenFile, public ::testing::WithParamInterface<EscapeCase> {};

// Each case stores under the key k, compares the file byte for byte, then reads back to check the
// escapes decode to the original value.
TEST_P(TokenFileEscapes, ValueIsWrittenWithTheFileEscapesAndLoadsBackUnchanged) {
  ASSERT_TRUE(secrets_set("k", GetParam().value, at).ok());
  EXPECT_EQ(read_file(file), "{\"k\":" + GetParam().written + "}");
  EXPECT_EQ(secrets_get("k", at), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, TokenFileEscapes,
                         ::testing::Values(EscapeCase{"a\"b\\c\td\x01"
                                                      "e",
                                                      R"("a\"b\\c\td\u0001e")"},
                                           EscapeCase{"\b\f\n\r\x1f", R"("\b\f\n\r\u001f")"},
                                           EscapeCase{"a/b\x7f", "\"a/b\x7f\""},
                                           EscapeCase{"çğü İstanbul ✓ 𝄞", "\"çğü İstanbul ✓ 𝄞\""},
                                           EscapeCase{"", R"("")"}));

// Each parameter is whole file content that must not parse as a flat object of string members.
class MalformedFile : public TokenFile, public ::testing::WithParamInterface<std::string> {};

// Malformed content reads as empty, a removal succeeds without rewriting the file (its
// modification time included), and only a later store replaces it.
TEST_P(MalformedFile, LoadsEmptyAndARemovalLeavesItUntouched) {
  put(GetParam());
  const auto before = fs::last_write_time(file);
  EXPECT_TRUE(secrets_load(at).empty());
  EXPECT_EQ(secrets_get("account", at), std::nullopt);
  ASSERT_TRUE(secrets_remove("account", at).ok());
  EXPECT_EQ(read_file(file), GetParam());
  EXPECT_EQ(fs::last_write_time(file), before);

  ASSERT_TRUE(secrets_set("google-drive", "g", at).ok());
  EXPECT_EQ(read_file(file), R"({"google-drive":"g"})") << "the next store replaces the file";
}

// Rejected forms include empty or blank content, stray bytes before the brace, a trailing comma,
// non-string values, data after the object, a top level that is not an object, a bad byte inside a
// string, an unknown escape, a lone surrogate escape and a raw newline inside a string.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedFile,
                         ::testing::Values("", "  \n", "\xEF\xBB\xBF{\"account\":\"a\"}", R"({"account":"a",})",
                                           R"({"account":null})", R"({"account":5})", R"({"account":{}})",
                                           R"({"account":"a"} x)", R"({"account":"a"}{})", R"(["account"])",
                                           R"("account")", "{\"account\":\"\xC3\"}", R"({"account":"\q"})",
                                           R"({"account":"\uD800"})", "{\"account\":\"a\nb\"}"));

// Something other than a regular file of ours at the token file's name.
struct PlantedCase {
  // Becomes the generated test's name through the naming lambda passed to the instantiation.
  const char* label;
  // Creates the obstacle at file; elsewhere is a real token file that a link may point to.
  std::function<void(const fs::path& file, const fs::path& elsewhere)> plant;
};

class PlantedAtTheName : public TokenFile, public ::testing::WithParamInterface<PlantedCase> {};

// Whatever lies there reads as no token at once (a FIFO would block an open
// for ever, /dev/zero would never end), and the next store replaces it with a
// regular file without touching what a link pointed to.
TEST_P(PlantedAtTheName, ReadsAsEmptyAtOnceAndTheNextStoreReplacesIt) {
  // The folder must exist before plant can create anything at the file's name.
  fs::create_directories(folder);
  const fs::path elsewhere = temp.path() / "elsewhere.json";
  write_file(elsewhere, R"({"account":"planted"})");
  GetParam().plant(file, elsewhere);
  // On a thread of its own: a read that hangs must fail the test, not stall it.
  auto load = std::make_shared<std::packaged_task<std::optional<std::string>()>>(
      [at = at] { return secrets_get("account", at); });
  // The future is taken before the task is handed off, so the result can still be collected from
  // here.
  auto loaded = load->get_future();
  // Detached rather than joined so a hung read cannot keep the test from ending; the shared_ptr
  // copied into the lambda keeps the task alive if the wait gives up first.
  std::thread([load] { (*load)(); }).detach();
  // Thirty seconds is far beyond a normal read, so only a blocked open or an endless read misses
  // it.
  ASSERT_EQ(loaded.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the read hangs";
  EXPECT_EQ(loaded.get(), std::nullopt);

  // The store must replace whatever was planted: lstat, which does not follow links, must see a
  // regular file, and elsewhere must keep its planted content.
  ASSERT_TRUE(secrets_set("google-drive", "g", at).ok());
  struct stat info {};
  ASSERT_EQ(::lstat(file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(read_file(file), R"({"google-drive":"g"})");
  EXPECT_EQ(read_file(elsewhere), R"({"account":"planted"})");
}

// The trailing lambda names each case by its label, so a failure reports which kind of obstacle
// was planted.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedAtTheName,
    ::testing::Values(
        PlantedCase{"fifo", [](const fs::path& file, const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        PlantedCase{"link_to_dev_zero",
                    [](const fs::path& file, const fs::path&) { fs::create_symlink("/dev/zero", file); }},
        PlantedCase{"link_to_a_token_file",
                    [](const fs::path& file, const fs::path& elsewhere) { fs::create_symlink(elsewhere, file); }},
        PlantedCase{"file_over_a_mebibyte",
                    [](const fs::path& file, const fs::path&) {
                      // The value alone is 1 << 20 = 1048576 bytes, so with the braces, key and
                      // quotes the file passes one mebibyte, and the test expects it to read as no
                      // token.
                      write_file(file, "{\"account\":\"" + std::string(std::size_t{1} << 20, 'a') + "\"}");
                    }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TokenFile, LooseHandWrittenFileLoadsAndTheNextSaveRewritesItCompactly) {
  put(" \r\n{ \"google-drive\" :\t\"g\\u00e7\\ud834\\udd1e\",\n  \"account\": \"old\",\n \"account\": \"new\" }\n");
  EXPECT_EQ(secrets_get("google-drive", at), "g\xC3\xA7\xF0\x9D\x84\x9E");
  EXPECT_EQ(secrets_get("account", at), "new") << "a repeated key keeps its last value";
  ASSERT_TRUE(secrets_set("account", "new", at).ok()) << "storing the same value still writes";
  EXPECT_EQ(read_file(file), "{\"account\":\"new\",\"google-drive\":\"g\xC3\xA7\xF0\x9D\x84\x9E\"}");
}

// Removing the only key keeps the file in place holding an empty object rather than deleting it.
TEST_F(TokenFile, RemovingTheLastKeyLeavesAnEmptyObject) {
  ASSERT_TRUE(secrets_set("account", "a", at).ok());
  ASSERT_TRUE(secrets_remove("account", at).ok());
  EXPECT_EQ(read_file(file), "{}");
}

// A stale secrets.tmp holding 100 bytes of junk with mode 0644 must neither leak into the result
// nor pass on its mode: the file ends 0600 and the sibling is gone.
TEST_F(TokenFile, LeftoverTemporarySiblingIsReusedAndTheFileStaysOwnerOnly) {
  put(R"({"account":"a"})");
  write_file(folder / "secrets.tmp", std::string(100, 'x'));
  fs::permissions(folder / "secrets.tmp", fs::perms(0644));
  ASSERT_TRUE(secrets_set("google-drive", "g", at).ok());
  EXPECT_EQ(read_file(file), R"({"account":"a","google-drive":"g"})");
  EXPECT_EQ(mode_of(file), 0600U);
  EXPECT_FALSE(fs::exists(folder / "secrets.tmp"));
}

// A directory at the lock's name makes taking the lock fail; the error carries the system's own
// message text, and the file keeps its old content.
TEST_F(TokenFile, FailedSaveGivesTheSystemTextAndKeepsThePreviousFile) {
  fs::create_directories(folder);
  write_file(file, R"({"account":"a"})");
  fs::create_directory(folder / "secrets.lock");  // the change cannot take its lock
  const auto failed = secrets_set("account", "b", at);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Is a directory");
  EXPECT_EQ(read_file(file), R"({"account":"a"})");

  // Placing the folder beneath a regular file makes creating it fail with the system text for
  // ENOTDIR.
  const SecretsLocation under_a_file = standins::secrets_in(file / "inner");
  EXPECT_EQ(secrets_set("account", "b", under_a_file).error(), "Not a directory");
}

// Twelve threads each run 20 rounds against one file; every read-modify-write must see the others'
// changes, or a thread's write would drop another's key.
TEST_F(TokenFile, OverlappingChangesFromManyThreadsLoseNothing) {
  constexpr int kThreads = 12;
  constexpr int kRounds = 20;
  ASSERT_TRUE(secrets_set("kept", "k", at).ok());
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string key = "key-" + std::to_string(t);
      // Each thread only touches its own key, so the end state is fully determined however the
      // threads interleave.
      for (int round = 0; round < kRounds; ++round) {
        if (!secrets_set(key, std::to_string(round), at).ok()) ++failures;
        // Odd threads end without their key, even ones with their last value.
        if (t % 2 == 1 && !secrets_remove(key, at).ok()) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);

  // Expected is kept plus the even threads' keys at value kRounds - 1 = 19, keys 0, 2, ..., 10,
  // six in all.
  SecretMap expected{{"kept", "k"}};
  for (int t = 0; t < kThreads; t += 2) expected["key-" + std::to_string(t)] = std::to_string(kRounds - 1);
  // secrets_parse is called directly so a malformed file fails the assertion instead of reading as
  // empty the way secrets_load would.
  const auto parsed = secrets_parse(read_file(file));
  ASSERT_TRUE(parsed.has_value()) << "the file is well formed";
  EXPECT_EQ(*parsed, expected);
  EXPECT_FALSE(fs::exists(folder / "secrets.tmp"));
}

// Two running copies of the program share one token file: one signing in and
// out of Google while the other does the same with the account. Each process
// must find its own key as it left it, the unrelated entry must survive, and
// a reader must never find the file unreadable.
TEST_F(TokenFile, TwoProcessesChangingDifferentKeysLoseNothingAndNeverLeaveAnUnreadableFile) {
  // Each child sets and removes its key 150 times, skipping the removal in the last round, so both
  // keys end holding v149.
  constexpr int kRounds = 150;
  ASSERT_TRUE(secrets_set("kept", "k", at).ok());
  const auto hammer = [&](const std::string& key) -> pid_t {
    // fork runs the loop in a child; _exit ends it without returning into the test framework or
    // running exit handlers and stdio flushing that belong to the parent.
    const pid_t child = ::fork();
    if (child != 0) return child;
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
      if (!secrets_set(key, "v" + std::to_string(round), at).ok()) ++failures;
      // round + 1 < kRounds is false only for round 149, the last, which keeps the key.
      if (round + 1 < kRounds && !secrets_remove(key, at).ok()) ++failures;
    }
    ::_exit(failures == 0 ? 0 : 1);
  };
  const pid_t google = hammer("google-drive");
  const pid_t account = hammer("account");
  ASSERT_GT(google, 0);
  ASSERT_GT(account, 0);

  // The parent polls without sleeping, parsing the file whenever it exists, so a reader that ever
  // catches a half-written file raises the count.
  int unreadable = 0;
  int finished = 0;
  int statuses[2] = {-1, -1};
  while (finished < 2) {
    if (fs::exists(file) && !secrets_parse(read_file(file)).has_value()) ++unreadable;
    for (int i = 0; i < 2; ++i) {
      if (statuses[i] != -1) continue;
      int status = 0;
      // WNOHANG lets the loop keep reading the file while the children run; each status is
      // recorded once, and -1 marks a child not yet reaped.
      if (::waitpid(i == 0 ? google : account, &status, WNOHANG) > 0) {
        statuses[i] = status;
        ++finished;
      }
    }
  }
  // A child exits with status 1 if any of its calls failed.
  for (const int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(unreadable, 0);
  const auto parsed = secrets_parse(read_file(file));
  ASSERT_TRUE(parsed.has_value());
  const SecretMap expected{{"account", "v" + std::to_string(kRounds - 1)},
                           {"google-drive", "v" + std::to_string(kRounds - 1)},
                           {"kept", "k"}};
  EXPECT_EQ(*parsed, expected);
  // Any name ending in .tmp counts, not only secrets.tmp.
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_NE(entry.path().extension(), ".tmp") << "no temporary file is left behind: " << entry.path();
  }
}

// Another process keeping the file's lock cannot hold a change for ever: the
// change gives up at its bound with "timed out" and leaves the file as it was,
// and succeeds once the lock is free again.
TEST_F(TokenFile, AChangeGivesUpAtItsBoundWhileAnotherProcessHoldsTheLock) {
  put(R"({"account":"a"})");
  // A copy with a 300 ms bound so the waits below stay short.
  SecretsLocation bounded = at;
  bounded.lock_bound = std::chrono::milliseconds(300);
  {
    // Holds secrets.lock until the end of this block.
    standins::HeldLock other(folder / "secrets.lock");
    ASSERT_TRUE(other.held());
    const auto started = std::chrono::steady_clock::now();
    const auto removed = secrets_remove("account", bounded);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error(), "timed out");
    // Elapsed time of at least the 300 ms bound shows the call waited for the lock rather than
    // failing at once.
    EXPECT_GE(std::chrono::steady_clock::now() - started, bounded.lock_bound) << "it waited for the lock first";
    EXPECT_EQ(secrets_set("google-drive", "g", bounded).error(), "timed out");
    EXPECT_EQ(read_file(file), R"({"account":"a"})");
    // Reading needs no lock.
    EXPECT_EQ(secrets_get("account", bounded), "a");
  }
  // Once the block has released the lock, the same bounded location succeeds.
  ASSERT_TRUE(secrets_remove("account", bounded).ok());
  EXPECT_EQ(read_file(file), "{}");
}

// A store noted before a sign-out of its key is refused and leaves the file as
// the sign-out did, also when the key was not stored; a sign-out of another
// key, or one that failed, ends nothing; a store noted afterwards goes through.
TEST_F(TokenFile, AStoreNotedBeforeASignOutOfItsKeyIsRefused) {
  ASSERT_TRUE(secrets_set("google-drive", "g", at).ok());
  // A generation noted for the key after storing it; the steps below check which removals end it.
  const SecretsGeneration first = secrets_generation("google-drive");
  // Removing a different key must leave the google-drive generation current.
  ASSERT_TRUE(secrets_remove("account", at).ok());
  {
    SecretsLocation bounded = at;
    bounded.lock_bound = std::chrono::milliseconds(300);
    standins::HeldLock other(folder / "secrets.lock");
    ASSERT_TRUE(other.held());
    // A removal that timed out must also leave it current, so the store that follows still goes
    // through.
    EXPECT_EQ(secrets_remove("google-drive", bounded).error(), "timed out");
  }
  ASSERT_TRUE(secrets_set_since("google-drive", "g2", first, at).ok());
  EXPECT_EQ(read_file(file), R"({"google-drive":"g2"})");

  // A successful removal of the key ends the generation noted before it, and the late store leaves
  // the file as the removal did.
  ASSERT_TRUE(secrets_remove("google-drive", at).ok());
  EXPECT_FALSE(secrets_generation_current("google-drive", first));
  EXPECT_EQ(secrets_set_since("google-drive", "late", first, at).error(), "cancelled");
  EXPECT_EQ(read_file(file), "{}");

  // A generation noted while the key is absent is still ended by removing that absent key.
  const SecretsGeneration nothing_stored = secrets_generation("google-drive");
  ASSERT_TRUE(secrets_remove("google-drive", at).ok());
  EXPECT_EQ(secrets_set_since("google-drive", "late", nothing_stored, at).error(), "cancelled");
  EXPECT_EQ(read_file(file), "{}");

  // A generation taken after all the removals is current, so this store succeeds.
  ASSERT_TRUE(secrets_set_since("google-drive", "new", secrets_generation("google-drive"), at).ok());
  EXPECT_EQ(read_file(file), R"({"google-drive":"new"})");
}

// A symlink at secrets.tmp pointing outside the folder must not receive the write: its target
// keeps its content while the token file gets the new data.
TEST_F(TokenFile, ALinkPlantedAtTheOldTemporaryNameIsNeverWrittenThrough) {
  fs::create_directories(folder);
  const fs::path target = temp.path() / "elsewhere";
  write_file(target, "untouched");
  fs::create_symlink(target, folder / "secrets.tmp");
  ASSERT_TRUE(secrets_set("account", "a", at).ok());
  EXPECT_EQ(read_file(target), "untouched");
  EXPECT_EQ(read_file(file), R"({"account":"a"})");
}

}  // namespace
}  // namespace qb::account
