/*
 * Runs jobs on worker threads and passes work back to the main thread. Workers share one queue,
 * while jobs posted to the main thread wait until DrainMain is called. One mutex guards both
 * queues, the busy count and the stop flag; it is released while a job runs, so a job may queue
 * others.
 */
#include "platform/tasks.hpp"

#include <atomic>

namespace Orvanel::Platform {
namespace {

std::atomic<TaskSystem*> current{nullptr};

TaskSystem& Fallback() {
  static TaskSystem fallback(1);
  return fallback;
}

} // namespace

// The thread that constructs the system counts as its main thread.
TaskSystem::TaskSystem(unsigned workers) : mainThread(std::this_thread::get_id()) {
  for (unsigned i = 0; i < workers; ++i) {
    threads.emplace_back([this] { WorkerLoop(); });
  }
}

TaskSystem::~TaskSystem() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  // Workers leave only once the queue is empty, so these joins wait for the jobs still queued.
  for (auto& t : threads) {
    t.join();
  }
  TaskSystem* self = this;
  // Clears the current system only if it is still this one; another set meanwhile stays.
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
  {
    std::lock_guard lock(mutex);
    workQueue.push_back(std::move(job));
  }
  wake.notify_one();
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
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return stopping || !workQueue.empty(); });
      if (workQueue.empty()) {
        return; // stopping and nothing left
      }
      job = std::move(workQueue.front());
      workQueue.pop_front();
      // Counted under the same lock that took the job, so WaitIdle cannot see an empty queue while
      // this job is still uncounted.
      ++busy;
    }
    job();
    {
      std::lock_guard lock(mutex);
      --busy;
    }
    idle.notify_all();
  }
}

} // namespace Orvanel::Platform
