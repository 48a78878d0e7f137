/*
 * Stands in for the user's browser in tests: its opener records each address and, unless a refusal
 * is set, starts a thread that asks the behaviour for a redirect query from the address's state
 * and sends it as an HTTP GET to the loopback port the address names. The last reply is kept for
 * reply().
 */
#include "standins/browser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/query_param.h"

namespace qb::standins {
namespace {

std::string query_of(const std::string& url) {
  const auto question = url.find('?');
  return question == std::string::npos ? std::string() : url.substr(question + 1);
}

}  // namespace

// Returns nothing only when the socket or connection fails; a failed send stops sending but still
// reads whatever the peer returns until it closes.
std::optional<std::string> exchange_bytes(unsigned port, std::string_view bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  std::string received;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    received.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return received;
}

// Gives 0 when neither parameter is present; std::stoul throws on a value that does not start with
// digits.
unsigned port_of_opened(const std::string& url) {
  const std::string query = query_of(url);
  // The account approval address names the port itself; Google's carries the redirect address.
  if (auto desktop = net::query_param(query, "desktop")) return static_cast<unsigned>(std::stoul(*desktop));
  if (auto redirect = net::query_param(query, "redirect_uri")) {
    return static_cast<unsigned>(std::stoul(redirect->substr(redirect->rfind(':') + 1)));
  }
  return 0;
}

// Joins visits that reply() did not already take, so no thread outlives the object it uses.
Browser::~Browser() {
  for (auto& visit : visits_) visit.join();
}

void Browser::approve_with(std::string code) {
  behave([code = std::move(code)](const std::string& state) {
    return std::optional<std::string>("code=" + code + "&state=" + state);
  });
}

void Browser::behave(Behaviour behaviour) {
  std::lock_guard guard(lock_);
  behaviour_ = std::move(behaviour);
}

void Browser::refuse_to_open(std::string text) {
  std::lock_guard guard(lock_);
  refusal_ = std::move(text);
}

// Every address is recorded, refused or not; the behaviour is copied under the lock, so a later
// behave() leaves visits already started unchanged.
account::UrlOpener Browser::opener() {
  return [this](std::string_view url) -> Status {
    std::lock_guard guard(lock_);
    opened_.emplace_back(url);
    if (refusal_) return fail(*refusal_);
    const std::string address(url);
    Behaviour behaviour = behaviour_;
    visits_.emplace_back([this, address, behaviour] {
      const auto state = net::query_param(query_of(address), "state").value_or("");
      // With no behaviour, or one returning nothing, the visit ends without contacting the
      // program.
      const auto redirect = behaviour ? behaviour(state) : std::nullopt;
      if (!redirect) return;
      const std::string request = "GET /?" + *redirect + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
      auto reply = exchange_bytes(port_of_opened(address), request);
      std::lock_guard inner(lock_);
      reply_ = reply.value_or("");
    });
    return ok_status();
  };
}

std::vector<std::string> Browser::opened() const {
  std::lock_guard guard(lock_);
  return opened_;
}

// The visits are joined outside the lock, since each one takes lock_ to store its reply; reply_
// then holds the reply of the last visit to finish.
std::string Browser::reply() {
  std::vector<std::thread> visits;
  {
    std::lock_guard guard(lock_);
    visits.swap(visits_);
  }
  for (auto& visit : visits) visit.join();
  std::lock_guard guard(lock_);
  return reply_;
}

}  // namespace qb::standins
