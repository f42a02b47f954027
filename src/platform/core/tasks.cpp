#include "platform/tasks.hpp"

#include <atomic>

#include "platform/parallel.hpp"

namespace Orvanel::Platform {
namespace {

std::atomic<TaskSystem*> current{nullptr};

TaskSystem& Fallback() {
  static TaskSystem fallback(1);
  return fallback;
}

} // namespace

// The jobs run on the program's pool: a task system only keeps its queue and how many of its jobs
// may run at once.
TaskSystem::TaskSystem(unsigned workers)
    : mainThread(std::this_thread::get_id()), workers(workers) {}

// The jobs queued run first, as a worker thread of its own would have run them before stopping.
TaskSystem::~TaskSystem() {
  {
    std::unique_lock lock(mutex);
    stopping = true;
    idle.wait(lock, [this] { return loops == 0; });
  }
  TaskSystem* self = this;
  current.compare_exchange_strong(self, nullptr);
}

TaskSystem& TaskSystem::Current() {
  TaskSystem* system = current.load();
  return system != nullptr ? *system : Fallback();
}

void TaskSystem::SetCurrent(TaskSystem* system) {
  current.store(system);
}

void TaskSystem::RunOnWorker(std::function<void()> job) {
  bool start = false;
  {
    std::lock_guard lock(mutex);
    workQueue.push_back(std::move(job));
    start = loops < workers;
    loops += start ? 1 : 0;
  }
  if (start) {
    RunOnPool([this] { WorkerLoop(); });
  }
}

void TaskSystem::PostToMain(std::function<void()> job) {
  std::lock_guard lock(mutex);
  mainQueue.push_back(std::move(job));
}

std::size_t TaskSystem::DrainMain() {
  std::size_t count = 0;
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex);
      if (mainQueue.empty()) {
        return count;
      }
      job = std::move(mainQueue.front());
      mainQueue.pop_front();
    }
    job();
    ++count;
  }
}

void TaskSystem::WaitIdle() {
  std::unique_lock lock(mutex);
  idle.wait(lock, [this] { return workQueue.empty() && busy == 0; });
}

bool TaskSystem::Idle() {
  std::lock_guard lock(mutex);
  return workQueue.empty() && busy == 0;
}

bool TaskSystem::IsMainThread() const {
  return std::this_thread::get_id() == mainThread;
}

void TaskSystem::WorkerLoop() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex);
      if (workQueue.empty()) {
        --loops;
        idle.notify_all();
        return;
      }
      job = std::move(workQueue.front());
      workQueue.pop_front();
      ++busy;
    }
    job();
    job = nullptr;
    {
      std::lock_guard lock(mutex);
      --busy;
    }
    idle.notify_all();
  }
}

} // namespace Orvanel::Platform
