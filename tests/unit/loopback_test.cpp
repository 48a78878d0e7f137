/*
 * Tests the loopback side of sign-in: query decoding, picking the query out of a request line,
 * random URL-safe text and the PKCE challenge, and the exact bytes of the reply page. It also
 * tests loopback_wait. That function takes a bound local listener and serves connections until one
 * request line carries the expected state. It answers that request with a page and returns its
 * code or error. Stray, silent, trickling or malformed peers are dropped and must not delay the
 * real redirect. The LoopbackWait fixture runs the wait through std::async, so the test thread can
 * act as the browser and as the stray peers.
 */
#include "net/loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/query_param.h"
#include "net/random_text.h"
#include "standins/browser.h"

namespace qb::net {
namespace {

using standins::exchange_bytes;

struct QueryCase {
  std::string query;
  std::string name;
  std::optional<std::string> expected;
};

// Each case gives a query string, a name and the value expected back, or nullopt for no match.
class QueryParam : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryParam, DecodesTheFirstUsablePiece) {
  EXPECT_EQ(query_param(GetParam().query, GetParam().name), GetParam().expected);
}

// '+' is never turned into a space. Escapes that are broken or cut off ("%zz", "%4", a lone "%")
// are kept literally. Names are matched case-sensitively and are not themselves percent-decoded.
// When a name repeats, the first piece that decodes usefully wins: "%FF" is passed over for "ok",
// while "%C3%A7" is accepted. An empty value gives "", and no '=' gives no match.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryParam,
    ::testing::Values(QueryCase{"code=abc&state=s", "code", "abc"}, QueryCase{"code=abc", "state", std::nullopt},
                      QueryCase{"code=a%2Fb%2fc", "code", "a/b/c"}, QueryCase{"code=a+b", "code", "a+b"},
                      QueryCase{"code=%zz%4", "code", "%zz%4"}, QueryCase{"code=%", "code", "%"},
                      QueryCase{"code=", "code", ""}, QueryCase{"code", "code", std::nullopt},
                      QueryCase{"&&code=x&", "code", "x"}, QueryCase{"Code=x", "code", std::nullopt},
                      QueryCase{"co%64e=x", "code", std::nullopt}, QueryCase{"code=a=b", "code", "a=b"},
                      QueryCase{"state=%FF&state=ok&state=late", "state", "ok"},
                      QueryCase{"state=first&state=second", "state", "first"},
                      QueryCase{"code=%C3%A7", "code", "\xC3\xA7"}, QueryCase{"", "code", std::nullopt}));

struct TargetCase {
  std::string line;
  std::string query;
};

class RequestQuery : public ::testing::TestWithParam<TargetCase> {};

// Takes the second whitespace-separated word, then everything after its first '?'. For "GET
// /x?a=1?b=2 HTTP/1.1" that is "a=1?b=2".
TEST_P(RequestQuery, TakesTheSecondWordAfterItsFirstQuestionMark) {
  EXPECT_EQ(request_query(GetParam().line), GetParam().query);
}

// Runs of spaces and tabs are one separator, and the multi-byte separators in the third case count
// as whitespace too. A target without '?', or a line with fewer than two words, gives "". No line
// ending is required.
INSTANTIATE_TEST_SUITE_P(Cases, RequestQuery,
                         ::testing::Values(TargetCase{"GET /?a=1 HTTP/1.1\r\n", "a=1"},
                                           TargetCase{"  GET \t  /x?a=1?b=2   HTTP/1.1\r\n", "a=1?b=2"},
                                           TargetCase{"GET\xC2\xA0/?a=1\xE3\x80\x80HTTP/1.1\n", "a=1"},
                                           TargetCase{"GET /favicon.ico HTTP/1.1\r\n", ""}, TargetCase{"GET\r\n", ""},
                                           TargetCase{"", ""}, TargetCase{"GET /?a=1", "a=1"}));

// Lengths are unpadded base64url: 48 bytes make 48 / 3 × 4 = 64 characters, and 16 bytes make ⌈16
// × 4 / 3⌉ = 22.
TEST(RandomUrlsafe, GivesFreshBase64UrlOfTheRequestedLength) {
  const std::string verifier = random_urlsafe(48);
  const std::string state = random_urlsafe(16);
  EXPECT_EQ(verifier.size(), 64U);
  EXPECT_EQ(state.size(), 22U);
  for (char c : verifier + state) {
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << c;
  }
  // A second draw of the same length must differ, which shows the text is generated fresh on each
  // call.
  EXPECT_NE(random_urlsafe(16), state);
}

