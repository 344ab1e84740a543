#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "command_guard.h"
#include "shell/command_call.h"

namespace shell {

namespace {

// The shell's worker threads for asynchronous commands. A task may wait for
// minutes (an HTTPS request to a slow server), so a task never waits for
// another: when no thread is idle, the pool starts one more, and threads stay
// for later tasks. The pool is never torn down: the process ends from inside
// the event loop while tasks may still be waiting on the network.
class WorkerPool {
 public:
  static WorkerPool& instance() {
    static WorkerPool* pool = new WorkerPool();
    return *pool;
  }

  void post(std::function<void()> task) {
    bool grow = false;
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      grow = idle_ < tasks_.size();
    }
    if (grow) {
      std::thread([this] { work(); }).detach();
    } else {
      ready_.notify_one();
    }
  }

 private:
  [[noreturn]] void work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        ready_.wait(lock, [this] { return !tasks_.empty(); });
        --idle_;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::size_t idle_ = 0;  // threads waiting for a task
};

void run_task(CommandCall& call, const AsyncCommand& command) {
  run_guarded(call, [&] {
    auto result = command(call);
    if (result) {
      shell_respond(call, *result);
    } else {
      shell_reject(call, result.error());
    }
  });
}

}  // namespace

void shell_spawn_command(CommandCall&& call, AsyncCommand command) {
  // std::function needs a copyable callable; the call moves in through a
  // shared pointer and is answered (or rejected on destruction) in the task.
  auto moved = std::make_shared<CommandCall>(std::move(call));
  WorkerPool::instance().post([moved, command = std::move(command)] { run_task(*moved, command); });
}

}  // namespace shell
