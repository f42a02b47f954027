// Loading the story: the whole SetUpText (read the JSON, parse every passage, build and install
// the table) against the raw JSON parse of the same document, and the passage lookup at two table
// sizes. Prints the ratios at the end.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target bench_story_load && build-release/bin/bench_story_load
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "platform/engine.hpp"
#include "platform/json.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"
#include "story/level_engine.hpp"
#include "story/level_type.hpp"
#include "story/loader.hpp"
#include "story_writer.hpp"

namespace {

using namespace Orvanel;
using Story::JSON::LevelEngine;
using Story::JSON::LevelTable;
using Story::JSON::LevelType;
using Story::JSON::Loader;
using Story::JSON::SavedData;

constexpr int StoryPassages = 20000;

const std::string& StoryText() {
  static const std::string text = [] {
    std::string document = BenchStory::Writer::Json(BenchStory::Writer(42).Passages(StoryPassages));
    document.reserve(document.size() + Platform::Json::Padding);
    return document;
  }();
  return text;
}

void BM_RawJsonParse(benchmark::State& state) {
  const std::string& text = StoryText();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(text).get(root) != simdjson::SUCCESS) {
      state.SkipWithError("the document does not parse");
      break;
    }
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RawJsonParse)->Unit(benchmark::kMillisecond);

// The game parses once at start, when there is no table yet: the previous iteration's table is
// dropped outside the timed part. BM_SetUpTextReplacingTable includes freeing it.
void SetUpTextRuns(benchmark::State& state, bool replacing) {
  Platform::Engine engine;
  SavedData& saved = engine.Create<SavedData>();
  Loader& loader = engine.Create<Loader>();
  LevelEngine& levelEngine = engine.Create<LevelEngine>();
  loader.SetText(StoryText(), "bench.json");
  std::size_t passages = 0;
  for (auto _ : state) {
    if (!replacing) {
      state.PauseTiming();
      saved.levels.reset();
      state.ResumeTiming();
    }
    if (!levelEngine.SetUpText()) {
      state.SkipWithError(levelEngine.lastError.c_str());
      break;
    }
    passages = saved.levels->size();
    benchmark::DoNotOptimize(saved.levels.get());
  }
  state.counters["passages"] = static_cast<double>(passages);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * StoryText().size()));
}

void BM_SetUpText(benchmark::State& state) {
  SetUpTextRuns(state, false);
}
BENCHMARK(BM_SetUpText)->Unit(benchmark::kMillisecond);

void BM_SetUpTextReplacingTable(benchmark::State& state) {
  SetUpTextRuns(state, true);
}
BENCHMARK(BM_SetUpTextReplacingTable)->Unit(benchmark::kMillisecond);

std::vector<std::u16string> InstallNamedTable(SavedData& saved, int passages) {
  std::vector<LevelType> records(static_cast<std::size_t>(passages));
  std::vector<std::u16string> names;
  for (int i = 0; i < passages; ++i) {
    records[static_cast<std::size_t>(i)].name = Platform::ToUtf16("Passage " + std::to_string(i));
    names.push_back(*records[static_cast<std::size_t>(i)].name);
  }
  saved.levels = std::make_shared<const LevelTable>(std::move(records));
  std::shuffle(names.begin(), names.end(), std::mt19937(7));
  return names;
}

// One lookup of a name taken from a shuffled list of existing names: every lookup goes to a
// different place of the table, the worst case for the memory caches.
void BM_NextLevel(benchmark::State& state) {
  Platform::Engine engine;
  SavedData& saved = engine.Create<SavedData>();
  std::vector<std::u16string> names = InstallNamedTable(saved, static_cast<int>(state.range(0)));
  names.resize(std::min<std::size_t>(names.size(), 4096));
  std::size_t next = 0;
  for (auto _ : state) {
    const LevelType* level = LevelType::NextLevel(names[next]);
    benchmark::DoNotOptimize(level);
    next = (next + 1) % names.size();
  }
}
BENCHMARK(BM_NextLevel)->Arg(100)->Arg(100000);

// The lookups of one transition as the story controller makes them: the current passage's name
// again and again for each field it reads, then the target of the chosen link. Per lookup.
void BM_NextLevelTransition(benchmark::State& state) {
  constexpr int LookupsOfTheCurrentPassage = 12;
  Platform::Engine engine;
  SavedData& saved = engine.Create<SavedData>();
  std::vector<std::u16string> names = InstallNamedTable(saved, static_cast<int>(state.range(0)));
  names.resize(std::min<std::size_t>(names.size(), 4096));
  std::size_t current = 0;
  for (auto _ : state) {
    for (int i = 0; i < LookupsOfTheCurrentPassage; ++i) {
      benchmark::DoNotOptimize(LevelType::NextLevel(names[current]));
    }
    current = (current + 1) % names.size();
    benchmark::DoNotOptimize(LevelType::NextLevel(names[current]));
  }
  state.SetItemsProcessed(state.iterations() * (LookupsOfTheCurrentPassage + 1));
}
BENCHMARK(BM_NextLevelTransition)->Arg(100)->Arg(100000);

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

  void PrintRatio(const char* label, const std::string& over, const std::string& under,
                  const char* goal) const {
    const auto a = seconds.find(over);
    const auto b = seconds.find(under);
    if (a == seconds.end() || b == seconds.end() || b->second <= 0) {
      return;
    }
    std::printf("%s: %.2f (%s)\n", label, a->second / b->second, goal);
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
  std::printf("story document: %d passages, %zu bytes\n", StoryPassages, StoryText().size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("SetUpText / raw JSON parse", "BM_SetUpText", "BM_RawJsonParse",
                      "goal <= 3, 2 is better");
  reporter.PrintRatio("SetUpText replacing a table / raw JSON parse", "BM_SetUpTextReplacingTable",
                      "BM_RawJsonParse", "includes freeing the previous table");
  reporter.PrintRatio("NextLevel at 100,000 / at 100 passages, scattered lookups",
                      "BM_NextLevel/100000", "BM_NextLevel/100",
                      "no scan; what is left is cache misses in a large table");
  reporter.PrintRatio("NextLevel at 100,000 / at 100 passages, one transition",
                      "BM_NextLevelTransition/100000", "BM_NextLevelTransition/100",
                      "a transition should cost the same: about 1");
  benchmark::Shutdown();
  return 0;
}
