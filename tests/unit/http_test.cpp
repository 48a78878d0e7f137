/*
 * Tests the libcurl-based POST client. It covers proxy choice from environment variables,
 * redirects and the rule that decides whether a body may go on with one, the 400-status and
 * reply-size limits, and which stage (sending or reading) a failure is charged to. It also covers
 * timeouts. The HttpClient fixture runs a cpp-httplib server on a loopback port in its own thread,
 * and routes must be added before start(). CutReply and a silent listener built from raw sockets
 * give replies that break off, or never come, at exact points.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net/http_client.h"
#include "standins/temp_folder.h"

namespace qb::net {
namespace {

// Each case is an environment given as a map, plus the proxy and no-proxy values expected from it.
struct ProxyCase {
  std::map<std::string, std::string> environment;
  std::optional<std::string> proxy;
  std::optional<std::string> no_proxy;
};

class ProxyFromEnvironment : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyFromEnvironment, TakesTheFirstSetAndValidVariable) {
  // Looks names up in the case's map in place of the process environment; an absent name gives
  // nullopt.
  const auto read = [&](const char* name) -> std::optional<std::string> {
    const auto found = GetParam().environment.find(name);
    if (found == GetParam().environment.end()) return std::nullopt;
    return found->second;
  };
  EXPECT_EQ(proxy_from_environment(read), GetParam().proxy);
  EXPECT_EQ(no_proxy_from_environment(read), GetParam().no_proxy);
}

// These cases show the precedence. ALL_PROXY beats HTTPS_PROXY, which beats HTTP_PROXY, and the
// uppercase name beats the lowercase one, NO_PROXY included. An empty value, or one that does not
// parse ("bad host" has a space), is skipped for the next name. A value without a scheme such as
// "proxy.lan:8080" is accepted as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyFromEnvironment,
    ::testing::Values(
        ProxyCase{{}, std::nullopt, std::nullopt},
        ProxyCase{{{"http_proxy", "http://h:1"}, {"HTTPS_PROXY", "http://s:2"}}, "http://s:2", std::nullopt},
        ProxyCase{{{"HTTP_PROXY", "http://upper:3"}, {"http_proxy", "http://lower:4"}}, "http://upper:3", std::nullopt},
        ProxyCase{{{"all_proxy", "socks5://a:5"}, {"HTTPS_PROXY", "http://s:2"}}, "socks5://a:5", std::nullopt},
        ProxyCase{{{"ALL_PROXY", ""}, {"https_proxy", "proxy.lan:8080"}}, "proxy.lan:8080", std::nullopt},
        ProxyCase{{{"ALL_PROXY", "http://bad host:1"}, {"http_proxy", "http://h:1"}}, "http://h:1", std::nullopt},
        ProxyCase{{{"no_proxy", "lower"}, {"NO_PROXY", "upper,.corp"}}, std::nullopt, "upper,.corp"},
        ProxyCase{{{"no_proxy", "localhost"}}, std::nullopt, "localhost"}));

// A small server whose routes the tests set up before it starts.
class HttpClient : public ::testing::Test {
 protected:
  HttpClient() { standins::clear_proxy_environment(); }
  // stop() comes before join(), because listen_after_bind blocks the thread until the server is
  // stopped.
  ~HttpClient() override {
    server.stop();
    if (thread.joinable()) thread.join();
  }

  void start() {
    // Binding first tells the test its port before the accept loop runs. A result of 0 or less
    // means the bind failed.
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  httplib::Server server;
  std::thread thread;
  int port = 0;
};

TEST_F(HttpClient, PostsTheBodyWithItsContentTypeAndFollowsRedirects) {
  std::string seen_type;
  std::string seen_body;
  std::string seen_agent;
  // Both hops are on the same origin, so the client may send the form body again to /final.
  server.Post("/hop", [&](const httplib::Request&, httplib::Response& response) {
    response.status = 307;  // keeps the method and body
    response.set_header("Location", "/final");
  });
  server.Post("/final", [&](const httplib::Request& request, httplib::Response& response) {
    seen_type = request.get_header_value("Content-Type");
    seen_body = request.body;
    seen_agent = request.get_header_value("User-Agent");
    response.set_content(R"({"ok":true})", "application/json");
  });
  start();
  const HttpOutcome outcome = http_post({url("/hop"), "application/x-www-form-urlencoded", "a=1&b=%2F"});
  ASSERT_TRUE(outcome.body.has_value()) << outcome.error;
  EXPECT_EQ(*outcome.body, R"({"ok":true})");
  EXPECT_EQ(seen_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(seen_body, "a=1&b=%2F");
  // The client sends libcurl's own User-Agent.
  EXPECT_TRUE(seen_agent.starts_with("libcurl/")) << "the client's own name, not one the program makes up";
}

TEST_F(HttpClient, StopsAfterTenRedirects) {
  // Each step redirects to the next number, /loop/0 to /loop/1 and so on, so the chain never ends
  // and only the client's redirect limit can stop it.
  server.Post(R"(/loop/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
    const int step = std::stoi(request.matches[1]);
    response.status = 307;
    response.set_header("Location", "/loop/" + std::to_string(step + 1));
  });
  start();
  const HttpOutcome outcome = http_post({url("/loop/0"), "text/plain", "x"});
  EXPECT_FALSE(outcome.body.has_value());
  // A redirect limit counts as a sending failure, and its error text names redirects.
  EXPECT_EQ(outcome.failed_at, HttpStage::sending);
  EXPECT_NE(outcome.error.find("redirect"), std::string::npos) << outcome.error;
}

TEST_F(HttpClient, StatusOf400OrMoreFailsWithTheStatusAndItsBodyIsNotRead) {
  server.Post("/refused", [&](const httplib::Request&, httplib::Response& response) {
    response.status = 403;
    // The body holds a value that must not appear anywhere: the error is the status alone.
    response.set_content(R"({"secret":"do not show"})", "application/json");
  });
  start();
  const HttpOutcome outcome = http_post({url("/refused"), "text/plain", ""});
  EXPECT_FALSE(outcome.body.has_value());
  EXPECT_EQ(outcome.failed_at, HttpStage::sending);
  EXPECT_EQ(outcome.error, "HTTP status 403");
}

TEST_F(HttpClient, BodyBeyondTenMebibytesIsAReadingFailure) {
  server.Post("/big", [&](const httplib::Request&, httplib::Response& response) {
    // One byte over kMaxReplyBody fails at reading, and exactly kMaxReplyBody is accepted whole,
    // so the limit is inclusive.
    response.set_content(std::string(kMaxReplyBody + 1, 'x'), "text/plain");
  });
  server.Post("/limit", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(kMaxReplyBody, 'x'), "text/plain");
  });
  start();
  const HttpOutcome big = http_post({url("/big"), "text/plain", ""});
  EXPECT_FALSE(big.body.has_value());
  EXPECT_EQ(big.failed_at, HttpStage::reading);
  const HttpOutcome limit = http_post({url("/limit"), "text/plain", ""});
  ASSERT_TRUE(limit.body.has_value()) << limit.error;
  EXPECT_EQ(limit.body->size(), kMaxReplyBody);
}

// A server that answers one request with fixed bytes and then closes, to break
// a reply off at a chosen point.
class CutReply {
 public:
  explicit CutReply(std::string reply) : reply_(std::move(reply)) {
    // The address is zeroed apart from family and loopback host, so port 0 lets the kernel pick a
    // free port. getsockname then reads that port back.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      // Throws before the thread starts, so the destructor is never run on a half-built object.
      throw std::runtime_error("cut-reply server could not listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // Waits for the one exchange serve() handles, then closes the listening socket.
  ~CutReply() {
    thread_.join();
    ::close(fd_);
  }
  CutReply(const CutReply&) = delete;
  CutReply& operator=(const CutReply&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/token"; }

 private:
  // Accepts exactly one connection, sends reply_ as it is, and closes. What the client saw up to
  // that point decides the stage it reports.
  void serve() {
    const int connection = ::accept(fd_, nullptr, nullptr);
    if (connection < 0) return;
    // Read the whole request (headers and its one-octet body) so that closing
    // sends an orderly end of stream, not a reset.
    std::string request;
    char chunk[4096];
    // The tests always post the one-octet body "x", so the request is complete once the header end
    // has been seen and the data ends in "x".
    while (request.find("\r\n\r\n") == std::string::npos || !request.ends_with("x")) {
      const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
      if (got <= 0) break;
      request.append(chunk, static_cast<std::size_t>(got));
    }
    ::send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    ::shutdown(connection, SHUT_WR);
    // Drains until the client closes. Closing with unread data in the buffer would send a reset
    // instead of an orderly end.
    while (::recv(connection, chunk, sizeof chunk, 0) > 0) {
    }
    ::close(connection);
  }

  std::string reply_;
  int fd_ = -1;
  unsigned port_ = 0;
  std::thread thread_;
};

struct CutCase {
  std::string reply;
  HttpStage stage;
};

class ReplyCutShort : public ::testing::TestWithParam<CutCase> {};

TEST_P(ReplyCutShort, FailsAtTheStageWhereItBroke) {
  standins::clear_proxy_environment();
  CutReply server(GetParam().reply);
  const HttpOutcome outcome = http_post({server.url(), "text/plain", "x"});
  EXPECT_FALSE(outcome.body.has_value());
  EXPECT_EQ(outcome.failed_at, GetParam().stage) << outcome.error;
  EXPECT_FALSE(outcome.error.empty());
}

// No bytes, or a status line cut off at "HTTP/1.1 2", fails at sending. Complete headers
// announcing 10 bytes followed by 0 or 4 fails at reading. A complete 307 whose target cannot be
// reached fails at sending, because the redirect is followed before any body is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyCutShort,
    ::testing::Values(CutCase{"", HttpStage::sending}, CutCase{"HTTP/1.1 2", HttpStage::sending},
                      CutCase{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", HttpStage::reading},
                      CutCase{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{\"a\"", HttpStage::reading},
                      CutCase{"HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.1:1/\r\n"
                              "Content-Length: 0\r\n\r\n",
                              HttpStage::sending}));

struct RedirectCase {
  const char* from;
  const char* to;
  long status;
  RedirectVerdict verdict;
};

class RedirectRule : public ::testing::TestWithParam<RedirectCase> {};

// A token request carries a secret in its body: it is never sent on in the
// clear, and a redirect that keeps the body keeps it within its origin.
TEST_P(RedirectRule, NoDowngradeAndTheBodyStaysWithItsOrigin) {
  EXPECT_EQ(judge_redirect(GetParam().from, GetParam().to, GetParam().status).verdict, GetParam().verdict);
}

// 307 and 308 keep the body, so they resend it only within the same scheme, host and port. Host
// case and an explicit :443 do not change the origin, but :8443 does. 301 and 303 become a GET,
// and that may leave the origin. Any move from https to http is refused. http to https on loopback
// is refused for 307 because the scheme changes the origin. A file: target is always refused, and
// 304 is a final reply, not a redirect.
INSTANTIATE_TEST_SUITE_P(
    Cases, RedirectRule,
    ::testing::Values(
        RedirectCase{"https://oauth2.example/token", "http://oauth2.example/token", 307, RedirectVerdict::refuse},
        RedirectCase{"https://oauth2.example/token", "http://oauth2.example/token", 302, RedirectVerdict::refuse},
        RedirectCase{"https://oauth2.example/token", "https://elsewhere.example/t", 307, RedirectVerdict::refuse},
        RedirectCase{"https://oauth2.example/token", "https://oauth2.example:8443/t", 308, RedirectVerdict::refuse},
        RedirectCase{"https://oauth2.example/token", "https://OAUTH2.example:443/v2", 308, RedirectVerdict::resend},
        RedirectCase{"https://oauth2.example/token", "https://elsewhere.example/t", 303, RedirectVerdict::as_get},
        RedirectCase{"https://oauth2.example/token", "https://elsewhere.example/t", 301, RedirectVerdict::as_get},
        RedirectCase{"http://127.0.0.1:5/token", "https://127.0.0.1:5/token", 307, RedirectVerdict::refuse},
        RedirectCase{"http://127.0.0.1:5/token", "http://127.0.0.1:5/v2", 307, RedirectVerdict::resend},
        RedirectCase{"https://oauth2.example/token", "file:///etc/passwd", 302, RedirectVerdict::refuse},
        RedirectCase{"https://oauth2.example/token", "https://oauth2.example/t", 304, RedirectVerdict::final_reply}));

TEST_F(HttpClient, ARedirectThatKeepsTheBodyIsNotFollowedToAnotherOriginButAGetIs) {
  httplib::Server other;
  std::vector<std::string> reached;  // method and body of each request the other origin saw
  std::mutex reached_lock;
  other.Post(".*", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard guard(reached_lock);
    reached.push_back("POST " + request.body);
    response.set_content("{}", "application/json");
  });
  other.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard guard(reached_lock);
    reached.push_back("GET " + request.body);
    response.set_content(R"({"moved":true})", "application/json");
  });
  // Started the same way as the fixture's server: bind, listen on its own thread, then wait until
  // it is running.
  const int other_port = other.bind_to_any_port("127.0.0.1");
  std::thread other_thread([&] { other.listen_after_bind(); });
  while (!other.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string elsewhere = "http://127.0.0.1:" + std::to_string(other_port) + "/token";
  server.Post("/keep-body", [&](const httplib::Request&, httplib::Response& response) {
    response.status = 307;
    response.set_header("Location", elsewhere);
  });
  server.Post("/see-other", [&](const httplib::Request&, httplib::Response& response) {
    response.status = 303;
    response.set_header("Location", elsewhere);
  });
  start();

  const HttpOutcome kept = http_post({url("/keep-body"), "application/x-www-form-urlencoded", "code=secret"});
  EXPECT_FALSE(kept.body.has_value());
  EXPECT_EQ(kept.failed_at, HttpStage::sending);
  // The 307 would carry "code=secret" to the other origin, so it is refused at sending with this
  // exact text.
  EXPECT_EQ(kept.error, "refused to send the request body on to another origin");
  const HttpOutcome moved = http_post({url("/see-other"), "application/x-www-form-urlencoded", "code=secret"});
  // The 303 is followed as a GET, and its reply becomes the outcome.
  ASSERT_TRUE(moved.body.has_value()) << moved.error;
  EXPECT_EQ(*moved.body, R"({"moved":true})");

  other.stop();
  other_thread.join();
  // The only request the other origin ever saw was the GET with an empty body. It never saw
  // "code=secret".
  EXPECT_EQ(reached, std::vector<std::string>{"GET "}) << "the secret never reached the other origin";
}

// A server that accepts the connection and never answers: the request ends
// with one line of failure text once its limit is reached.
TEST_F(HttpClient, AServerThatNeverAnswersTimesOutWithOneLine) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The listening socket is never accepted from, so the client's connection completes but gets no
  // reply.
  ASSERT_EQ(::listen(fd, 4), 0);  // the kernel completes the connection; nobody reads
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  HttpPost request{"http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/token",
                   "application/x-www-form-urlencoded", "grant_type=refresh_token"};
  // The limits are shortened so the test ends within about two seconds and does not wait for the
  // defaults.
  request.limits.total = std::chrono::milliseconds(1500);
  request.limits.low_speed_time = std::chrono::seconds(1);
  const HttpOutcome outcome = http_post(request);
  ::close(fd);
  EXPECT_FALSE(outcome.body.has_value());
  EXPECT_EQ(outcome.failed_at, HttpStage::sending);
  EXPECT_TRUE(outcome.error.starts_with("timed out: ")) << outcome.error;
  // The failure text starts with "timed out: " and holds no newline, so it fits on one line.
  EXPECT_EQ(outcome.error.find('\n'), std::string::npos);
}

// Only bounds are checked: connect at least 30 s, a stall window of at least 60 s, a speed floor
// of no more than 1 byte, and at least 3 minutes in all.
TEST(HttpLimitsDefault, ASlowButWorkingNetworkStillGetsItsReplyThrough) {
  const HttpLimits limits;
  EXPECT_GE(limits.connect, std::chrono::seconds(30));
  EXPECT_GE(limits.low_speed_time, std::chrono::seconds(60));
  EXPECT_LE(limits.low_speed_bytes, 1);
  EXPECT_GE(limits.total, std::chrono::minutes(3));
}

TEST_F(HttpClient, OtherSchemesAreRefused) {
  // No server is involved: a file: URL is refused before anything is sent, and the failure is
  // charged to sending.
  const HttpOutcome outcome = http_post({"file:///etc/hostname", "text/plain", ""});
  EXPECT_FALSE(outcome.body.has_value());
  EXPECT_EQ(outcome.failed_at, HttpStage::sending);
}

}  // namespace
}  // namespace qb::net
