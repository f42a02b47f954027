#include "platform/parallel.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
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

void ForEachPart(std::size_t parts, const std::function<void(std::size_t)>& part) {
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure; // the first part that threw; the rest are not started
  const auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < parts; i = next.fetch_add(1)) {
      try {
        part(i);
      } catch (...) {
        const std::lock_guard lock(failureMutex);
        if (!failure) {
          failure = std::current_exception();
        }
        next = parts;
      }
    }
  };
  const std::size_t helpers = std::min<std::size_t>(parts, ParallelLanes()) - (parts > 0 ? 1 : 0);
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    threads.emplace_back(work);
  }
  work();
  for (std::thread& thread : threads) {
    thread.join();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

} // namespace Orvanel::Platform
