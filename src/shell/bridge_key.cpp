/*
 * Fills 16 octets from getrandom, looping because a call may return fewer bytes than asked and
 * retrying when a signal interrupts it. Any other failure ends the process, and the octets are
 * then Z85-encoded.
 */
#include "shell/bridge_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "shell/fail_fast.h"
#include "shell/z85.h"

namespace qb::shell {

std::string make_bridge_key() {
  std::array<std::uint8_t, 16> octets{};
  std::size_t filled = 0;
  while (filled < octets.size()) {
    const ssize_t got = ::getrandom(octets.data() + filled, octets.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail_fast("random source failed: " + std::system_category().message(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return *z85_encode(octets);
}

}  // namespace qb::shell