TEST(RandomUrlsafe, EncodingAndChallengeMatchKnownValues) {
  // The expected output uses '-' and '_' and has no '=' padding.
  EXPECT_EQ(base64url(std::string("\xFB\xFF\xFE\x00", 4)), "-__-AA");
  EXPECT_EQ(pkce_challenge("abc"), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
  const SignInSecrets made = make_sign_in_secrets();
  EXPECT_EQ(made.challenge, pkce_challenge(made.verifier));
  // 43 characters is a 32-byte digest in unpadded base64url, as the S256 method produces.
  EXPECT_EQ(made.challenge.size(), 43U);
}

TEST(LoopbackPage, ReplyBytesAreExact) {
  // Content-Length 109 is the byte length of the page that follows the blank line. Connection:
  // close tells the browser the listener will not keep the connection.
  EXPECT_EQ(loopback_http_reply(loopback_page("Hi.")),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 109\r\n"
            "Connection: close\r\n\r\n"
            "<!doctype html><meta charset=utf-8><title>Quillborne</title>"
            "<p style=\"font:16px system-ui;margin:3em\">Hi.</p>");
}

// A listener whose wait runs on another thread, as the flows run it.
class LoopbackWait : public ::testing::Test {
 protected:
  // 22 characters long, like a real state from random_urlsafe(16).
  static constexpr const char* kState = "Expected-State_0123456";
  static constexpr const char* kSuccess = "Signed in.";
  unsigned port = 0;
  std::future<RedirectResult> result;

  // start() always shortens the request-line timeout to 300 ms, so silent peers are dropped
  // quickly. start_with() keeps the limits it is given, defaults included.
  void start(LoopbackLimits limits = {}) {
    limits.read_timeout = std::chrono::milliseconds(300);
    start_with(limits);
  }

  void start_with(LoopbackLimits limits) {
    auto bound = loopback_bind();
    ASSERT_TRUE(bound.ok()) << bound.error();
    port = bound.value().port().value();
    ASSERT_GT(port, 0U);
    // The listener is move-only, so it is moved into the lambda. `mutable` lets the lambda move it
    // on into loopback_wait.
    result = std::async(std::launch::async, [listener = std::move(bound).value(), limits]() mutable {
      return loopback_wait(std::move(listener), kState, kSuccess, limits);
    });
  }

  std::string send(const std::string& request_line) {
    // The Host header and blank line finish the request. "<refused>" stands for a connection that
    // could not be made.
    return exchange_bytes(port, request_line + "Host: 127.0.0.1\r\n\r\n").value_or("<refused>");
  }
};

TEST_F(LoopbackWait, PeersWithoutTheStateAreClosedUnansweredUntilTheMatchingRequest) {
  start();
  // A peer that connects and says nothing must not hold the wait.
  auto silent = std::async(std::launch::async, [this] { return exchange_bytes(port, ""); });
  auto endless = std::async(std::launch::async, [this] { return exchange_bytes(port, std::string(20000, 'a')); });
  EXPECT_EQ(silent.get(), "");
  EXPECT_EQ(endless.get(), "");
  EXPECT_EQ(exchange_bytes(port, "\r\n"), "");
  EXPECT_EQ(send("GET /favicon.ico HTTP/1.1\r\n"), "");
  EXPECT_EQ(send("GET /?code=c HTTP/1.1\r\n"), "");
  EXPECT_EQ(send(std::string("GET /?code=c&state=") + kState + "x HTTP/1.1\r\n"), "");
  // A state that differs only in letter case is rejected like any other wrong state.
  EXPECT_EQ(send("GET /?code=c&state=expected-state_0123456 HTTP/1.1\r\n"), "") << "case matters";

  // The double space and tab between words are accepted, and the state may come before the code.
  // The code decodes to "a/b+c%zz": %2F becomes '/', while '+' and the broken escape stay as they
  // were.
  EXPECT_EQ(send(std::string("GET  \t/?state=") + kState + "&code=a%2Fb+c%zz HTTP/1.1\r\n"),
            loopback_http_reply(loopback_page(kSuccess)));
  const RedirectResult got = result.get();
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), "a/b+c%zz");
  // After the match the wait returns and closes the listener, so a later connect fails and gives
  // nullopt.
  EXPECT_EQ(exchange_bytes(port, "GET /?state=x HTTP/1.1\r\n\r\n"), std::nullopt) << "the listener is closed";
}

