#include "lib/data_dir.h"

#include <atomic>
#include <utility>

namespace qb {
namespace {

// empty -> writing -> recorded. Exactly one writer wins the first step; the
// release store of the last step publishes the path to readers on any thread,
// which only look at it after an acquire load sees "recorded".
enum class CellState : int { kEmpty, kWriting, kRecorded };

std::atomic<CellState> g_state{CellState::kEmpty};
std::filesystem::path& recorded_path() {
  static std::filesystem::path path;
  return path;
}

}  // namespace

bool set_data_dir(std::filesystem::path dir) {
  CellState expected = CellState::kEmpty;
  if (!g_state.compare_exchange_strong(expected, CellState::kWriting, std::memory_order_acq_rel)) {
    return false;
  }
  recorded_path() = std::move(dir);
  g_state.store(CellState::kRecorded, std::memory_order_release);
  return true;
}

std::optional<std::filesystem::path> data_dir() {
  if (g_state.load(std::memory_order_acquire) != CellState::kRecorded) return std::nullopt;
  return recorded_path();
}

}  // namespace qb
