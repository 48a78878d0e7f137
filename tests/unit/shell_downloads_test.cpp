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

struct DownloadCase {
  const char* label;
  const char* uri;
  bool saved;
};

class MaySaveDownload : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(MaySaveDownload, SavesOnlyThePagesOwnObjectUrls) {
  EXPECT_EQ(qb::shell::gtk::may_save_download(GetParam().uri), GetParam().saved) << GetParam().uri;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaySaveDownload,
    ::testing::Values(
        // An export: an object URL the program's page made.
        DownloadCase{"export", "blob:quillborne://localhost/3d208fe2-0141-4820-a03f-b9f7f464fb25", true},
        // What frames and pages of other origins can make.
        DownloadCase{"other_origin", "blob:https://www.youtube-nocookie.com/3d208fe2-0141-4820-a03f-b9f7f464fb25",
                     false},
        DownloadCase{"sandboxed_frame", "blob:null/3d208fe2-0141-4820-a03f-b9f7f464fb25", false},
        DownloadCase{"data_url", "data:application/x-desktop;base64,W0Rlc2t0b3AgRW50cnld", false},
        DownloadCase{"http", "http://example.org/run-me.desktop", false},
        DownloadCase{"https_player_host", "https://player.vimeo.com/run-me.desktop", false},
        DownloadCase{"page_file", "quillborne://localhost/index.html", false},
        DownloadCase{"file", "file:///etc/hostname", false},
        // Addresses that only look like the page's own.
        DownloadCase{"longer_host", "blob:quillborne://localhost.example.org/3d208fe2-0141-4820-a03f-b9f7f464fb25",
                     false},
        DownloadCase{"port", "blob:quillborne://localhost:8080/3d208fe2-0141-4820-a03f-b9f7f464fb25", false},
        DownloadCase{"user_info", "blob:quillborne://localhost@example.org/3d208fe2-0141-4820-a03f-b9f7f464fb25",
                     false},
        DownloadCase{"no_uuid", "blob:quillborne://localhost/", false}, DownloadCase{"no_address", "", false},
        DownloadCase{"path_after_uuid", "blob:quillborne://localhost/3d208fe2-0141-4820-a03f-b9f7f464fb25/x", false},
        DownloadCase{"not_hexadecimal", "blob:quillborne://localhost/3d208fe2-0141-4820-a03f-b9f7f464fbzz", false},
        DownloadCase{"nested_blob", "blob:blob:quillborne://localhost/3d208fe2-0141-4820-a03f-b9f7f464fb25", false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
