#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/gtk/gtk_downloads.h"

namespace {

namespace fs = std::filesystem;

class DownloadPath : public ::testing::Test {
 protected:
  DownloadPath() {
    char pattern[] = "/tmp/qb-downloads-XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  ~DownloadPath() override { fs::remove_all(folder_); }
  void existing(const std::string& name, const std::string& body) { std::ofstream(folder_ / name) << body; }
  std::string read(const std::string& name) {
    std::ifstream in(folder_ / name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path folder_;
};

TEST_F(DownloadPath, NeverTakesTheNameOfAnExistingFile) {
  existing("Kitap.md", "older book");
  existing("Kitap (1).md", "another");
  EXPECT_EQ(qb::shell::gtk::reserve_download_path(folder_, "Kitap.md"), folder_ / "Kitap (2).md");
  EXPECT_EQ(qb::shell::gtk::reserve_download_path(folder_, "Kitap.md"), folder_ / "Kitap (3).md");
  EXPECT_EQ(read("Kitap.md"), "older book");
  EXPECT_EQ(read("Kitap (1).md"), "another");
  EXPECT_EQ(qb::shell::gtk::reserve_download_path(folder_, "Çatı.epub"), folder_ / "Çatı.epub");
}

TEST_F(DownloadPath, KeepsASuggestedNameInsideTheFolder) {
  EXPECT_EQ(qb::shell::gtk::reserve_download_path(folder_, "../escape.md"), folder_ / "_escape.md");
  EXPECT_EQ(qb::shell::gtk::reserve_download_path(folder_, ".hidden"), folder_ / "hidden");
  EXPECT_EQ(qb::shell::gtk::reserve_download_path(folder_, ""), folder_ / "download");
}

}  // namespace
