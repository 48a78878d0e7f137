#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace qb::standins {

// Another process holding the advisory lock (flock) on `file`, as another
// program working on the token file would, from when the constructor returns
// until the holder is destroyed. The holder also lets go by itself after
// kLongestMs, so that a program that waits on the lock without a bound holds a
// test up for that long instead of for ever. Header-only: the unit and the
// window tests both use it.
class HeldLock {
 public:
  static constexpr int kLongestMs = 90'000;

  explicit HeldLock(const std::filesystem::path& file) {
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    child_ = ::fork();
    if (child_ == 0) {
      // Only async-signal-safe calls: the test process may have threads. The
      // test's ends of the pipes are closed here, so that the release pipe
      // reads its end when the test closes its own.
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      const char held = 1;
      if (::write(ready[1], &held, 1) != 1) ::_exit(1);
      // Until the test closes its end, or ends.
      pollfd wait{release[0], POLLIN, 0};
      ::poll(&wait, 1, kLongestMs);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char held = 0;
    held_ = child_ > 0 && ::read(ready[0], &held, 1) == 1;
    ::close(ready[0]);
  }
  ~HeldLock() {
    if (release_ >= 0) ::close(release_);
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // Whether the other process took the lock.
  bool held() const { return held_; }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool held_ = false;
};

}  // namespace qb::standins
