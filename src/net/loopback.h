#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace qb::net {

// The page shown when the redirect carried no code.
inline constexpr std::string_view kCancelledMessage = "Sign-in was cancelled. You can close this tab.";

// A TCP listener on 127.0.0.1 that catches one sign-in redirect. Owns its
// socket; closing happens on destruction. Move-only.
class LoopbackListener {
 public:
  explicit LoopbackListener(int fd) : fd_(fd) {}
  ~LoopbackListener();
  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&& other) noexcept;
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // The port the system chose, or the system's text when it cannot be read.
  Result<std::uint16_t> port() const;
  int fd() const { return fd_; }
  void close();

 private:
  int fd_;
};

// Listens on 127.0.0.1, port 0 (the system picks a free port), backlog 128.
// Fails with the system's text. Any thread.
Result<LoopbackListener> loopback_bind();

// The authorization code, or the failure text: the redirect's decoded "error",
// "cancelled", "timed out", "stream did not contain valid UTF-8" or the
// system's text of a failed accept or read.
using RedirectResult = Result<std::string>;

struct LoopbackLimits {
  // The whole wait: at this point it ends with "timed out", whatever the
  // peers that are connected are doing.
  std::chrono::milliseconds deadline{300'000};
  // A peer that connects and then sends nothing, trickles its request or
  // sends an endless line must not hold the wait: each connection has this
  // long in all for its request line (never past the deadline), then it is
  // closed. Peers are served side by side, so a silent one delays no other.
  std::chrono::milliseconds read_timeout{5'000};
  std::size_t max_request_line = std::size_t{8} * 1024;
  // Connections held at once; the oldest is closed to make room for a new
  // one, so a crowd of idle peers cannot keep the browser's redirect out.
  std::size_t max_connections = 32;
};

// Waits for the request whose query carries `expected_state`, answers it with
// the reply page (`success_message` when it carries a code), and closes the
// listener on every way out. Requests without the matching state are closed
// unanswered. Blocks until the match, a failure or the deadline: worker
// thread only.
RedirectResult loopback_wait(LoopbackListener listener, std::string_view expected_state,
                             std::string_view success_message, const LoopbackLimits& limits = {});

// The one-line HTML reply page holding `message` (a fixed text, not escaped).
std::string loopback_page(std::string_view message);

// The complete HTTP reply that carries `page`.
std::string loopback_http_reply(std::string_view page);

// Writes the HTTP reply carrying `page` to a connected socket; false when
// writing failed.
bool loopback_reply(int connection, std::string_view page);

// The query of a request line: the second word's part after its first "?".
std::string request_query(std::string_view request_line);

}  // namespace qb::net
