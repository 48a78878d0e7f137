// The generated table of the embedded front end holds whatever dist/ held at
// build time; these checks hold for any content.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "shell/asset_store.h"
#include "shell/embedded_tables.h"
#include "standins/temp_folder.h"

namespace {

// Builds a Content-Security-Policy source expression from the SHA-256 of the bytes, in base64 and
// single-quoted. A 32-byte digest needs 4 * ((32 + 2) / 3) + 1 = 45 bytes of room, since
// EVP_EncodeBlock writes a terminating NUL; the string is then cut to the 44 characters it
// reports.
std::string sha256_source(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string base64(4 * ((length + 2) / 3) + 1, '\0');
  base64.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest, static_cast<int>(length))));
  return "'sha256-" + base64 + "'";
}

TEST(EmbeddedTable, HoldsEveryFileWithAHashForEachScript) {
  const auto& tables = qb::generated::front_end_tables();
  const qb::shell::AssetStore store(tables, "default-src 'self'");
  ASSERT_TRUE(store.contains("/index.html"));

  std::vector<std::string> paths;
  std::set<std::string> expected_hashes;
  for (const auto& file : tables.files) {
    paths.emplace_back(file.path);
    ASSERT_EQ(file.path.front(), '/');
    const auto bytes = store.read(file.path);
    ASSERT_TRUE(bytes.has_value()) << file.path;
    if (file.path.ends_with(".js")) expected_hashes.insert(sha256_source(*bytes));
    if (file.path.ends_with(".html")) {
      EXPECT_TRUE(std::any_of(tables.pages.begin(), tables.pages.end(),
                              [&](const auto& page) { return page.path == file.path && page.hashes.empty(); }));
    }
  }
  // Paths must be sorted and free of duplicates.
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
  EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());

  const std::vector<std::string> hashes(tables.script_hashes.begin(), tables.script_hashes.end());
  EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
  EXPECT_EQ(std::set<std::string>(hashes.begin(), hashes.end()), expected_hashes);
  // Equal as sets and equal in size, so no hash is listed twice.
  EXPECT_EQ(hashes.size(), expected_hashes.size());

  const auto page = store.serve("/");
  ASSERT_TRUE(page.has_value());
  // Counts quotes in the served policy: two for 'self', two per script hash, and two from the
  // "default-src 'self'" given to the store.
  EXPECT_EQ(std::count(page->policy->begin(), page->policy->end(), '\''),
            2 /* 'self' */ + 2 * static_cast<long>(hashes.size()) + 2 /* default-src 'self' */);
}

}  // namespace

namespace {

// status stays -1 when the generator could not be started or did not exit normally.
struct EmbedRun {
  int status = -1;
  std::string output;  // standard output and error together
};

// Runs the generator named by QB_EMBED_GEN on an input folder, writing the table to output under
// the name front_end_tables. Each path is put in single quotes for the shell, and 2>&1 merges
// error output into what is read back.
EmbedRun run_embedder(const std::filesystem::path& input, const std::filesystem::path& output) {
  const std::string command =
      std::string("'") + QB_EMBED_GEN + "' '" + input.string() + "' '" + output.string() + "' front_end_tables 2>&1";
  EmbedRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[512];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) run.output += chunk;
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A build without the front end must stop with a message, not produce a
// program that opens a blank window.
TEST(EmbedGenerator, AFolderWithoutAFrontEndFailsTheBuildWithAClearMessage) {
  const qb::standins::TempFolder temp;
  const auto empty = temp.path() / "dist";
  std::filesystem::create_directories(empty);
  const auto only_assets = temp.path() / "assets-only";
  std::filesystem::create_directories(only_assets / "assets");
  qb::standins::write_file(only_assets / "assets" / "index.js", "export {};\n");
  // An empty folder, a folder holding only assets, and a folder that does not exist must each
  // fail, name index.html in the message, and leave no table file behind.
  for (const auto& input : {empty, only_assets, temp.path() / "missing"}) {
    SCOPED_TRACE(input.string());
    const auto output = temp.path() / "table.cpp";
    const EmbedRun run = run_embedder(input, output);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("no front end to embed"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("index.html"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  // Adding index.html alone makes the same assets-only folder build.
  qb::standins::write_file(only_assets / "index.html", "<!doctype html><div id=root></div>");
  const EmbedRun built = run_embedder(only_assets, temp.path() / "table.cpp");
  EXPECT_EQ(built.status, 0) << built.output;
}

}  // namespace
