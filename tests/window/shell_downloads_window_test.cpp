// Object-URL downloads, as the exports make them, land in the user's download
// folder under the suggested name without replacing an existing file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness.h"

namespace qb::testing {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShellDownloads, SavesAnObjectUrlDownloadBesideAnExistingFile) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  const fs::path folder = fs::path(test_folders().home) / "Downloads";
  fs::create_directories(folder);
  std::ofstream(folder / "Kitap.md") << "older";

  auto started = app.js(R"(
    const url = URL.createObjectURL(new Blob(['# Çatı\n'], { type: 'text/markdown' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = 'Kitap.md';
    document.body.append(a);
    a.click();
    return true;)");
  ASSERT_TRUE(started.ok()) << started.error();

  const fs::path saved = folder / "Kitap (1).md";
  EXPECT_TRUE(wait_for([&] { return fs::exists(saved) && read_file(saved) == "# Çatı\n"; }));
  EXPECT_EQ(read_file(folder / "Kitap.md"), "older");
  // The program keeps its own files owner-only; an export gets the user's usual permissions.
  EXPECT_TRUE(wait_for([&] { return (fs::status(saved).permissions() & fs::perms::others_read) != fs::perms::none; }))
      << std::oct << static_cast<unsigned>(fs::status(saved).permissions());
}

}  // namespace
}  // namespace qb::testing
