#include "shell/task_runtime.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "shell/fail_fast.h"

namespace qb::shell {
namespace {

std::thread start_or_die(const TaskRuntime::ThreadStarter& start, std::function<void()> body) {
  try {
    return start(std::move(body));
  } catch (const std::system_error& error) {
    fail_fast("OS can't spawn worker thread: " + error.code().message());
  }
}

// Runs a piece of the program's own code on a runtime thread; an escaping
// exception is a broken internal rule.
void run_guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& error) {
    fail_fast(error.what());
  } catch (...) {
    fail_fast("unexpected exception in a runtime task");
  }
}

struct QueuedTask {
  std::uint64_t number;
  std::function<void()> run;
  std::function<void(std::string)> cancelled;
};

}  // namespace

std::string cancelled_text(std::uint64_t task_number) {
  return "task " + std::to_string(task_number) + " was cancelled";
}

struct TaskRuntime::Core {
  ThreadStarter start_thread;
  std::mutex lock;
  std::condition_variable wake;
  bool stopping = false;
  std::uint64_t last_number = 0;
  std::deque<QueuedTask> queue;
  // Blocking jobs whose continuation still waits, by number.
  std::map<std::uint64_t, std::function<void(std::string)>> waiting;
  std::vector<std::thread> pool;

  void work_loop() {
    for (;;) {
      QueuedTask task;
      {
        std::unique_lock guard(lock);
        wake.wait(guard, [this] { return stopping || !queue.empty(); });
        if (queue.empty()) return;  // stopping, and shutdown took what was left
        task = std::move(queue.front());
        queue.pop_front();
      }
      run_guarded(task.run);
    }
  }
};

TaskRuntime::TaskRuntime(unsigned pool_threads, ThreadStarter start_thread) : core_(std::make_shared<Core>()) {
  if (!start_thread) {
    start_thread = [](std::function<void()> body) { return std::thread(std::move(body)); };
  }
  core_->start_thread = std::move(start_thread);
  if (pool_threads == 0) pool_threads = std::max(2U, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < pool_threads; ++i) {
    // Pool threads hold the core only through the runtime, which joins them.
    core_->pool.push_back(start_or_die(core_->start_thread, [core = core_.get()] { core->work_loop(); }));
  }
}

TaskRuntime::~TaskRuntime() { shutdown(); }

TaskRuntime& TaskRuntime::shared() {
  static TaskRuntime* runtime = new TaskRuntime();  // deliberately never destroyed
  return *runtime;
}

std::uint64_t TaskRuntime::spawn(std::function<void()> task, std::function<void(std::string)> cancelled) {
  std::uint64_t number = 0;
  {
    std::lock_guard guard(core_->lock);
    number = ++core_->last_number;
    if (!core_->stopping) {
      core_->queue.push_back({number, std::move(task), std::move(cancelled)});
      core_->wake.notify_one();
      return number;
    }
  }
  if (cancelled) cancelled(cancelled_text(number));
  return number;
}

std::uint64_t TaskRuntime::spawn_blocking_erased(std::function<std::function<void()>()> work,
                                                 std::function<void(std::string)> cancelled) {
  std::uint64_t number = 0;
  bool live = false;
  {
    std::lock_guard guard(core_->lock);
    number = ++core_->last_number;
    live = !core_->stopping;
    if (live) core_->waiting.emplace(number, std::move(cancelled));
  }
  if (live) {
    // The blocking thread keeps the core alive: it may outlive the runtime.
    std::thread worker = start_or_die(core_->start_thread, [core = core_, number, work = std::move(work)] {
      std::function<void()> continuation;
      run_guarded([&] { continuation = work(); });
      std::lock_guard guard(core->lock);
      auto waiter = core->waiting.find(number);
      if (waiter == core->waiting.end()) return;  // cancelled by shutdown: drop the result
      // Until the continuation has run, a shutdown must still be able to answer it.
      core->queue.push_back({number, std::move(continuation), std::move(waiter->second)});
      core->waiting.erase(waiter);
      core->wake.notify_one();
    });
    worker.detach();
    return number;
  }
  // Still ours: it is moved into the waiting map only while the runtime is live.
  cancelled(cancelled_text(number));  // NOLINT(bugprone-use-after-move)
  return number;
}

void TaskRuntime::shutdown() {
  std::deque<QueuedTask> unstarted;
  std::map<std::uint64_t, std::function<void(std::string)>> unanswered;
  std::vector<std::thread> pool;
  {
    std::lock_guard guard(core_->lock);
    if (core_->stopping) return;
    core_->stopping = true;
    unstarted.swap(core_->queue);
    unanswered.swap(core_->waiting);
    pool.swap(core_->pool);
    core_->wake.notify_all();
  }
  for (auto& thread : pool) thread.join();
  for (auto& task : unstarted) {
    if (task.cancelled) task.cancelled(cancelled_text(task.number));
  }
  for (auto& [number, cancelled] : unanswered) cancelled(cancelled_text(number));
}

}  // namespace qb::shell
