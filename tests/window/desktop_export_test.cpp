// Exports in the desktop window. Pressing "Save as PDF" in the publish
// tab opens the print dialog for the book, not for the writing view around it.
// The test answers that dialog the way a writer would, choosing GTK's "Print
// to File" printer, and reads the PDF it wrote with pdftotext.

#include <gtest/gtest.h>
#include <gtk/gtkunixprint.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "harness.h"

namespace qb::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFilePrinter = "Print to File";

// A right-to-left book would print the same way; this one is Turkish so that
// pdftotext gives its words back in reading order.
const nlohmann::json kBook = {
    {"id", "b1"},
    {"title", "Fener Almanağı"},
    {"author", "Ada Deniz"},
    {"genre", "roman"},
    {"lang", "tr"},
    {"created", 1},
    {"activeId", "c1"},
    {"items",
     {{{"id", "c1"},
       {"kind", "chapter"},
       {"title", ""},
       {"body", "# Gelgit\n\nBekçi dalgaları sayar.\n\n$$\\sqrt{q}$$\n"},
       {"updated", 1},
       {"versions", nlohmann::json::array()}}}},
};

// Answers the engine's print dialog once it shows: the file printer, PDF, `uri`.
// It runs as a main-loop source because the dialog runs a loop of its own.
struct DialogAnswer {
  std::string uri;
  bool configured = false;
  bool answered = false;
};

gboolean answer_print_dialog(gpointer data) {
  auto* answer = static_cast<DialogAnswer*>(data);
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* entry = toplevels; entry != nullptr && !answer->answered; entry = entry->next) {
    if (!GTK_IS_PRINT_UNIX_DIALOG(entry->data) || !gtk_widget_get_visible(GTK_WIDGET(entry->data))) continue;
    auto* dialog = GTK_PRINT_UNIX_DIALOG(entry->data);
    if (!answer->configured) {
      answer->configured = true;
      GtkPrintSettings* settings = gtk_print_settings_new();
      gtk_print_settings_set_printer(settings, kFilePrinter);
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, answer->uri.c_str());
      gtk_print_unix_dialog_set_settings(dialog, settings);
      g_object_unref(settings);
    }
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    if (printer != nullptr && std::string(gtk_printer_get_name(printer)) == kFilePrinter) {
      answer->answered = true;
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    }
  }
  g_list_free(toplevels);
  return answer->answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

std::string pdf_text(const fs::path& pdf) {
  std::string text;
  const std::string command = "pdftotext -enc UTF-8 '" + pdf.string() + "' -";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) text.append(buffer, n);
  return text;
}

// A PDF is complete once its trailer is written.
bool pdf_complete(const fs::path& pdf) {
  std::error_code error;
  if (!fs::exists(pdf, error) || fs::file_size(pdf, error) < 64) return false;
  FILE* file = std::fopen(pdf.c_str(), "rb");
  if (file == nullptr) return false;
  std::fseek(file, -64, SEEK_END);
  char tail[65] = {};
  const size_t n = std::fread(tail, 1, 64, file);
  std::fclose(file);
  return std::string(tail, n).find("%%EOF") != std::string::npos;
}

// Opens the book in the publish tab: it goes straight into the guest library's
// storage, and a reload opens it.
void open_publish_tab(TestApp& app, const nlohmann::json& book_to_open = kBook) {
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".workspace-library"); }));

  const auto seeded = app.js(R"(
    const book = )" + book_to_open.dump() +
                             R"(;
    await new Promise((resolve, reject) => {
      const open = indexedDB.open('keyval-store');
      open.onsuccess = () => {
        const tx = open.result.transaction('keyval', 'readwrite');
        const store = tx.objectStore('keyval');
        const key = 'quillborne:platform:v1:guest';
        const read = store.get(key);
        read.onsuccess = () => store.put({ ...read.result, books: [book], activeBookId: book.id }, key);
        tx.oncomplete = resolve;
        tx.onerror = () => reject(new Error('seed failed'));
      };
      open.onerror = () => reject(new Error('open failed'));
    });
    return true;)");
  ASSERT_TRUE(seeded.ok()) << seeded.error();
  ASSERT_TRUE(app.load("/index.html?lang=en"));
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".cm-content"); }));
  ASSERT_TRUE(app.js("document.querySelector('button[aria-label=\"Side panel\"]').click(); return true;").ok());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".export-formats button[data-format=pdf]"); }));
}

