// Holding the ending signals from the engine's processes: a process started
// afterwards (as the engine starts its own) inherits them blocked, one started
// for the user does not, and the program itself still ends by them. Each case
// runs in a process of its own (a death test), since it changes the signal
// mask of the process.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/ending_signals.h"

namespace qb::shell {
namespace {

// The signals blocked in a process started now from this thread, as the
// kernel reports them: a mask in hexadecimal.
unsigned long long blocked_in_started_process() {
  // Not through a shell: one may reset the mask it was started with.
  gchar* argv[] = {const_cast<gchar*>("grep"), const_cast<gchar*>("^SigBlk:"), const_cast<gchar*>("/proc/self/status"),
                   nullptr};
  gchar* out = nullptr;
  if (!g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr, nullptr, nullptr) ||
      std::strchr(out, ':') == nullptr) {
    std::_Exit(3);
  }
  const unsigned long long mask = std::strtoull(std::strchr(out, ':') + 1, nullptr, 16);
  g_free(out);
  return mask;
}

bool all_ending_signals_in(unsigned long long mask) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    if ((mask & (1ULL << (signal - 1))) == 0) return false;
  }
  return true;
}

bool no_ending_signal_in(unsigned long long mask) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    if ((mask & (1ULL << (signal - 1))) != 0) return false;
  }
  return true;
}

TEST(EndingSignalsDeathTest, AProcessStartedAfterwardsHoldsThemBlocked) {
  EXPECT_EXIT(
      {
        hold_ending_signals_from_children();
        std::_Exit(all_ending_signals_in(blocked_in_started_process()) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(EndingSignalsDeathTest, AProcessStartedForTheUserDoesNot) {
  EXPECT_EXIT(
      {
        hold_ending_signals_from_children();
        bool unheld = false;
        {
          const EndingSignalsUnheld for_user;
          unheld = no_ending_signal_in(blocked_in_started_process());
        }
        // Held again afterwards.
        std::_Exit(unheld && all_ending_signals_in(blocked_in_started_process()) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

class EndingSignalsStillEndTheProgram : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignalsStillEndTheProgram, ByTheirDefaultAction) {
  const int signal = GetParam();
  EXPECT_EXIT(
      {
        hold_ending_signals_from_children();
        ::kill(::getpid(), signal);
        // The receiving thread takes it; the wait is bounded only so that a
        // fault ends the test instead of hanging it.
        for (int i = 0; i < 120; ++i) ::sleep(1);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(signal), "");
}

INSTANTIATE_TEST_SUITE_P(EachSignal, EndingSignalsStillEndTheProgram, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace qb::shell
