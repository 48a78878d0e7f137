#include "net/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <system_error>
#include <utility>
#include <vector>

#include "net/query_param.h"
#include "net/utf8.h"

namespace qb::net {
namespace {

std::string os_text(int error) { return std::system_category().message(error); }

using Clock = std::chrono::steady_clock;

timeval to_timeval(std::chrono::milliseconds span) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(span.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((span.count() % 1000) * 1000);
  return value;
}

// One accepted connection and what it has sent of its request line so far.
// Owns its socket.
class Peer {
 public:
  Peer(int fd, Clock::time_point until) : fd_(fd), until_(until) {}
  ~Peer() {
    if (fd_ >= 0) ::close(fd_);
  }
  Peer(Peer&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), until_(other.until_), line_(std::move(other.line_)) {}
  Peer& operator=(Peer&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
      until_ = other.until_;
      line_ = std::move(other.line_);
    }
    return *this;
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  int fd() const { return fd_; }
  Clock::time_point until() const { return until_; }
  std::string& line() { return line_; }

 private:
  int fd_;
  Clock::time_point until_;  // its request line must be in by then
  std::string line_;
};

// What reading from one peer gave.
struct ReadOutcome {
  enum class Kind { waiting, line, dropped, failed } kind;
  std::string text;  // the line, or the failure's text
};

// Reads what `peer` has sent so far without waiting for more: up to and
// including the first line feed, or to the end of the stream when no line
// feed comes. An over-long line is dropped, not fatal.
ReadOutcome read_available(Peer& peer, std::size_t max_line) {
  std::string& line = peer.line();
  char chunk[1024];
  for (;;) {
    const ssize_t got = ::recv(peer.fd(), chunk, sizeof chunk, MSG_DONTWAIT);
    if (got == 0) return {ReadOutcome::Kind::line, std::move(line)};
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReadOutcome::Kind::waiting, {}};
      return {ReadOutcome::Kind::failed, os_text(errno)};
    }
    line.append(chunk, static_cast<std::size_t>(got));
    if (const auto end = line.find('\n'); end != std::string::npos) {
      line.resize(end + 1);
      if (line.size() > max_line) return {ReadOutcome::Kind::dropped, {}};
      return {ReadOutcome::Kind::line, std::move(line)};
    }
    if (line.size() > max_line) return {ReadOutcome::Kind::dropped, {}};
  }
}

// Waits until `fd` has something to read or `deadline` passes; false on the
// latter (or when the wait itself fails).
bool readable_before(int fd, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd one{fd, POLLIN, 0};
    const int ready = ::poll(&one, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// How long poll may sleep until `until`: rounded up, so that the wait does
// not spin through the last fraction of a millisecond.
int poll_timeout(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// After the reply, let the browser read it before the socket goes away: closing
// with its header lines still unread would reset the connection and could
// discard the page. Bounded by one deadline and a size cap.
void finish_connection(int fd, std::chrono::milliseconds limit) {
  ::shutdown(fd, SHUT_WR);
  const auto deadline = Clock::now() + limit;
  char chunk[1024];
  std::size_t drained = 0;
  while (drained < std::size_t{64} * 1024 && readable_before(fd, deadline)) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return;
    drained += static_cast<std::size_t>(got);
  }
}

}  // namespace

LoopbackListener::~LoopbackListener() { close(); }

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void LoopbackListener::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

Result<std::uint16_t> LoopbackListener::port() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return fail(os_text(errno));
  return static_cast<std::uint16_t>(ntohs(address.sin_port));
}

Result<LoopbackListener> loopback_bind() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(os_text(errno));
  LoopbackListener listener(fd);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail(os_text(errno));
  if (::listen(fd, 128) != 0) return fail(os_text(errno));
  return listener;
}

std::string loopback_page(std::string_view message) {
  std::string page =
      "<!doctype html><meta charset=utf-8><title>Quillborne</title>"
      "<p style=\"font:16px system-ui;margin:3em\">";
  page += message;
  page += "</p>";
  return page;
}

std::string loopback_http_reply(std::string_view page) {
  std::string reply =
      "HTTP/1.1 200 OK\r\n"
      "Content-Type: text/html; charset=utf-8\r\n"
      "Content-Length: ";
  reply += std::to_string(page.size());
  reply += "\r\nConnection: close\r\n\r\n";
  reply += page;
  return reply;
}

