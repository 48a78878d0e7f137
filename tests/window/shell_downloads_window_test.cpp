// Object-URL downloads, as the exports make them, land in the user's download
// folder under the suggested name without replacing an existing file; a
// download that a page of another origin or a frame starts is refused.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness.h"

namespace qb::testing {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A page script that offers `text` for download as `name`, through an object
// URL as the exports do, and answers that URL.
std::string offer_download(const std::string& name, const std::string& type, const std::string& text) {
  return "const url = URL.createObjectURL(new Blob([" + nlohmann::json(text).dump() +
         "], { type: " + nlohmann::json(type).dump() + R"( }));
    const a = document.createElement('a');
    a.href = url;
    a.download = )" +
         nlohmann::json(name).dump() + R"(;
    document.body.append(a);
    a.click();
    return url;)";
}

TEST(ShellDownloads, SavesAnObjectUrlDownloadBesideAnExistingFile) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  const fs::path folder = fs::path(test_folders().home) / "Downloads";
  fs::create_directories(folder);
  std::ofstream(folder / "Kitap.md") << "older";

  auto started = app.js(offer_download("Kitap.md", "text/markdown", "# Çatı\n"));
  ASSERT_TRUE(started.ok()) << started.error();

  const fs::path saved = folder / "Kitap (1).md";
  EXPECT_TRUE(wait_for([&] { return fs::exists(saved) && read_file(saved) == "# Çatı\n"; }));
  EXPECT_EQ(read_file(folder / "Kitap.md"), "older");
  // The program keeps its own files owner-only; an export gets the user's usual permissions.
  EXPECT_TRUE(wait_for([&] { return (fs::status(saved).permissions() & fs::perms::others_read) != fs::perms::none; }))
      << std::oct << static_cast<unsigned>(fs::status(saved).permissions());
}

// A page script that offers `text` for download as `name`, as the exports do,
// and answers what the shell then told the page: {url, saved}.
std::string offer_and_hear(const std::string& name, const std::string& text) {
  return "const url = URL.createObjectURL(new Blob([" + nlohmann::json(text).dump() + R"(]));
    const heard = new Promise((resolve) => {
      window.addEventListener('quillborne-download', (event) => {
        if (event.detail.url === url) resolve(event.detail.saved);
      });
    });
    const a = document.createElement('a');
    a.href = url;
    a.download = )" +
         nlohmann::json(name).dump() + R"(;
    document.body.append(a);
    a.click();
    return { url, saved: await heard };)";
}

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Names whose letters take one, two or three bytes, right to left, up to and
// over the 255 bytes a file name may have: each is saved under a name of at
// most 255 bytes that keeps its extension, and the page hears that it was.
TEST(ShellDownloads, SavesLongNamesWithinTheBoundAndTellsThePage) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  const fs::path folder = fs::path(test_folders().home) / "Downloads";
  fs::remove_all(folder);
  const struct {
    std::string name;
    std::string extension;
  } names[] = {
      {"kitap.md", ".md"},
      {repeat("ş", 127) + ".md", ".md"},
      {repeat("ğ", 130) + ".epub", ".epub"},
      {repeat("a", 300) + ".docx", ".docx"},
      {repeat("語", 90) + ".md", ".md"},
      {repeat("كتاب", 40) + ".epub", ".epub"},
  };
  for (const auto& offered : names) {
    SCOPED_TRACE(offered.name);
    fs::remove_all(folder);
    const std::string text = "# " + offered.name + "\n";
    const auto heard = app.js(offer_and_hear(offered.name, text));
    ASSERT_TRUE(heard.ok()) << heard.error();
    EXPECT_TRUE(nlohmann::json::parse(heard.value()).at("saved").get<bool>()) << heard.value();
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(folder)) saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    const std::string file = saved[0].filename().string();
    EXPECT_LE(file.size(), 255u);
    EXPECT_TRUE(file.ends_with(offered.extension)) << file;
    EXPECT_TRUE(offered.name.starts_with(file.substr(0, file.size() - offered.extension.size()))) << file;
    EXPECT_EQ(read_file(saved[0]), text);
  }
}

// Every download the engine starts in the test's window, and how it ended.
class DownloadWatch {
 public:
  struct Seen {
    std::string uri;
    bool failed = false;
    bool ended = false;
  };

  explicit DownloadWatch(WebKitWebView* view) : context_(webkit_web_view_get_context(view)) {
    g_signal_connect(context_, "download-started", G_CALLBACK(&DownloadWatch::on_started), this);
  }
  ~DownloadWatch() { g_signal_handlers_disconnect_by_data(context_, this); }
  DownloadWatch(const DownloadWatch&) = delete;
  DownloadWatch& operator=(const DownloadWatch&) = delete;

  const std::vector<std::shared_ptr<Seen>>& seen() const { return seen_; }
  bool all_ended(std::size_t count) const {
    if (seen_.size() < count) return false;
    for (const auto& download : seen_) {
      if (!download->ended) return false;
    }
    return true;
  }

 private:
  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto seen = std::make_shared<Seen>();
    seen->uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    static_cast<DownloadWatch*>(self)->seen_.push_back(seen);
    // The download may outlive the watch: each handler holds the record it fills in.
    const auto hold = [](const std::shared_ptr<Seen>& record) { return new std::shared_ptr<Seen>(record); };
    const auto release = [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Seen>*>(data); };
    g_signal_connect_data(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError*, gpointer data) {
                            (*static_cast<std::shared_ptr<Seen>*>(data))->failed = true;
                          }),
                          hold(seen), release, GConnectFlags{});
    // Emitted last, after "failed" when the download did not complete.
    g_signal_connect_data(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer data) {
                            (*static_cast<std::shared_ptr<Seen>*>(data))->ended = true;
                          }),
                          hold(seen), release, GConnectFlags{});
  }

  WebKitWebContext* context_;
  std::vector<std::shared_ptr<Seen>> seen_;
};

