// The desktop sign-in, end to end in the real window. The page's sign-in
// button asks the program to sign in; the program opens the approval address
// with the desktop's default handler, which this run's own XDG configuration
// makes a script that approves in the stand-in account service as a signed-in
// browser would; the loopback listener takes the code, the program exchanges
// it and stores the token owner-only; the dialog shows the account, a pass
// brings a new book to the service, the title-bar button names the status in
// the writer's language, and signing out with the service stopped still
// removes the token, so the next start is signed out.
//
// The page, its content security policy and the native sign-in reach the
// account service at the origin fixed by the build, so this runs only in
// qb_account_window_tests, built for the stand-in's loopback address; in any
// other build it skips.

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_sign_in_flow.h"
#include "account/secrets.h"
#include "account_origin.h"
#include "harness.h"
#include "lib/app_setup.h"
#include "lib/command_dispatch.h"

namespace qb::testing {
namespace {

constexpr const char* kAccountId = "writer";
constexpr const char* kAccountName = "Ayşe Yılmaz";
constexpr const char* kSession = "qb-ses-window-test";

// The stand-in's port when this build's account origin is the stand-in's
// loopback address, else nothing.
std::optional<std::uint16_t> standin_port() {
  constexpr std::string_view prefix = "http://127.0.0.1:";
  const std::string_view origin = build::account_base_url();
  if (origin.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view digits = origin.substr(prefix.size());
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

// Whether nothing listens on 127.0.0.1:`port` right now.
bool port_free(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

std::chrono::milliseconds time_left(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

// The stand-in account service (tests/standins/account-service.mjs) in a
// process of its own, on the fixed port the build names, spoken to through its
// standard input and output.
class StandInService {
 public:
  StandInService() = default;
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;
  ~StandInService() {
    stop();
    if (lock_ >= 0) close(lock_);
  }

  // Starts it. The port is fixed by the build, so another run of this test
  // on the same machine may hold it for a while: then this waits for it, up
  // to `timeout` in all. The port stays this run's until the end, even while
  // the service is stopped: another run's service on it would answer this
  // run's page in its place.
  Status start(std::uint16_t port, const std::vector<std::string>& options, std::chrono::milliseconds timeout = 90s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string lock_path =
        std::string(g_get_tmp_dir()) + "/qb-standin-account-" + std::to_string(port) + ".lock";
    lock_ = open(lock_path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock_ < 0) return fail("cannot open " + lock_path + ": " + std::strerror(errno));
    if (!wait_for([&] { return flock(lock_, LOCK_EX | LOCK_NB) == 0; }, timeout)) {
      return fail("another run kept the stand-in's port " + std::to_string(port));
    }
    std::string last_failure;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!wait_for([&] { return port_free(port); }, time_left(deadline))) break;
      auto started = spawn(port, options, deadline);
      if (started) return ok_status();
      last_failure = started.error();
      stop();
      // Only a port taken between the check and the start is worth a retry.
      if (last_failure.find("EADDRINUSE") == std::string::npos) return fail(last_failure);
    }
    return fail("the stand-in's port " + std::to_string(port) + " stayed taken: " + last_failure);
  }

  // The account's stored books, as the stand-in lists them.
  nlohmann::json books(const std::string& account) {
    const std::string command = "books " + account + "\n";
    if (write(in_, command.data(), command.size()) != static_cast<ssize_t>(command.size())) return nullptr;
    const auto line = read_line(out_, std::chrono::steady_clock::now() + kWaitBound);
    if (!line || line->rfind("books ", 0) != 0) return nullptr;
    return nlohmann::json::parse(line->substr(6), nullptr, /*allow_exceptions=*/false);
  }

  // Ends it (SIGTERM) and waits until the process is gone, so its port no
  // longer answers.
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = 0;
    }
    for (int* fd : {&in_, &out_, &err_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    pending_.clear();
  }

 private:
  Result<std::string> spawn(std::uint16_t port, const std::vector<std::string>& options,
                            std::chrono::steady_clock::time_point deadline) {
    gchar* node = g_find_program_in_path("node");
    if (node == nullptr) return fail("node is not on PATH");
    std::vector<std::string> args = {node, QB_STANDINS_DIR "/account-service.mjs", "--port", std::to_string(port)};
    g_free(node);
    args.insert(args.end(), options.begin(), options.end());
    std::vector<gchar*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_,
                                  &in_, &out_, &err_, &error)) {
      std::string text = error->message;
      g_clear_error(&error);
      pid_ = 0;
      return fail(text);
    }
    const auto first = read_line(out_, deadline);
    const std::string expected = "http://127.0.0.1:" + std::to_string(port);
    if (first && *first == expected) return *first;
    // It ended without serving: its standard error says why.
    std::string why;
    char buffer[4096];
    for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;) why.append(buffer, static_cast<std::size_t>(n));
    return fail("the stand-in did not start: " + (first ? *first : std::string()) + why);
  }

