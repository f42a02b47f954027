// The browser's task system: one thread. Jobs for a worker and jobs for the main thread all run on
// the page's thread, between frames, when the engine drains the main-thread queue: worker jobs
// first (in the order queued), then the main-thread jobs they and others posted.
#include "platform/tasks.hpp"

namespace Orvanel::Platform {
namespace {

TaskSystem* current = nullptr;

TaskSystem& Fallback() {
  static TaskSystem fallback(0);
  return fallback;
}

} // namespace

TaskSystem::TaskSystem(unsigned /*workers*/) : mainThread(std::this_thread::get_id()) {}

TaskSystem::~TaskSystem() {
  stopping = true;
  if (current == this) {
    current = nullptr;
  }
}

TaskSystem& TaskSystem::Current() {
  return current != nullptr ? *current : Fallback();
}

void TaskSystem::SetCurrent(TaskSystem* system) {
  current = system;
}

void TaskSystem::RunOnWorker(std::function<void()> job) {
  workQueue.push_back(std::move(job));
}

void TaskSystem::PostToMain(std::function<void()> job) {
  mainQueue.push_back(std::move(job));
}

std::size_t TaskSystem::DrainMain() {
  std::size_t count = 0;
  for (;;) {
    std::function<void()> job;
    if (!workQueue.empty()) {
      job = std::move(workQueue.front());
      workQueue.pop_front();
    } else if (!mainQueue.empty()) {
      job = std::move(mainQueue.front());
      mainQueue.pop_front();
      ++count;
    } else {
      return count;
    }
    job();
  }
}

void TaskSystem::WaitIdle() {
  while (!workQueue.empty()) {
    std::function<void()> job = std::move(workQueue.front());
    workQueue.pop_front();
    job();
  }
}

bool TaskSystem::Idle() {
  return workQueue.empty();
}

bool TaskSystem::IsMainThread() const {
  return true;
}

void TaskSystem::WorkerLoop() {}

} // namespace Orvanel::Platform
