// The author tool's map: drawn where Twine placed the passages against the layout by rank, on the
// same stories in the same run. The placed map only routes straight edges between fixed nodes;
// the layout by rank orders every rank again and again, which is why maps laid out that way are
// refused past MaxDrawnPassages. Goals: at 300 passages the placed map takes at most a quarter
// of the time by rank; a placed map of MaxDrawnPassages is drawn within 10 s. (Placed maps grow
// faster than their passages too: 20,000 took over a minute and 1.7 GB, so the bound holds for
// them as well.)
//
//   build/bin/bench_story_map            (all sizes)
//   build/bin/bench_story_map --short    (300 passages only, for CI)
//   taskset -c 0 build/bin/bench_story_map; taskset -c 0,1 build/bin/bench_story_map
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/story_graph.hpp"
#include "analysis/story_map.hpp"
#include "platform/parallel.hpp"
#include "story/story_parser.hpp"

namespace {

using namespace Orvanel;

// Each passage leads to the next and to one a row further on, as a branching story does; cards
// stand in rows of 70, 150 pixels apart, as on Twine's map.
struct BenchMap {
  std::shared_ptr<const Story::JSON::LevelTable> table;
  Tools::StoryGraph graph;
  std::vector<std::optional<Tools::MapPoint>> positions;
};

BenchMap Make(int count) {
  nlohmann::json passages = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    nlohmann::json links = nlohmann::json::array();
    for (int to : {i + 1, i + 7}) {
      if (to < count) {
        links.push_back({{"name", "go " + std::to_string(to)}, {"link", "P" + std::to_string(to)}});
      }
    }
    passages.push_back({{"name", i == 0 ? std::string("Start") : "P" + std::to_string(i)},
                        {"text", "x"},
                        {"links", links}});
  }
  BenchMap map;
  map.table = Story::ParseStory(nlohmann::json{{"passages", passages}}.dump(), "bench").table;
  map.graph = Tools::BuildGraph(*map.table);
  for (int i = 0; i < count; ++i) {
    map.positions.push_back(Tools::MapPoint{(i % 70) * 150.0, (i / 70) * 150.0});
  }
  return map;
}

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Timing {
  double wall = 0;
  double threadCpu = 0;  // the calling thread: the layout library runs on it alone
  double processCpu = 0; // every thread of the process
  long peakKb = 0;       // the process's peak so far
  bool ok = false;
};

Timing Draw(const BenchMap& map, bool placed) {
  const Tools::MapInput input{
      .graph = &map.graph, .title = "bench", .positions = placed ? &map.positions : nullptr};
  const auto start = std::chrono::steady_clock::now();
  const double thread = Seconds(CLOCK_THREAD_CPUTIME_ID);
  const double process = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  const Tools::Rendered drawn =
      Tools::RenderMap(Tools::StoryDot(input), "svg", Tools::DrawnAtPositions(input));
  Timing timing;
  timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timing.threadCpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - thread;
  timing.processCpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - process;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  timing.peakKb = usage.ru_maxrss;
  timing.ok = drawn.data.has_value() && Tools::DrawnAtPositions(input) == placed;
  return timing;
}

void Print(const char* label, int passages, const Timing& timing) {
  std::printf("%-8s %6d passages: wall %7.3f s, CPU main thread %7.3f s, all threads %7.3f s, "
              "peak memory %ld MiB%s\n",
              label, passages, timing.wall, timing.threadCpu, timing.processCpu,
              timing.peakKb / 1024, timing.ok ? "" : " (FAILED to draw)");
}

} // namespace

int main(int argc, char** argv) {
  const bool brief = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  std::printf("processors: %u (the layout runs on one thread)\n", Platform::ParallelLanes());
  bool missed = false;

  const BenchMap small = Make(300);
  const Timing placed = Draw(small, true);
  const Timing ranked = Draw(small, false);
  Print("placed", 300, placed);
  Print("by rank", 300, ranked);
  const double ratio = placed.wall / ranked.wall;
  const bool ratioMissed = !placed.ok || !ranked.ok || ratio > 0.25;
  std::printf("placed / by rank, 300 passages: %.4f (goal at most 0.25)%s\n", ratio,
              ratioMissed ? " MISSED" : "");
  missed = missed || ratioMissed;

  if (!brief) {
    const int count = static_cast<int>(Tools::MaxDrawnPassages);
    const Timing big = Draw(Make(count), true);
    Print("placed", count, big);
    const bool bigMissed = !big.ok || big.wall > 10;
    std::printf("placed, %d passages: %.2f s (goal at most 10 s)%s\n", count, big.wall,
                bigMissed ? " MISSED" : "");
    missed = missed || bigMissed;
  }
  return missed ? 1 : 0;
}
