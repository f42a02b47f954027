// Work split over the processors: each part runs once, whatever the number of parts and whoever
// else splits work at the same time, and a part that throws is reported to the caller. What is
// handed over to be let go of later is let go of, once, off the caller's thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/parallel.hpp"
#include "platform/tasks.hpp"

namespace {

using Orvanel::Platform::ForEachPart;

std::vector<int> RunCounts(std::size_t parts) {
  std::vector<std::atomic<int>> runs(parts);
  ForEachPart(parts, [&](std::size_t i) { ++runs[i]; });
  std::vector<int> counts;
  for (const auto& run : runs) {
    counts.push_back(run.load());
  }
  return counts;
}

TEST(ParallelTest, EveryPartRunsOnceAgainAndAgain) {
  for (const std::size_t parts : {0U, 1U, 2U, 7U, 64U, 1000U}) {
    for (int round = 0; round < 20; ++round) {
      EXPECT_EQ(RunCounts(parts), std::vector<int>(parts, 1)) << parts << " parts";
    }
  }
}

TEST(ParallelTest, APartThatSplitsItsOwnWorkAndSplitsFromOtherThreadsAllFinish) {
  std::atomic<int> inner{0};
  std::vector<std::thread> others;
  for (int t = 0; t < 3; ++t) {
    others.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        ForEachPart(8, [&](std::size_t) { ForEachPart(4, [&](std::size_t) { ++inner; }); });
      }
    });
  }
  for (std::thread& other : others) {
    other.join();
  }
  EXPECT_EQ(inner.load(), 3 * 20 * 8 * 4);
}

TEST(ParallelTest, APartThatThrowsReachesTheCallerAndTheNextSplitStillWorks) {
  EXPECT_THROW(ForEachPart(100,
                           [](std::size_t i) {
                             if (i == 37) {
                               throw std::runtime_error("part 37");
                             }
                           }),
               std::runtime_error);
  EXPECT_EQ(RunCounts(50), std::vector<int>(50, 1));
}

// Parts may wait for one another, as the readers of a story wait for its delimiting: every part
// runs at the same time as the others when there are no more parts than processors.
TEST(ParallelTest, PartsUpToTheLanesRunAtTheSameTime) {
  const std::size_t lanes = Orvanel::Platform::ParallelLanes();
  std::atomic<std::size_t> arrived{0};
  ForEachPart(lanes, [&](std::size_t) {
    ++arrived;
    while (arrived.load() < lanes) {
      std::this_thread::yield();
    }
  });
  EXPECT_EQ(arrived.load(), lanes);
}

// Readings handed over from several threads at once, some still held elsewhere: each is let go
// of exactly once, when its last holder lets go, and never on the thread that handed it over.
TEST(ParallelTest, WhatIsHandedOverIsLetGoOfOnceOffTheCallersThread) {
  constexpr int Handed = 200;
  std::mutex mutex;
  std::condition_variable done;
  int released = 0;
  bool onCaller = false;
  const auto reading = [&](std::thread::id caller) {
    return std::shared_ptr<const int>(new int(0), [&, caller](const int* value) {
      delete value;
      const std::lock_guard lock(mutex);
      onCaller = onCaller || std::this_thread::get_id() == caller;
      ++released;
      done.notify_all();
    });
  };
  std::shared_ptr<const int> keptHere;
  std::vector<std::thread> handing;
  for (int t = 0; t < 4; ++t) {
    handing.emplace_back([&, t] {
      for (int i = 0; i < Handed / 4; ++i) {
        std::shared_ptr<const int> held = reading(std::this_thread::get_id());
        if (t == 0 && i == 0) {
          keptHere = held; // joined before it is let go of here
        }
        Orvanel::Platform::ReleaseLater(std::move(held));
      }
    });
  }
  for (std::thread& thread : handing) {
    thread.join();
  }
  keptHere.reset();
  std::unique_lock lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return released == Handed; }))
      << released << " of " << Handed << " let go of";
  EXPECT_FALSE(onCaller);
}

// A task system's jobs run on the program's one pool beside the parts of computations: never more
// of them at once than its workers, a computation split inside one of them finishes, and the jobs
// still queued when it is destroyed run first.
TEST(ParallelTest, ATaskSystemRunsItsJobsOnThePoolAtMostItsWorkersAtOnce) {
  constexpr int Jobs = 40;
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::atomic<int> done{0};
  std::atomic<int> partsRun{0};
  {
    Orvanel::Platform::TaskSystem tasks(2);
    for (int i = 0; i < Jobs; ++i) {
      tasks.RunOnWorker([&] {
        const int now = ++running;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ForEachPart(8, [&](std::size_t) { ++partsRun; });
        --running;
        ++done;
      });
    }
  }
  EXPECT_EQ(done.load(), Jobs);
  EXPECT_EQ(partsRun.load(), Jobs * 8);
  EXPECT_GE(most.load(), 1);
  EXPECT_LE(most.load(), 2);
}

} // namespace