// What the program writes to its standard error stream while this lives.
class StandardErrorCapture {
 public:
  StandardErrorCapture() : file_(fs::path(test_folders().root) / "stderr.txt") {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StandardErrorCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  std::string text() const {
    std::fflush(stderr);
    return read_file(file_);
  }

 private:
  fs::path file_;
  int saved_ = -1;
};

// Runs `frame-download.js` in a new frame of the page: with `sandbox`, or
// without the attribute when it is empty. Answers the object URL the frame
// offered for download, once the frame has clicked it.
std::string frame_download(const std::string& sandbox) {
  return R"(
    const frame = document.createElement('iframe');
    const sandbox = ')" +
         sandbox + R"(';
    if (sandbox !== '') frame.setAttribute('sandbox', sandbox);
    const offered = new Promise((resolve) => {
      window.addEventListener('message', (event) => resolve(event.data.frameDownload));
    });
    frame.srcdoc = '<body><script src="quillborne://localhost/assets/frame-download.js"></scr' + 'ipt></body>';
    document.body.append(frame);
    return await offered;)";
}

// A page of another origin (a video host's embedding page, say) and frames in
// it start downloads of their own: the shell cancels each before anything is
// written and says so. Frames of the program's page are held back before the
// shell by the page's policy (frame-src), so the foreign page is where a
// download of another origin reaches it.
TEST(ShellDownloads, RefusesADownloadFromAPageOfAnotherOriginOrItsFramesAndWritesNothing) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  const fs::path folder = fs::path(test_folders().home) / "Downloads";
  fs::remove_all(folder);
  StandardErrorCapture standard_error;
  DownloadWatch watch(app.view());
  app.allow_foreign_pages();
  app.expect_new_load();
  webkit_web_view_load_html(app.view(), "<p>a video host's page</p>", "https://video.example.org/");
  ASSERT_TRUE(app.wait_loaded());

  struct Case {
    const char* label;
    std::string script;
    const char* origin;  // of the object URL the download is for
  };
  const Case cases[] = {
      {"the page itself", offer_download("run-me.desktop", "application/x-desktop", "[Desktop Entry]\n"),
       "blob:https://video.example.org/"},
      {"a frame of the page's origin", frame_download(""), "blob:https://video.example.org/"},
      {"a sandboxed frame that may download", frame_download("allow-scripts allow-downloads"), "blob:null/"},
  };
  for (const Case& refused : cases) {
    SCOPED_TRACE(refused.label);
    const std::size_t before = watch.seen().size();
    const auto offered = app.js(refused.script);
    ASSERT_TRUE(offered.ok()) << offered.error();
    EXPECT_NE(offered.value().find(refused.origin), std::string::npos) << offered.value();
    ASSERT_TRUE(wait_for([&] { return watch.all_ended(before + 1); }));
    EXPECT_TRUE(watch.seen().back()->failed) << watch.seen().back()->uri;
    EXPECT_NE(standard_error.text().find("refused a download of " + watch.seen().back()->uri), std::string::npos)
        << standard_error.text();
  }
  // The sandbox the editor gives the video players' frames holds their
  // downloads back in the engine already: none starts. A download of the
  // program's own page afterwards is the only one that comes.
  const std::size_t before = watch.seen().size();
  const auto played = app.js(frame_download("allow-scripts allow-same-origin allow-presentation"));
  ASSERT_TRUE(played.ok()) << played.error();
  ASSERT_TRUE(app.load("/index.html"));
  const auto exported = app.js(offer_download("Kitap.md", "text/markdown", "# Çatı\n"));
  ASSERT_TRUE(exported.ok()) << exported.error();
  ASSERT_TRUE(wait_for([&] { return watch.all_ended(before + 1); }));
  ASSERT_EQ(watch.seen().size(), before + 1);
  EXPECT_FALSE(watch.seen().back()->failed);
  EXPECT_EQ(watch.seen().back()->uri.rfind("blob:quillborne://localhost/", 0), 0u) << watch.seen().back()->uri;

  // Nowhere else in the home folder either, should the engine have chosen a folder of its own
  // (its session bus keeps a file in a hidden folder there).
  std::vector<std::string> written;
  for (auto entry = fs::recursive_directory_iterator(test_folders().home); entry != fs::end(entry); ++entry) {
    if (entry->path().filename().string().starts_with(".")) {
      entry.disable_recursion_pending();
    } else if (entry->is_regular_file()) {
      written.push_back(fs::relative(entry->path(), test_folders().home).string());
    }
  }
  EXPECT_EQ(written, std::vector<std::string>{"Downloads/Kitap.md"});
}

// A download folder that cannot take the file (here a file stands where the
// folder should be): nothing is written, the page hears that the download
// was not saved, and standard error says why.
TEST(ShellDownloads, TellsThePageWhenTheFolderRefusesADownload) {
  TestApp app(generated::window_fixture_tables());
  ASSERT_TRUE(app.wait_loaded());
  const fs::path folder = fs::path(test_folders().home) / "Downloads";
  fs::remove_all(folder);
  std::ofstream(folder) << "not a folder";
  StandardErrorCapture standard_error;

  const auto heard = app.js(offer_and_hear("Kitap.md", "# Çatı\n"));
  fs::remove(folder);
  ASSERT_TRUE(heard.ok()) << heard.error();
  EXPECT_FALSE(nlohmann::json::parse(heard.value()).at("saved").get<bool>()) << heard.value();
  EXPECT_NE(standard_error.text().find("could not save the download \"Kitap.md\""), std::string::npos)
      << standard_error.text();
}

}  // namespace
}  // namespace qb::testing
