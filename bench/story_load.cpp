// Loading the story: the whole SetUpText (read the JSON, parse every passage, build and install
// the table) against the raw JSON parse of the same document, and the passage lookup at two table
// sizes. Prints the ratios at the end, of wall time and of the CPU of every thread of the process
// (helpers included), with the goal for the processor count this run may use; "MISSED" when a
// goal is missed. Compare runs under `taskset -c 0`, `taskset -c 0,1` and unrestricted.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target bench_story_load && build-release/bin/bench_story_load
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "platform/engine.hpp"
#include "platform/file_bytes.hpp"
#include "platform/json.hpp"
#include "platform/parallel.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"
#include "story/compact_story.hpp"
#include "story/level_engine.hpp"
#include "story/level_type.hpp"
#include "story/loader.hpp"
#include "story/story_document.hpp"
#include "story/story_parser.hpp"
#include "story_writer.hpp"

namespace {

using namespace Orvanel;
using Story::JSON::LevelEngine;
using Story::JSON::LevelTable;
using Story::JSON::LevelType;
using Story::JSON::Loader;
using Story::JSON::SavedData;

constexpr int StoryPassages = 20000;
constexpr int LargeStoryPassages = 300000;

std::string Padded(std::string document) {
  document.reserve(document.size() + Platform::Json::Padding);
  return document;
}

// The generated story of `passages` passages, written once per size.
const std::string& StoryText(int passages = StoryPassages) {
  static std::map<int, std::string> texts;
  auto found = texts.find(passages);
  if (found == texts.end()) {
    found =
        texts
            .emplace(passages,
                     Padded(BenchStory::Writer::Json(BenchStory::Writer(42).Passages(passages))))
            .first;
  }
  return found->second;
}

// The same story in the compact form published games load.
const std::string& CompactText(int passages) {
  static std::map<int, std::string> texts;
  auto found = texts.find(passages);
  if (found == texts.end()) {
    const Story::LoadedDocument loaded = Story::LoadDocument(StoryText(passages), "bench.json");
    found = texts.emplace(passages, Padded(Story::WriteCompactStory(loaded))).first;
  }
  return found->second;
}

int Passages(const benchmark::State& state) {
  return static_cast<int>(state.range(0));
}

void BM_RawJsonParse(benchmark::State& state) {
  const std::string& text = StoryText(Passages(state));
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
BENCHMARK(BM_RawJsonParse)
    ->Arg(StoryPassages)
    ->Arg(LargeStoryPassages)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The least any reader of the story must do: walk the document once and decode every string the
// game reads (body, name, each link's caption and target), skipping the rest. A reference, not
// the game's reader.
void BM_OnDemandParse(benchmark::State& state) {
  namespace ondemand = simdjson::ondemand;
  const std::string& text = StoryText(Passages(state));
  ondemand::parser parser;
  for (auto _ : state) {
    std::size_t decoded = 0;
    const simdjson::padded_string_view input(text.data(), text.size(), text.capacity());
    ondemand::document document;
    ondemand::array passages;
    if (parser.iterate(input).get(document) != simdjson::SUCCESS ||
        document["passages"].get_array().get(passages) != simdjson::SUCCESS) {
      state.SkipWithError("the document does not parse");
      break;
    }
    for (auto passage : passages) {
      ondemand::object object;
      if (passage.get_object().get(object) != simdjson::SUCCESS) {
        continue;
      }
      for (auto field : object) {
        std::string_view key;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS) {
          break;
        }
        if (key == "text" || key == "name") {
          std::string_view value;
          if (field.value().get_string().get(value) == simdjson::SUCCESS) {
            decoded += value.size();
          }
        } else if (key == "links") {
          ondemand::array links;
          if (field.value().get_array().get(links) != simdjson::SUCCESS) {
            continue;
          }
          for (auto link : links) {
            std::string_view name;
            std::string_view target;
            if (link["name"].get_string().get(name) == simdjson::SUCCESS) {
              decoded += name.size();
            }
            if (link["link"].get_string().get(target) == simdjson::SUCCESS) {
              decoded += target.size();
            }
          }
        }
      }
    }
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OnDemandParse)
    ->Arg(StoryPassages)
    ->Arg(LargeStoryPassages)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The game parses once at start, when there is no table yet: the previous iteration's table is
// dropped outside the timed part. BM_SetUpTextReplacingTable includes freeing it.
void SetUpTextRuns(benchmark::State& state, bool replacing, bool compact = false) {
  Platform::Engine engine;
  SavedData& saved = engine.Create<SavedData>();
  Loader& loader = engine.Create<Loader>();
  LevelEngine& levelEngine = engine.Create<LevelEngine>();
  const std::string& text = compact ? CompactText(Passages(state)) : StoryText(Passages(state));
  loader.SetText(text, "bench.json");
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
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SetUpText(benchmark::State& state) {
  SetUpTextRuns(state, false);
}
BENCHMARK(BM_SetUpText)
    ->Arg(StoryPassages)
    ->Arg(LargeStoryPassages)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The compact form: the same table from a smaller file read in one pass.
void BM_SetUpTextCompact(benchmark::State& state) {
  SetUpTextRuns(state, false, true);
}
BENCHMARK(BM_SetUpTextCompact)
    ->Arg(StoryPassages)
    ->Arg(LargeStoryPassages)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_SetUpTextReplacingTable(benchmark::State& state) {
  SetUpTextRuns(state, true);
}
BENCHMARK(BM_SetUpTextReplacingTable)
    ->Arg(StoryPassages)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One passage whose body is `range(0)` MiB of macros and prose: its time must grow with the size,
// not with its square.
void BM_LongPassage(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  nlohmann::json passages = nlohmann::json::array();
  passages.push_back({{"name", "Start"}, {"text", BenchStory::Writer(3).LongBody(bytes)}});
  const std::string document = nlohmann::json{{"passages", passages}}.dump();
  for (auto _ : state) {
    const Story::StoryParse parse = Story::ParseStory(document, "long.json");
    if (!parse.table) {
      state.SkipWithError(parse.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(parse.table.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_LongPassage)
    ->Arg(1)
    ->Arg(10)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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

// The story file read into memory, as the game reads it, against the same file mapped with every
// page touched, as it was read before: a mapping cut short under the reader stops the process
// with SIGBUS, a read only comes up short. What the safety costs at start-up.
const std::filesystem::path& StoryFile() {
  static const std::filesystem::path file = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("orvanel-bench-load-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path, std::ios::binary) << StoryText(LargeStoryPassages).c_str();
    return path;
  }();
  return file;
}

void BM_ReadStoryFile(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    auto bytes = Platform::FileBytes::Read(StoryFile(), error);
    if (bytes == nullptr) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(bytes->Text().data());
  }
}
BENCHMARK(BM_ReadStoryFile)->Unit(benchmark::kMillisecond);

void BM_MapStoryFile(benchmark::State& state) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (auto _ : state) {
    const int fd = ::open(StoryFile().c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    ::fstat(fd, &status);
    const auto size = static_cast<std::size_t>(status.st_size);
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED) {
      state.SkipWithError("the story file cannot be mapped");
      break;
    }
    unsigned sum = 0;
    for (std::size_t at = 0; at < size; at += page) {
      sum += static_cast<const unsigned char*>(base)[at];
    }
    benchmark::DoNotOptimize(sum);
    ::munmap(base, size);
  }
}
BENCHMARK(BM_MapStoryFile)->Unit(benchmark::kMillisecond);

// The game's own way from the story file of 300,000 passages to the table: the file read a piece
// at a time into the table, never whole (the page cache holds the file, as on a second launch).
void BM_SetUpTextFromFile(benchmark::State& state) {
  Platform::Engine engine;
  SavedData& saved = engine.Create<SavedData>();
  Loader& loader = engine.Create<Loader>();
  LevelEngine& levelEngine = engine.Create<LevelEngine>();
  const std::filesystem::path& file = StoryFile(); // written before the timing
  for (auto _ : state) {
    state.PauseTiming();
    saved.levels.reset();
    state.ResumeTiming();
    if (!loader.LoadFile(file) || !levelEngine.SetUpText()) {
      state.SkipWithError(levelEngine.lastError.c_str());
      break;
    }
    benchmark::DoNotOptimize(saved.levels.get());
  }
}
BENCHMARK(BM_SetUpTextFromFile)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Keeps the wall time and the process CPU time (every thread) per iteration of every run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        const auto iterations = static_cast<double>(run.iterations);
        // The name without the timing suffixes: "BM_SetUpText/20000".
        const std::string name =
            run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
        seconds[name] = {run.real_accumulated_time / iterations,
                         run.cpu_accumulated_time / iterations};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints the wall ratio (and the CPU ratio beside it); `goal` > 0 is the most the wall ratio
  // may be.
  void PrintRatio(const char* label, const std::string& over, const std::string& under,
                  const char* note, double goal = 0) const {
    const auto a = seconds.find(over);
    const auto b = seconds.find(under);
    if (a == seconds.end() || b == seconds.end() || b->second.wall <= 0) {
      return;
    }
    const double wall = a->second.wall / b->second.wall;
    const double cpu = b->second.cpu > 0 ? a->second.cpu / b->second.cpu : 0;
    std::printf("%s: %.2f wall, %.2f CPU (%s", label, wall, cpu, note);
    if (goal > 0) {
      std::printf("; goal <= %.1f wall%s", goal, wall > goal ? ": MISSED" : "");
    }
    std::printf(")\n");
  }

private:
  struct Times {
    double wall = 0;
    double cpu = 0; // of every thread of the process
  };
  std::map<std::string, Times> seconds;
};

// The most a load may cost against the DOM parse on this many processors.
double LoadGoal(unsigned processors) {
  return processors == 1 ? 3.0 : processors == 2 ? 2.5 : 2.0;
}

} // namespace

int main(int argc, char** argv) {
  // `--write-story N FILE` writes the generated story of N passages, for scripts/memory.
  if (argc == 4 && std::string_view(argv[1]) == "--write-story") {
    const int passages = std::atoi(argv[2]);
    std::ofstream out(argv[3], std::ios::binary);
    out << StoryText(passages);
    return out ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  std::printf("story documents: %d passages, %zu bytes; %d passages, %zu bytes\n", StoryPassages,
              StoryText(StoryPassages).size(), LargeStoryPassages,
              StoryText(LargeStoryPassages).size());
  const unsigned processors = Platform::ParallelLanes();
  std::printf("processors: %u (limit them with taskset); CPU columns and ratios count every "
              "thread of the process\n",
              processors);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const int passages : {StoryPassages, LargeStoryPassages}) {
    const std::string arg = "/" + std::to_string(passages);
    std::printf("at %d passages:\n", passages);
    reporter.PrintRatio("  SetUpText / raw JSON parse (DOM)", "BM_SetUpText" + arg,
                        "BM_RawJsonParse" + arg, "the DOM parse runs on one thread",
                        LoadGoal(processors));
    reporter.PrintRatio("  SetUpText / on-demand parse", "BM_SetUpText" + arg,
                        "BM_OnDemandParse" + arg, "a reference");
    reporter.PrintRatio("  SetUpText of the compact form / of the JSON export",
                        "BM_SetUpTextCompact" + arg, "BM_SetUpText" + arg,
                        "the compact form is read in one pass");
  }
  reporter.PrintRatio("compact SetUpText at 300,000 / at 20,000 passages",
                      "BM_SetUpTextCompact/300000", "BM_SetUpTextCompact/20000", "linear: about 15",
                      16.5);
  reporter.PrintRatio("SetUpText replacing a table / raw JSON parse",
                      "BM_SetUpTextReplacingTable/20000", "BM_RawJsonParse/20000",
                      "includes freeing the previous table", LoadGoal(processors));
  reporter.PrintRatio("10 MiB passage / 1 MiB passage", "BM_LongPassage/10", "BM_LongPassage/1",
                      "linear: about 10", 12);
  reporter.PrintRatio("NextLevel at 100,000 / at 100 passages, scattered lookups",
                      "BM_NextLevel/100000", "BM_NextLevel/100",
                      "no scan; what is left is cache misses in a large table");
  reporter.PrintRatio("NextLevel at 100,000 / at 100 passages, one transition",
                      "BM_NextLevelTransition/100000", "BM_NextLevelTransition/100",
                      "a transition should cost the same: about 1");
  reporter.PrintRatio("story file of 300,000 passages read / mapped and touched",
                      "BM_ReadStoryFile", "BM_MapStoryFile",
                      "what reading instead of mapping costs");
  reporter.PrintRatio("story file read / SetUpText of it", "BM_ReadStoryFile",
                      "BM_SetUpText/300000", "the read's share of the start-up");
  reporter.PrintRatio("SetUpText from the file in pieces / SetUpText of the text in memory",
                      "BM_SetUpTextFromFile", "BM_SetUpText/300000",
                      "what reading the file as it goes adds: about 1");
  reporter.PrintRatio("at 300000 passages: SetUpText from the file / raw JSON parse (DOM)",
                      "BM_SetUpTextFromFile", "BM_RawJsonParse/300000",
                      "the DOM parse runs on one thread and reads no file", LoadGoal(processors));
  std::filesystem::remove(StoryFile());
  benchmark::Shutdown();
  return 0;
}
