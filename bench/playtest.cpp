// Playthroughs per second of the author tool's playtest, on the demo story and on the
// 20,000-passage bench story (the one bench_story_load parses), against a reference in the same
// run: a bare random walk over the same choices that checks no rule and counts nothing. The ratio
// is what the game's rules and the bookkeeping cost. The demo must do 10,000 playthroughs in well
// under 10 s on one core.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target bench_playtest && build-release/bin/bench_playtest
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "analysis/playtest.hpp"
#include "analysis/story_graph.hpp"
#include "platform/parallel.hpp"
#include "story/story_document.hpp"
#include "story/story_parser.hpp"
#include "story_writer.hpp"

namespace {

using namespace Orvanel;

constexpr int BenchPassages = 20000;
constexpr std::uint64_t RunsPerIteration = 1000;
constexpr std::uint32_t StepLimit = 1000; // the bench story has no ending: every run walks this far

struct Loaded {
  std::shared_ptr<const Story::JSON::LevelTable> table;
  Tools::StoryGraph graph;
};

Loaded Load(const std::string& text) {
  Loaded loaded;
  loaded.table = Story::ParseStory(text, "bench").table;
  if (loaded.table) {
    loaded.graph = Tools::BuildGraph(*loaded.table);
  }
  return loaded;
}

const Loaded& Demo() {
  static const Loaded demo = [] {
    Story::FileText file =
        Story::ReadTextFile(std::filesystem::path(ORVANEL_SOURCE_DIR) / "assets" / "story.json");
    return Load(file.text.value_or(""));
  }();
  return demo;
}

const Loaded& BigStory() {
  static const Loaded story = [] {
    BenchStory::Writer writer(42);
    return Load(BenchStory::Writer::Json(writer.Passages(BenchPassages)));
  }();
  return story;
}

void Playthroughs(benchmark::State& state, const Loaded& story) {
  if (!story.table) {
    state.SkipWithError("the story does not load");
    return;
  }
  std::uint64_t seed = 1;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    // No search for shortest routes: only the playthroughs are timed.
    const Tools::PlaytestReport report = Tools::Playtest(
        story.graph,
        {.runs = RunsPerIteration, .seed = seed++, .stepLimit = StepLimit, .stateBudget = 0});
    steps += report.steps;
    benchmark::DoNotOptimize(report.passageRuns.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * RunsPerIteration));
  state.counters["choices/run"] =
      static_cast<double>(steps) / static_cast<double>(state.iterations() * RunsPerIteration);
}

// The same number of choices as the playtest makes on average, taken at random with no rule.
void BareWalk(benchmark::State& state, const Loaded& story, double choicesPerRun) {
  if (!story.table) {
    state.SkipWithError("the story does not load");
    return;
  }
  std::mt19937_64 random(1);
  const auto stepsPerRun = static_cast<std::uint64_t>(choicesPerRun);
  for (auto _ : state) {
    std::uint64_t visits = 0;
    for (std::uint64_t run = 0; run < RunsPerIteration; ++run) {
      std::uint32_t at = story.graph.start;
      for (std::uint64_t step = 0; step < stepsPerRun; ++step) {
        const auto& choices = story.graph.passages[at].choices;
        if (choices.empty()) {
          break;
        }
        const std::uint32_t to = choices[random() % choices.size()].target;
        if (to == Tools::NoPassage) {
          break;
        }
        at = to;
        ++visits;
      }
    }
    benchmark::DoNotOptimize(visits);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * RunsPerIteration));
}

double DemoChoicesPerRun() {
  static const double choices = [] {
    const auto report = Tools::Playtest(Demo().graph, {.runs = 1000, .stateBudget = 0});
    return static_cast<double>(report.steps) / 1000.0;
  }();
  return choices;
}

double BenchChoicesPerRun() {
  static const double choices = [] {
    const auto report =
        Tools::Playtest(BigStory().graph, {.runs = 100, .stepLimit = StepLimit, .stateBudget = 0});
    return static_cast<double>(report.steps) / 100.0;
  }();
  return choices;
}

void BM_PlaytestDemo(benchmark::State& state) {
  Playthroughs(state, Demo());
}
BENCHMARK(BM_PlaytestDemo)->Unit(benchmark::kMillisecond);

void BM_BareWalkDemo(benchmark::State& state) {
  BareWalk(state, Demo(), DemoChoicesPerRun());
}
BENCHMARK(BM_BareWalkDemo)->Unit(benchmark::kMillisecond);

void BM_PlaytestBenchStory(benchmark::State& state) {
  Playthroughs(state, BigStory());
}
BENCHMARK(BM_PlaytestBenchStory)->Unit(benchmark::kMillisecond);

void BM_BareWalkBenchStory(benchmark::State& state) {
  BareWalk(state, BigStory(), BenchChoicesPerRun());
}
BENCHMARK(BM_BareWalkBenchStory)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRate(const char* label, const std::string& name) const {
    const auto found = seconds.find(name);
    if (found != seconds.end() && found->second > 0) {
      std::printf("%s: %.0f playthroughs per second; 10,000 take %.2f s\n", label,
                  static_cast<double>(RunsPerIteration) / found->second, 10.0 * found->second);
    }
  }

  void PrintRatio(const char* label, const std::string& over, const std::string& under) const {
    const auto a = seconds.find(over);
    const auto b = seconds.find(under);
    if (a != seconds.end() && b != seconds.end() && b->second > 0) {
      std::printf("%s: %.2f\n", label, a->second / b->second);
    }
  }

private:
  std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  std::printf("demo: %zu passages, %.1f choices per playthrough; bench story: %zu passages, %.1f\n",
              Demo().graph.passages.size(), DemoChoicesPerRun(), BigStory().graph.passages.size(),
              BenchChoicesPerRun());
  std::printf("processors: %u (the playthroughs run on one)\n", Platform::ParallelLanes());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRate("demo story", "BM_PlaytestDemo");
  reporter.PrintRate("bench story", "BM_PlaytestBenchStory");
  reporter.PrintRatio("playtest / bare random walk, demo", "BM_PlaytestDemo", "BM_BareWalkDemo");
  reporter.PrintRatio("playtest / bare random walk, bench story", "BM_PlaytestBenchStory",
                      "BM_BareWalkBenchStory");
  benchmark::Shutdown();
  return 0;
}
