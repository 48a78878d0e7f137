#include <glib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct LongName {
  const char* label;
  std::string stem;
  std::string extension;
  // Every cut of the stem must end after a whole piece (a letter with its marks).
  std::string piece;
};

class LongDownloadName : public ::testing::TestWithParam<LongName> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qb-downloads-XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// A title of letters that take two or three bytes each, or of letters under
// combining marks, makes a name longer than a file system takes: it is saved
// under a shorter one, the same name again beside it with " (1)", each at
// most 255 bytes, cut after a whole letter, still ending in its extension.
TEST_P(LongDownloadName, SavesUnderANameOfAtMost255BytesThatKeepsItsExtension) {
  const LongName& name = GetParam();
  const std::string suggested = name.stem + name.extension;
  for (int copy = 0; copy < 2; ++copy) {
    SCOPED_TRACE(copy);
    const fs::path path = qb::shell::gtk::reserve_download_path(folder_, suggested);
    ASSERT_FALSE(path.empty()) << std::strerror(errno);
    ASSERT_EQ(path.parent_path(), folder_);
    ASSERT_TRUE(fs::exists(path));
    const std::string saved = path.filename().string();
    EXPECT_LE(saved.size(), 255u);
    EXPECT_TRUE(g_utf8_validate(saved.data(), static_cast<gssize>(saved.size()), nullptr)) << saved;
    const std::string suffix = copy == 0 ? "" : " (1)";
    ASSERT_TRUE(saved.ends_with(suffix + name.extension)) << saved;
    const std::string stem = saved.substr(0, saved.size() - suffix.size() - name.extension.size());
    if (suggested.size() + suffix.size() <= 255) {
      EXPECT_EQ(stem, name.stem);
    } else {
      EXPECT_TRUE(name.stem.starts_with(stem)) << saved;
      EXPECT_EQ(stem.size() % name.piece.size(), 0u) << saved;
      // As long as it can be: not a whole piece more would fit.
      EXPECT_GT(stem.size() + name.piece.size() + suffix.size() + name.extension.size(), 255u) << saved;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, LongDownloadName,
    ::testing::Values(LongName{"ascii_short", "kitap", ".md", "k"},
                      LongName{"ascii_long", repeat("a", 300), ".md", "a"},
                      LongName{"two_byte_just_over", repeat("ş", 127), ".md", "ş"},
                      LongName{"two_byte_epub", repeat("ğ", 130), ".epub", "ğ"},
                      LongName{"two_byte_fits_until_a_copy", repeat("ş", 125), ".md", "ş"},
                      LongName{"three_byte", repeat("語", 90), ".docx", "語"},
                      LongName{"right_to_left", repeat("ك", 140), ".epub", "ك"},
                      // e and a combining acute: three bytes a letter, never parted.
                      LongName{"combining_marks", repeat("e\xCC\x81", 100), ".epub", "e\xCC\x81"},
                      // Arabic letters with a vowel sign each.
                      LongName{"arabic_vowel_signs", repeat("\xD9\x83\xD9\x8E", 70), ".epub", "\xD9\x83\xD9\x8E"},
                      // A flag joined from a white flag, a variation selector, a
                      // joiner and a rainbow: 14 bytes, one character to the reader.
                      LongName{"joined_emoji", repeat("🏳️‍🌈", 20), ".epub", "🏳️‍🌈"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DownloadPath, ATitleWithAFullStopIsCutAsOneName) {
  // "1. " starts a long title, whose part after the full stop is no file type.
  const std::string suggested = "1." + repeat("ş", 200);
  const fs::path path = qb::shell::gtk::reserve_download_path(folder_, suggested);
  ASSERT_FALSE(path.empty()) << std::strerror(errno);
  EXPECT_LE(path.filename().string().size(), 255u);
  EXPECT_TRUE(path.filename().string().starts_with("1.ş"));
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
