#include "shell/fail_fast.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qb::shell {

void fail_fast(std::string_view message) {
  // One write(2) of the whole line: no stdio buffer that an abort could lose,
  // and no interleaving with another thread's output.
  std::string line(message);
  line += '\n';
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written <= 0) break;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  std::abort();
}

}  // namespace qb::shell
