#include "platform/parallel.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Orvanel::Platform {

// The processors this process may run on (a container or `taskset` may give it fewer than the
// machine has).
unsigned ParallelLanes() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    return std::max(1, CPU_COUNT(&allowed));
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

namespace {

// The program's one set of threads: every job posted here (the parts of a long computation, the
// task system's worker jobs, a reading to free) runs on one of them, in the order posted. A thread
// is started when a job comes and none is idle, and kept, idle, for the next jobs: starting a
// dozen threads for every stretch of a story's reading would cost more than some stretches take.
// At the end of the process the jobs still queued run, then the threads stop.
class Pool {
public:
  static Pool& Shared() {
    static Pool pool;
    return pool;
  }

  void Post(std::function<void()> job) {
    {
      const std::lock_guard lock(mutex);
      queue.push_back(std::move(job));
      if (idle < queue.size()) {
        threads.emplace_back([this] { Serve(); });
      }
    }
    wake.notify_one();
  }

  ~Pool() {
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) {
      thread.join();
    }
  }

  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

private:
  Pool() = default;

  void Serve() {
    std::unique_lock lock(mutex);
    while (true) {
      ++idle;
      wake.wait(lock, [this] { return stopping || !queue.empty(); });
      --idle;
      if (queue.empty()) {
        return; // stopping, and nothing is left
      }
      std::function<void()> job = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      job();
      job = nullptr; // what it holds is freed outside the lock too
      lock.lock();
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  std::vector<std::thread> threads;
  std::size_t idle = 0; // threads waiting for a job
  bool stopping = false;
};

// One long computation: its parts are taken one after another by the caller and by the helper
// jobs it posted to the pool. A helper that starts once every part is taken does nothing, so the
// caller waits only for the helpers that took parts.
struct Computation {
  const std::function<void(std::size_t)>* part = nullptr;
  std::size_t parts = 0;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::exception_ptr failure;
  std::size_t working = 0; // helpers inside Work
  bool closed = false;     // the caller is done: helpers that start now do nothing

  // Parts until none is left; the first that throws stops the others from starting more.
  void Work() {
    for (std::size_t i = next.fetch_add(1); i < parts; i = next.fetch_add(1)) {
      try {
        (*part)(i);
      } catch (...) {
        const std::lock_guard lock(mutex);
        if (!failure) {
          failure = std::current_exception();
        }
        next = parts;
      }
    }
  }

  void Help() {
    {
      const std::lock_guard lock(mutex);
      if (closed) {
        return;
      }
      ++working;
    }
    Work();
    const std::lock_guard lock(mutex);
    if (--working == 0) {
      finished.notify_all();
    }
  }
};

std::mutex running; // held by the computation running

void Compute(std::size_t parts, const std::function<void(std::size_t)>& part) {
  std::unique_lock one(running, std::try_to_lock);
  if (!one.owns_lock() || parts == 1) {
    for (std::size_t i = 0; i < parts; ++i) {
      part(i);
    }
    return;
  }
  auto computation = std::make_shared<Computation>();
  computation->part = &part;
  computation->parts = parts;
  const std::size_t helpers = std::min<std::size_t>(parts, ParallelLanes()) - 1;
  for (std::size_t h = 0; h < helpers; ++h) {
    Pool::Shared().Post([computation] { computation->Help(); });
  }
  computation->Work();
  std::unique_lock lock(computation->mutex);
  computation->closed = true;
  computation->finished.wait(lock, [&] { return computation->working == 0; });
  if (computation->failure) {
    std::rethrow_exception(computation->failure);
  }
}

} // namespace

void RunOnPool(std::function<void()> job) {
  Pool::Shared().Post(std::move(job));
}

void ReleaseLater(std::shared_ptr<const void> held) {
  if (held) {
    RunOnPool([held = std::move(held)]() mutable { held.reset(); });
  }
}

void ForEachPart(std::size_t parts, const std::function<void(std::size_t)>& part) {
  if (parts == 0) {
    return;
  }
  Compute(parts, part);
}

} // namespace Orvanel::Platform