bool loopback_reply(int connection, std::string_view page) {
  const std::string reply = loopback_http_reply(page);
  std::string_view rest = reply;
  while (!rest.empty()) {
    const ssize_t sent = ::send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string request_query(std::string_view request_line) {
  // Words are split at Unicode white space; the target is the second word.
  std::vector<std::string_view> words;
  std::size_t at = 0;
  std::size_t word_start = std::string_view::npos;
  while (at < request_line.size() && words.size() < 2) {
    const std::size_t here = at;
    const auto code_point = next_code_point(request_line, at);
    if (!code_point) return {};  // the caller has checked the line; never reached
    if (is_white_space(*code_point)) {
      if (word_start != std::string_view::npos) words.push_back(request_line.substr(word_start, here - word_start));
      word_start = std::string_view::npos;
    } else if (word_start == std::string_view::npos) {
      word_start = here;
    }
  }
  if (words.size() < 2 && word_start != std::string_view::npos) words.push_back(request_line.substr(word_start));
  if (words.size() < 2) return {};
  const std::string_view target = words[1];
  const auto question = target.find('?');
  if (question == std::string_view::npos) return {};
  return std::string(target.substr(question + 1));
}

RedirectResult loopback_wait(LoopbackListener listener, std::string_view expected_state,
                             std::string_view success_message, const LoopbackLimits& limits) {
  const int flags = ::fcntl(listener.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(listener.fd(), F_SETFL, flags | O_NONBLOCK) != 0) return fail(os_text(errno));
  const auto deadline = Clock::now() + limits.deadline;
  const timeval send_timeout = to_timeval(limits.read_timeout);
  const std::size_t most_peers = std::max<std::size_t>(limits.max_connections, 1);

  // Every peer is watched at once: one that stays silent or trickles holds
  // only its own slot, never the browser's redirect behind it, and the wait
  // ends at its deadline whatever the peers do.
  std::deque<Peer> peers;
  std::vector<pollfd> watched;
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return fail("timed out");
    std::erase_if(peers, [&](const Peer& peer) { return peer.until() <= now; });

    auto wake = deadline;
    watched.assign(1, pollfd{listener.fd(), POLLIN, 0});
    for (const Peer& peer : peers) {
      watched.push_back(pollfd{peer.fd(), POLLIN, 0});
      wake = std::min(wake, peer.until());
    }
    const int ready = ::poll(watched.data(), watched.size(), poll_timeout(wake));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail(os_text(errno));
    }
    if (ready == 0) continue;

    // The peers first, oldest first; then whoever is waiting to connect.
    std::vector<std::size_t> finished;
    for (std::size_t i = 0; i < peers.size(); ++i) {
      if (watched[i + 1].revents == 0) continue;
      ReadOutcome read = read_available(peers[i], limits.max_request_line);
      if (read.kind == ReadOutcome::Kind::waiting) continue;
      if (read.kind == ReadOutcome::Kind::failed) return fail(std::move(read.text));
      if (read.kind == ReadOutcome::Kind::dropped) {
        finished.push_back(i);
        continue;
      }
      if (!valid_utf8(read.text)) return fail("stream did not contain valid UTF-8");

      const std::string query = request_query(read.text);
      const auto state = query_param(query, "state");
      if (!state || *state != expected_state) {  // closed unanswered
        finished.push_back(i);
        continue;
      }
      const int connection = peers[i].fd();
      const int connection_flags = ::fcntl(connection, F_GETFL);
      if (connection_flags >= 0) ::fcntl(connection, F_SETFL, connection_flags & ~O_NONBLOCK);
      ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
      const auto code = query_param(query, "code");
      loopback_reply(connection, loopback_page(code ? success_message : kCancelledMessage));
      finish_connection(connection, limits.read_timeout);
      if (code) return *code;
      if (auto error = query_param(query, "error")) return fail(std::move(*error));
      return fail("cancelled");
    }
    for (auto at = finished.rbegin(); at != finished.rend(); ++at) {
      peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(*at));
    }

    if (watched[0].revents == 0) continue;
    for (;;) {
      const int accepted = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (accepted < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        // A connection that went away before we took it, or a signal, is no failure of the wait.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return fail(os_text(errno));
      }
      if (peers.size() >= most_peers) peers.pop_front();
      peers.emplace_back(accepted, std::min(Clock::now() + limits.read_timeout, deadline));
    }
  }
}

}  // namespace qb::net
