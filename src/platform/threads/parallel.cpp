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

// Helper threads started on the first long computation and kept, idle, for the next: starting a
// dozen threads for every stretch of a story's reading would cost more than some stretches take.
// One computation runs at a time; a part that splits its own work runs it on its own thread.
class Helpers {
public:
  static Helpers& Shared() {
    static Helpers helpers;
    return helpers;
  }

  void Run(std::size_t parts, const std::function<void(std::size_t)>& part) {
    std::unique_lock running(runMutex, std::try_to_lock);
    if (!running.owns_lock() || parts == 1) {
      for (std::size_t i = 0; i < parts; ++i) {
        part(i);
      }
      return;
    }
    {
      const std::lock_guard lock(mutex);
      const std::size_t wanted = std::min<std::size_t>(parts, ParallelLanes()) - 1;
      while (threads.size() < wanted) {
        threads.emplace_back([this] { Serve(); });
      }
      job = &part;
      jobParts = parts;
      next = 0;
      failure = nullptr;
      busy = std::min(wanted, threads.size());
      joining = busy;
      ++generation;
    }
    wake.notify_all();
    Work();
    std::unique_lock lock(mutex);
    // Every part has been started: helpers that have not woken yet are not waited for.
    busy -= joining;
    joining = 0;
    finished.wait(lock, [this] { return busy == 0; });
    job = nullptr;
    if (failure) {
      std::rethrow_exception(failure);
    }
  }

  ~Helpers() {
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) {
      thread.join();
    }
  }

private:
  Helpers() = default;

  void Serve() {
    std::uint64_t seen = 0;
    while (true) {
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || (generation != seen && joining > 0); });
        if (stopping) {
          return;
        }
        seen = generation;
        --joining;
      }
      Work();
      const std::lock_guard lock(mutex);
      if (--busy == 0) {
        finished.notify_all();
      }
    }
  }

  // Parts until none is left; the first that throws stops the others from starting more.
  void Work() {
    for (std::size_t i = next.fetch_add(1); i < jobParts; i = next.fetch_add(1)) {
      try {
        (*job)(i);
      } catch (...) {
        const std::lock_guard lock(mutex);
        if (!failure) {
          failure = std::current_exception();
        }
        next = jobParts;
      }
    }
  }

  std::mutex runMutex; // held by the computation running
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;
  std::vector<std::thread> threads;
  const std::function<void(std::size_t)>* job = nullptr;
  std::size_t jobParts = 0;
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::size_t busy = 0;    // helpers still working on this computation
  std::size_t joining = 0; // helpers yet to take this computation up
  std::uint64_t generation = 0;
  bool stopping = false;
};

// The thread that lets go of what is handed to it, started on the first hand-over; at the end of
// the process it lets go of what is left, then stops.
class Releaser {
public:
  static Releaser& Shared() {
    static Releaser releaser;
    return releaser;
  }

  void Hand(std::shared_ptr<const void> held) {
    {
      const std::lock_guard lock(mutex);
      queue.push_back(std::move(held));
      if (!thread.joinable()) {
        thread = std::thread([this] { Serve(); });
      }
    }
    wake.notify_one();
  }

  ~Releaser() {
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    if (thread.joinable()) {
      thread.join();
    }
  }

  Releaser(const Releaser&) = delete;
  Releaser& operator=(const Releaser&) = delete;

private:
  Releaser() = default;

  void Serve() {
    std::unique_lock lock(mutex);
    while (true) {
      wake.wait(lock, [this] { return stopping || !queue.empty(); });
      if (queue.empty()) {
        return; // stopping, and nothing is left
      }
      std::shared_ptr<const void> held = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      held.reset();
      lock.lock();
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::shared_ptr<const void>> queue;
  std::thread thread;
  bool stopping = false;
};

} // namespace

void ReleaseLater(std::shared_ptr<const void> held) {
  if (held) {
    Releaser::Shared().Hand(std::move(held));
  }
}

void ForEachPart(std::size_t parts, const std::function<void(std::size_t)>& part) {
  if (parts == 0) {
    return;
  }
  Helpers::Shared().Run(parts, part);
}

} // namespace Orvanel::Platform