TEST(DesktopExport, SaveAsPdfPrintsTheBookNotTheWritingView) {
  TestApp app(generated::front_end_tables());
  open_publish_tab(app);
  if (HasFatalFailure()) return;

  const fs::path pdf = fs::path(test_folders().root) / "printed-book.pdf";
  fs::remove(pdf);
  DialogAnswer answer{"file://" + pdf.string()};
  // The source points at `answer`: it must not outlive this test, whichever way the test ends.
  const guint source = g_timeout_add(50, &answer_print_dialog, &answer);
  const std::unique_ptr<const guint, void (*)(const guint*)> source_guard(&source, [](const guint* id) {
    if (GSource* pending = g_main_context_find_source_by_id(nullptr, *id)) g_source_destroy(pending);
  });
  ASSERT_TRUE(app.js("document.querySelector('.export-formats button[data-format=pdf]').click(); return true;").ok());

  EXPECT_TRUE(wait_for([&] { return answer.answered; }, 60s)) << "no print dialog";
  ASSERT_TRUE(wait_for([&] { return pdf_complete(pdf); }, 60s)) << "no PDF written";

  const std::string text = pdf_text(pdf);
  EXPECT_NE(text.find("Fener Almanağı"), std::string::npos) << text;
  EXPECT_NE(text.find("Ada Deniz"), std::string::npos) << text;
  EXPECT_NE(text.find("Bekçi dalgaları sayar."), std::string::npos) << text;
  // The typeset square root: the radical sign and the radicand in mathematical italic, not the TeX.
  EXPECT_NE(text.find("√"), std::string::npos) << text;
  EXPECT_NE(text.find("\xF0\x9D\x91\x9E"), std::string::npos) << text;
  EXPECT_EQ(text.find("\\sqrt"), std::string::npos) << text;
  // Nothing of the writing view around the book.
  for (const char* interface_text : {"Prepare to publish", "Save as PDF", "Editorial board", "Versions"}) {
    EXPECT_EQ(text.find(interface_text), std::string::npos) << interface_text << " printed:\n" << text;
  }
}

// The Markdown export lands in the download folder under the book's slug.
TEST(DesktopExport, MarkdownLandsInTheDownloadFolder) {
  TestApp app(generated::front_end_tables());
  open_publish_tab(app);
  if (HasFatalFailure()) return;
  const fs::path saved = fs::path(test_folders().home) / "Downloads" / "fener-almanağı.md";
  fs::remove(saved);
  ASSERT_TRUE(app.js("document.querySelector('.export-formats button[data-format=md]').click(); return true;").ok());
  const std::string expected =
      "# Fener Almanağı\n\n*Ada Deniz*\n\n# Gelgit\n\nBekçi dalgaları sayar.\n\n$$\\sqrt{q}$$\n";
  EXPECT_TRUE(wait_for([&] {
    std::ifstream in(saved, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == expected;
  })) << saved;
}

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A title of two hundred two-byte letters would make a 403-byte file name,
// which no file system takes: the export is saved under its first 126 letters.
TEST(DesktopExport, ALongTitleSavesUnderANameOf255Bytes) {
  TestApp app(generated::front_end_tables());
  nlohmann::json book = kBook;
  book["title"] = repeat("Ş", 200);
  open_publish_tab(app, book);
  if (HasFatalFailure()) return;
  const fs::path folder = fs::path(test_folders().home) / "Downloads";
  fs::remove_all(folder);
  ASSERT_TRUE(app.js("document.querySelector('.export-formats button[data-format=md]').click(); return true;").ok());
  const fs::path saved = folder / (repeat("ş", 126) + ".md");
  EXPECT_TRUE(wait_for([&] {
    std::ifstream in(saved, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
        .starts_with("# " + repeat("Ş", 200) + "\n");
  })) << saved;
  EXPECT_FALSE(page_has(app, ".export-formats ~ [role=alert]"));
}

// A download folder that does not take the file (a file stands in its
// place): the publish tab says that the file was not saved.
TEST(DesktopExport, AnExportTheDownloadFolderRefusesTellsTheWriter) {
  TestApp app(generated::front_end_tables());
  open_publish_tab(app);
  if (HasFatalFailure()) return;
  const fs::path folder = fs::path(test_folders().home) / "Downloads";
  fs::remove_all(folder);
  std::ofstream(folder) << "not a folder";
  ASSERT_TRUE(app.js("document.querySelector('.export-formats button[data-format=md]').click(); return true;").ok());
  std::string alert;
  EXPECT_TRUE(wait_for([&] {
    const auto shown = app.js("return document.querySelector('.export-formats ~ [role=alert]')?.textContent ?? '';");
    alert = shown.ok() ? shown.value() : "";
    return alert.find("could not be saved in your downloads folder") != std::string::npos;
  })) << alert;
  fs::remove(folder);
}

}  // namespace
}  // namespace qb::testing
