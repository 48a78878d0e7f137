#include "shell/ending_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <mutex>

namespace qb::shell {
namespace {

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
  return set;
}

}  // namespace

void hold_ending_signals_from_children() {
  static std::once_flag once;
  std::call_once(once, [] {
    const sigset_t set = ending_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // The receiving thread: the kernel gives a signal sent to the process to
    // a thread that does not block it, here only this one (and any thread a
    // library started before this call). Whatever the program set for the
    // signal (the default action or GLib's handler) runs here.
    pthread_t thread{};
    const int error = pthread_create(
        &thread, nullptr,
        [](void*) -> void* {
          const sigset_t set = ending_signals();
          pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
          for (;;) ::pause();
        },
        nullptr);
    if (error != 0) {
      // Without a receiver, blocked signals would never end the program:
      // its own ending comes first, the engine's processes keep the old way.
      pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
      return;
    }
    pthread_setname_np(thread, "ending-signals");
    pthread_detach(thread);
  });
}

EndingSignalsUnheld::EndingSignalsUnheld() {
  const sigset_t set = ending_signals();
  sigset_t before;
  pthread_sigmask(SIG_UNBLOCK, &set, &before);
  was_held_ = sigismember(&before, SIGTERM) == 1;
}

EndingSignalsUnheld::~EndingSignalsUnheld() {
  if (!was_held_) return;
  const sigset_t set = ending_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace qb::shell
