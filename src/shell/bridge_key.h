#pragma once

#include <string>

namespace qb::shell {

// A fresh bridge key: 16 octets of the operating system's random source in
// Z85, 20 characters. Made once per process; a random source that fails is a
// broken internal rule and ends the process. Any thread.
std::string make_bridge_key();

}  // namespace qb::shell