  // One line of `fd` without its line feed, or nothing at the end of the
  // output or at `deadline`.
  std::optional<std::string> read_line(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      if (const auto end = pending_.find('\n'); end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      const auto left = time_left(deadline);
      if (left.count() <= 0) return std::nullopt;
      pollfd waiting{fd, POLLIN, 0};
      const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return std::nullopt;
      char buffer[4096];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int lock_ = -1;
  GPid pid_ = 0;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string pending_;
};

// A desktop entry's Exec argument, quoted as the Desktop Entry format wants.
std::string exec_quoted(const std::string& arg) {
  std::string quoted = "\"";
  for (const char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    quoted += c;
  }
  return quoted + "\"";
}

// Makes the approving script this run's default handler for http and https
// addresses, through the XDG folders the harness gave the process (GIO reads
// them when the program first asks for a handler). The script appends what it
// did to `log`.
void install_approver(const std::string& log) {
  const std::string applications = test_folders().data_home + "/applications";
  std::filesystem::create_directories(applications);
  gchar* node = g_find_program_in_path("node");
  ASSERT_NE(node, nullptr);
  std::ofstream(applications + "/qb-test-approver.desktop")
      << "[Desktop Entry]\nType=Application\nName=Stand-in browser\nNoDisplay=true\n"
      << "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n"
      << "Exec=" << exec_quoted(node) << ' ' << exec_quoted(QB_STANDINS_DIR "/desktop-approver.mjs") << ' '
      << exec_quoted(kSession) << ' ' << exec_quoted(log) << " %u\n";
  g_free(node);
  std::ofstream(test_folders().root + "/config/mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/http=qb-test-approver.desktop\n"
      << "x-scheme-handler/https=qb-test-approver.desktop\n";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the page answers to `expression`, as JSON text ("" when it failed).
std::string page_value(TestApp& app, const std::string& expression) {
  const auto value = app.js("return " + expression + ";");
  return value.ok() ? value.value() : std::string();
}

// The page's string value of `expression` ("" when it is none).
std::string page_string(TestApp& app, const std::string& expression) {
  const auto value = nlohmann::json::parse(page_value(app, expression), nullptr, false);
  return value.is_string() ? value.get<std::string>() : std::string();
}

// `text` as a script's string literal.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

std::string page_text(TestApp& app, const std::string& selector) {
  return page_string(app, "document.querySelector(" + quoted(selector) + ")?.textContent ?? ''");
}

// Clicks the first element that matches `selector` and whose text contains
// `text` (any, when empty).
bool click(TestApp& app, const std::string& selector, const std::string& text = "") {
  return page_value(app, "(() => { const found = [...document.querySelectorAll(" + quoted(selector) +
                             ")].find((e) => e.textContent.includes(" + quoted(text) +
                             ")); found?.click(); return found !== undefined; })()") == "true";
}

// The account button of the library page or of the title bar, in English or
// in German.
constexpr const char* kAccountButton = "button.icon[aria-label=Account], button.icon[aria-label=Konto]";

std::string account_title(TestApp& app) {
  return page_string(app, "document.querySelector(" + quoted(kAccountButton) + ")?.getAttribute('title') ?? ''");
}

// Makes a book from the `nth` template, goes back to the library page and
// gives the book's title.
std::string make_book(TestApp& app, int nth) {
  EXPECT_TRUE(click(app, ".workspace-header .btn.primary"));
  EXPECT_TRUE(wait_for([&] { return page_has(app, ".template-dialog .tpl"); }));
  const std::string template_button = "document.querySelectorAll('.template-dialog .tpl')[" + std::to_string(nth) + "]";
  EXPECT_EQ(page_value(app, "(() => { const button = " + template_button +
                                "; button?.click(); return button !== undefined; })()"),
            "true");
  EXPECT_TRUE(wait_for([&] { return page_has(app, ".cm-content") && !page_text(app, ".title-book").empty(); }));
  const std::string title = page_text(app, ".title-book");
  EXPECT_TRUE(click(app, "button:has(.title-back)"));
  EXPECT_TRUE(wait_for([&] { return page_has(app, ".workspace-library"); }));
  return title;
}

// The writer's own books on the library page (the sample shelf aside), one
// "<continue>: <title>" line each.
std::string shelf(TestApp& app) {
  return page_string(app,
                     "[...document.querySelectorAll('.workspace-library .book-open')]"
                     ".map((b) => b.getAttribute('aria-label') + '\\n').join('')");
}

// The token file's entry for the account, and whether the file is owner-only.
struct TokenFile {
  std::optional<std::string> token;
  bool owner_only = false;
};
TokenFile token_file() {
  TokenFile file;
  const auto path = account::secrets_path();
  if (!path) return file;
  struct stat info {};
  file.owner_only = stat(path.value().c_str(), &info) == 0 && (info.st_mode & 0777) == 0600;
  file.token = account::secrets_get(account::kAccountKey);
  return file;
}

// The program's own wiring (as its start does): the setup hook that records
// the data folder, where the token file lives, and the program's page
// commands. The sign-in opens its address through the desktop's default
// handler itself, not through the harness's recording opener.
void as_the_program(shell::Builder& builder) {
  builder.setup(&app_setup);
  builder.invoke_handler(&command_dispatch);
}

void report(const nlohmann::json& result) {
  std::printf("SIGNIN-RESULT %s\n", result.dump().c_str());
  std::fflush(stdout);
}

// The first run: a guest book, sign-in through the default handler, a book
// made in the account and synced, the status in German, then sign-out with
// the service stopped.
TEST(DISABLED_AccountSignInRun, SignInSyncAndSignOut) {
  const auto port = standin_port();
  ASSERT_TRUE(port.has_value());
  StandInService service;
  const auto started =
      service.start(*port, {"--account", std::string(kAccountId) + ":" + kAccountName + ":qb-fixture-token",
                            "--session", std::string(kAccountId) + ":" + kSession});
  ASSERT_TRUE(started.ok()) << started.error();
  const std::string log = test_folders().root + "/approver.log";
  install_approver(log);

  TestApp app(generated::front_end_tables(), as_the_program);
  ASSERT_TRUE(app.wait_loaded());
  ASSERT_TRUE(wait_for([&] { return page_has(app, ".workspace-header .btn.primary"); }));
  // A guest book first: signing out must bring the guest's library back.
  const std::string guest_book = make_book(app, 0);
  ASSERT_NE(shelf(app).find(guest_book), std::string::npos);

  ASSERT_TRUE(click(app, kAccountButton));
  ASSERT_TRUE(wait_for([&] { return page_has(app, "[role=dialog] .btn.primary"); }));
  ASSERT_TRUE(click(app, "[role=dialog] .btn.primary"));
  // The handler, the approval, the loopback redirect and the exchange.
  ASSERT_TRUE(
      wait_for([&] { return page_text(app, "[role=dialog] .card").find(kAccountName) != std::string::npos; }, 90s))
      << "approver: " << read_file(log) << "dialog: " << page_text(app, "[role=dialog]");

  const std::string approver = read_file(log);
  const std::string opened = "opened " + std::string(build::account_base_url()) + "/?desktop=";
  EXPECT_EQ(approver.rfind(opened, 0), 0u) << approver;
  EXPECT_NE(approver.find("&state="), std::string::npos) << approver;
  EXPECT_NE(approver.find("&challenge="), std::string::npos) << approver;
  // The loopback listener took the code and answered with its page.
  const auto answered = approver.find("\nanswered ");
  ASSERT_NE(answered, std::string::npos) << approver;
  EXPECT_NE(approver.find(account::kAccountSignedInMessage, answered), std::string::npos) << approver;

  const TokenFile signed_in = token_file();
  ASSERT_TRUE(signed_in.token.has_value());
  // The service's fresh token for this device, not the fixture's.
  EXPECT_EQ(signed_in.token->rfind("qb-tok-", 0), 0u);
  EXPECT_TRUE(signed_in.owner_only);

  // The account's own library: the guest's book stays behind.
  ASSERT_TRUE(click(app, "[role=dialog] button[aria-label]"));
  ASSERT_TRUE(wait_for([&] { return !page_has(app, "[role=dialog]"); }));
  ASSERT_TRUE(wait_for([&] { return shelf(app).find(guest_book) == std::string::npos; }))
      << guest_book << " | " << shelf(app);

  // A book made in the account reaches the service through a pass.
  const std::string account_book = make_book(app, 1);
  nlohmann::json stored;
  ASSERT_TRUE(wait_for(
      [&] {
        stored = service.books(kAccountId);
        return stored.is_array() && stored.size() == 1 && stored[0]["title"] == account_book &&
               !stored[0]["items"].empty();
      },
      60s))
      << stored.dump();

  // The status in the writer's language: German, picked on the library page.
  ASSERT_EQ(page_value(app, R"((() => {
      const picker = document.querySelector('select.langpick');
      const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
      set.call(picker, 'de');
      picker.dispatchEvent(new Event('change', { bubbles: true }));
      return true; })())"),
            "true");
  ASSERT_TRUE(wait_for([&] { return account_title(app) == "Konto · Synchronisiert"; })) << account_title(app);
  ASSERT_TRUE(click(app, kAccountButton));
  ASSERT_TRUE(wait_for([&] { return page_text(app, "[role=dialog] .card .dot") == "Synchronisiert"; }))
      << page_text(app, "[role=dialog] .card");

  // The service goes away: a pass by hand fails, and the dialog and the
  // button say so (offline when the engine knows the network is down).
  service.stop();
  ASSERT_TRUE(click(app, "[role=dialog] .btn", "Jetzt synchronisieren"));
  const std::string failed =
      page_value(app, "navigator.onLine") == "false" ? "Offline" : "Synchronisierung fehlgeschlagen";
  ASSERT_TRUE(wait_for([&] { return page_text(app, "[role=dialog] .card .dot") == failed; }))
      << page_text(app, "[role=dialog] .card");
  EXPECT_EQ(account_title(app), "Konto · " + failed);

  // Signing out while the service does not answer still forgets the token,
  // and the guest's library comes back.
  ASSERT_TRUE(click(app, "[role=dialog] .btn", "Abmelden"));
  ASSERT_TRUE(wait_for([&] { return !page_has(app, "[role=dialog]"); }));
  ASSERT_TRUE(wait_for([&] {
    const std::string books = shelf(app);
    return books.find(guest_book) != std::string::npos && books.find(account_book) == std::string::npos;
  })) << shelf(app);
  const TokenFile signed_out = token_file();
  EXPECT_FALSE(signed_out.token.has_value());
  // The settings, the language among them, are each library's own: the
  // guest's library speaks English.
  EXPECT_EQ(account_title(app), "Account · Sync off");

  report({{"guest", guest_book}, {"account", account_book}, {"failed", failed}});
  close_window(app);
}

// The next start, on the same data folder: signed out, the guest's library.
TEST(DISABLED_AccountSignInRun, NextStart) {
  TestApp app(generated::front_end_tables(), as_the_program);
  ASSERT_TRUE(app.wait_loaded());
  const char* guest = std::getenv("QB_SIGNIN_GUEST_BOOK");
  ASSERT_NE(guest, nullptr);
  ASSERT_TRUE(wait_for([&] { return shelf(app).find(guest) != std::string::npos; })) << shelf(app);
  EXPECT_FALSE(token_file().token.has_value());
  ASSERT_TRUE(click(app, kAccountButton));
  ASSERT_TRUE(wait_for([&] { return page_has(app, "[role=dialog] .btn.primary"); }));
  EXPECT_EQ(page_text(app, "[role=dialog]").find(kAccountName), std::string::npos);
  report({{"shelf", shelf(app)}, {"title", account_title(app)}});
  close_window(app);
}

// Runs one of the runs above in a process of its own on `root`, and gives what
// it reported.
nlohmann::json run(const std::string& name, const std::string& root, const std::string& guest_book = "") {
  const std::string result = run_child_test(
      "AccountSignInRun." + name, {{"QB_TEST_ROOT", root}, {"QB_SIGNIN_GUEST_BOOK", guest_book}}, "SIGNIN-RESULT ");
  return nlohmann::json::parse(result, nullptr, false);
}

TEST(AccountSignInWindow, SignsInThroughTheDefaultHandlerSyncsAndSignsOutWithTheServiceStopped) {
  if (!standin_port()) {
    GTEST_SKIP() << "built for the account service at " << build::account_base_url()
                 << ", not at the stand-in's loopback address (qb_account_window_tests runs this test)";
  }
  const std::string root = test_folders().root + "/signin";
  const nlohmann::json first = run("SignInSyncAndSignOut", root);
  ASSERT_TRUE(first.is_object()) << first.dump();
  const std::string guest = first["guest"].get<std::string>();
  EXPECT_NE(guest, first["account"].get<std::string>());

  const nlohmann::json next = run("NextStart", root, guest);
  ASSERT_TRUE(next.is_object()) << next.dump();
  EXPECT_EQ(next["shelf"].get<std::string>().find(first["account"].get<std::string>()), std::string::npos);
}

}  // namespace
}  // namespace qb::testing