struct OutcomeCase {
  std::string query_after_state;
  bool success;
  std::string text;  // the code, or the failure text
};

class LoopbackOutcome : public LoopbackWait, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(LoopbackOutcome, MatchingRequestDecidesCodeOrFailureAndThePage) {
  start();
  const std::string reply = send(std::string("GET /?state=") + kState + GetParam().query_after_state + " HTTP/1.1\r\n");
  EXPECT_EQ(reply,
            loopback_http_reply(loopback_page(GetParam().success ? std::string_view(kSuccess) : kCancelledMessage)));
  const RedirectResult got = result.get();
  ASSERT_EQ(got.ok(), GetParam().success);
  EXPECT_EQ(got.ok() ? got.value() : got.error(), GetParam().text);
}

// An empty code still counts as success. A code wins when an error is also present. An error alone
// is decoded into the failure text. A request with neither ends as "cancelled" and gets the
// cancelled page.
INSTANTIATE_TEST_SUITE_P(Cases, LoopbackOutcome,
                         ::testing::Values(OutcomeCase{"&code=", true, ""},
                                           OutcomeCase{"&code=4%2F0Ab&error=x", true, "4/0Ab"},
                                           OutcomeCase{"&error=access%5Fdenied", false, "access_denied"},
                                           OutcomeCase{"", false, "cancelled"}));

TEST_F(LoopbackWait, EndsWithTimedOutWhenNothingMatchesBeforeTheDeadline) {
  LoopbackLimits limits;
  // A zero deadline ends the wait before any peer is served.
  limits.deadline = std::chrono::milliseconds(0);
  start(limits);
  const RedirectResult got = result.get();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "timed out");
}

// A peer that sends its request line one octet at a time, each well inside
// the read timeout, must not hold the sign-in: its connection gets one
// deadline in all, and the real redirect queued behind it is answered while
// the trickler is still going.
TEST_F(LoopbackWait, ATricklingPeerIsDroppedAtItsDeadlineAndTheRealRedirectGetsThrough) {
  // With a 300 ms limit, the trickler's first octets arrive well within the time allowed for each
  // read.
  start();  // 300 ms for a whole request line
  std::atomic<bool> stop{false};
  std::atomic<bool> connected{false};
  std::atomic<int> sent{0};
  std::atomic<bool> finished{false};
  std::thread trickler([&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      connected = true;
      // Up to 60 s of trickling: one octet every 100 ms.
      for (int i = 0; i < 600 && !stop; ++i) {
        if (::send(fd, "G", 1, MSG_NOSIGNAL) != 1) break;
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    ::close(fd);
    finished = true;
  });
  while (sent < 1 && !finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(connected.load());
  EXPECT_EQ(send(std::string("GET /?state=") + kState + "&code=real HTTP/1.1\r\n"),
            loopback_http_reply(loopback_page(kSuccess)));
  // This is read before `stop` is set. A count under 600 means the reply came while the trickler
  // was still sending.
  const bool still_trickling = sent < 600;
  stop = true;
  trickler.join();
  const RedirectResult got = result.get();
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), "real");
  EXPECT_TRUE(still_trickling) << "the redirect waited for the trickling peer to give up";
}

