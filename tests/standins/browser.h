#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "account/sign_in_handle.h"

namespace qb::standins {

// Plays the user's browser for the sign-in flows: the opener records each
// address it is given and, from another thread (as a real browser would), sends
// the loopback redirect that the address asks for, then keeps the reply.
class Browser {
 public:
  // What the user does on the opened page: the query of the redirect to send,
  // built from the opened address's state (nothing: the user closes the tab).
  using Behaviour = std::function<std::optional<std::string>(const std::string& state)>;

  Browser() = default;
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Approves: redirects with "code=<code>&state=<state>" (the code is put in as given).
  void approve_with(std::string code);
  void behave(Behaviour behaviour);
  // Makes the opener fail with `text` instead.
  void refuse_to_open(std::string text);

  // The opener to put in a SignInHandle.
  account::UrlOpener opener();

  // The addresses opened so far, and the reply bytes the redirect received.
  std::vector<std::string> opened() const;
  std::string reply();  // waits for the redirect to be answered

 private:
  mutable std::mutex lock_;
  Behaviour behaviour_;
  std::optional<std::string> refusal_;
  std::vector<std::string> opened_;
  std::vector<std::thread> visits_;
  std::string reply_;
};

// Sends raw `bytes` to 127.0.0.1:`port` and returns everything the peer sends
// back until it closes. Gives nothing when the connection is refused.
std::optional<std::string> exchange_bytes(unsigned port, std::string_view bytes);

// The port named by a redirect address or an approval address.
unsigned port_of_opened(const std::string& url);

}  // namespace qb::standins