// A connection to the listener that sends nothing; closed with the object.
class IdlePeer {
 public:
  // Connects at once. connected() records whether that worked, so a test can assert each peer got
  // in.
  explicit IdlePeer(unsigned port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~IdlePeer() { ::close(fd_); }
  IdlePeer(const IdlePeer&) = delete;
  IdlePeer& operator=(const IdlePeer&) = delete;
  bool connected() const { return connected_; }

  // Whether the listener closed this connection within `bound`.
  bool closed_within(std::chrono::milliseconds bound) const {
    pollfd one{fd_, POLLIN, 0};
    if (::poll(&one, 1, static_cast<int>(bound.count())) <= 0) return false;
    char byte = 0;
    return ::recv(fd_, &byte, 1, MSG_DONTWAIT) <= 0;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Sends `request_line` and gives the whole reply, or nothing when none came
// within `bound`: a wait that serves peers one at a time would keep it out.
std::optional<std::string> exchange_within(unsigned port, const std::string& request_line,
                                           std::chrono::milliseconds bound) {
  // The task is held in a shared_ptr, and the detached thread owns a copy, so the exchange can
  // safely finish after this function has returned nullopt.
  auto exchange = std::make_shared<std::packaged_task<std::optional<std::string>()>>(
      [port, bytes = request_line + "Host: 127.0.0.1\r\n\r\n"] { return exchange_bytes(port, bytes); });
  auto reply = exchange->get_future();
  std::thread([exchange] { (*exchange)(); }).detach();
  if (reply.wait_for(bound) != std::future_status::ready) return std::nullopt;
  return reply.get();
}

// As many idle peers as the listener's backlog holds, each with the full
// 5 s for its request line, must not keep the browser's redirect waiting:
// served one after another they would hold it for over ten minutes.
TEST_F(LoopbackWait, IdlePeersFillingTheBacklogDoNotHoldTheRealRedirect) {
  // Default limits, so each idle peer gets the default read timeout.
  start_with({});
  std::vector<std::unique_ptr<IdlePeer>> idle;
  // 128 peers, each of which connects and then never sends a byte.
  for (int i = 0; i < 128; ++i) {
    idle.push_back(std::make_unique<IdlePeer>(port));
    ASSERT_TRUE(idle.back()->connected()) << i;
  }
  const auto reply =
      exchange_within(port, std::string("GET /?state=") + kState + "&code=real HTTP/1.1\r\n", std::chrono::seconds(30));
  ASSERT_TRUE(reply.has_value()) << "the redirect waited for idle peers";
  EXPECT_EQ(*reply, loopback_http_reply(loopback_page(kSuccess)));
  const RedirectResult got = result.get();
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), "real");
}

// The listener holds a bounded number of connections: beyond it the oldest
// goes at once, long before its own time for a request line is up.
TEST_F(LoopbackWait, BeyondItsLimitTheOldestIdlePeersAreClosedAtOnce) {
  LoopbackLimits limits;
  // The two-minute read timeout rules out a timeout as the reason for any close within the test,
  // so only the connection cap can drop a peer.
  limits.read_timeout = std::chrono::minutes(2);
  start_with(limits);
  // The default cap, which start_with({limits}) leaves unchanged.
  const std::size_t held = LoopbackLimits{}.max_connections;
  std::vector<std::unique_ptr<IdlePeer>> idle;
  for (std::size_t i = 0; i < held + 8; ++i) {
    idle.push_back(std::make_unique<IdlePeer>(port));
    ASSERT_TRUE(idle.back()->connected()) << i;
  }
  // The 8 peers over the cap are the oldest, and they are closed well within 30 s.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(idle[i]->closed_within(std::chrono::seconds(30))) << i;
  EXPECT_FALSE(idle.back()->closed_within(std::chrono::milliseconds(0))) << "the newest is still held";
  // Even with the cap full, a request carrying the right state is still served.
  EXPECT_EQ(send(std::string("GET /?state=") + kState + "&code=c HTTP/1.1\r\n"),
            loopback_http_reply(loopback_page(kSuccess)));
  EXPECT_TRUE(result.get().ok());
}

// Connected peers that never finish their request do not carry the wait past
// its deadline.
TEST_F(LoopbackWait, EndsAtItsDeadlineWhilePeersAreStillConnected) {
  LoopbackLimits limits;
  limits.deadline = std::chrono::seconds(1);
  // The deadline is 1 s, and no peer can time out first.
  limits.read_timeout = std::chrono::minutes(2);
  start_with(limits);
  IdlePeer first(port);
  IdlePeer second(port);
  ASSERT_TRUE(first.connected() && second.connected());
  ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "still waiting on the peers";
  const RedirectResult got = result.get();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "timed out");
  // Ending the wait also closes the peers it was holding.
  EXPECT_TRUE(first.closed_within(std::chrono::seconds(30)));
}

TEST_F(LoopbackWait, RequestLineThatIsNotUtf8EndsTheWait) {
  start();
  // Unlike a wrong state, a request line that is not valid UTF-8 ends the whole wait. The peer is
  // closed with no page, and the wait fails with the decoder's text.
  EXPECT_EQ(exchange_bytes(port, "GET /?state=\xFF HTTP/1.1\r\n\r\n"), "");
  const RedirectResult got = result.get();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace qb::net
