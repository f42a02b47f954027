// The author's paths: loading the story from Twine's published HTML against loading the same
// story from its JSON export (goal: at most 2), and the whole author check of a large story: its
// checks alone, and the tool's whole `check` command beside the load of the same story; and the
// dump's writing of a table (goal: at least 300 MB/s of output). Times are wall time beside the
// CPU of every thread of the process; "MISSED" when a goal is missed.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target bench_story_authoring
//   build-release/bin/bench_story_authoring
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/engine.hpp"
#include "platform/html.hpp"
#include "platform/json.hpp"
#include "platform/libxml2/html_stretches.hpp"
#include "platform/parallel.hpp"
#include "save/saved_data.hpp"
#include "story/level_engine.hpp"
#include "story/loader.hpp"
#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story/story_dump.hpp"
#include "story/story_parser.hpp"
#include "story_writer.hpp"

namespace {

using namespace Orvanel;
using Story::JSON::LevelEngine;
using Story::JSON::Loader;
using Story::JSON::SavedData;

// The JSON, HTML and parser-only runs share the 20,000-passage story, so their times can be
// divided by each other. The 100,000-passage one serves the check alone.
constexpr int StoryPassages = 20000;
constexpr int CheckedPassages = 100000;

// Generated on the first call from a fixed seed and kept for the whole process. Both texts below
// are written from this one list, so the HTML / JSON ratio compares formats, not different
// stories.
const std::vector<BenchStory::Passage>& Passages() {
  static const std::vector<BenchStory::Passage> passages =
      BenchStory::Writer(42).Passages(StoryPassages);
  return passages;
}

const std::string& JsonText() {
  static const std::string text = Story::WithReaderPadding(BenchStory::Writer::Json(Passages()));
  return text;
}

const std::string& HtmlText() {
  static const std::string text = Story::WithReaderPadding(BenchStory::Writer::Html(Passages()));
  return text;
}

// The game's own start-up read: the whole SetUpText from the document's text.
void SetUpTextOf(benchmark::State& state, const std::string& text, const char* path) {
  Platform::Engine engine;
  SavedData& saved = engine.Create<SavedData>();
  Loader& loader = engine.Create<Loader>();
  LevelEngine& levelEngine = engine.Create<LevelEngine>();
  // SetUpText takes no arguments: it works on the text held by the loader, so this must come
  // before the first iteration. The table it builds is read back from saved.levels.
  loader.SetText(text, path);
  for (auto _ : state) {
    state.PauseTiming();
    // Dropped while the clock is paused, so freeing the last iteration's table is not counted as
    // loading. The final table stays for the counter after the loop.
    saved.levels.reset();
    state.ResumeTiming();
    if (!levelEngine.SetUpText()) {
      state.SkipWithError(levelEngine.lastError.c_str());
      break;
    }
    benchmark::DoNotOptimize(saved.levels.get());
  }
  state.counters["passages"] = static_cast<double>(saved.levels ? saved.levels->size() : 0);
  // Each format counts its own bytes, so the two throughputs have different bases; the printed
  // ratio uses time per iteration instead.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SetUpTextJson(benchmark::State& state) {
  SetUpTextOf(state, JsonText(), "bench.json");
}
BENCHMARK(BM_SetUpTextJson)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SetUpTextHtml(benchmark::State& state) {
  SetUpTextOf(state, HtmlText(), "bench.html");
}
BENCHMARK(BM_SetUpTextHtml)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

const std::string& CheckedText() {
  static const std::string text = Story::WithReaderPadding(
      BenchStory::Writer::Json(BenchStory::Writer(7).Passages(CheckedPassages)));
  return text;
}

// The author check of a story of 100,000 passages (its table already built), pictures against
// the demo's assets folder.
void BM_CheckStory(benchmark::State& state) {
  const std::string& text = CheckedText();
  const Story::LoadedDocument document = Story::LoadDocument(text, "bench.json");
  std::vector<Story::StoryProblem> problems;
  const auto table = Story::BuildLevelTable(document.passages, &problems);
  std::size_t findings = 0;
  for (auto _ : state) {
    const auto found =
        Story::CheckFindings({.storyPath = "bench.json",
                              .table = table.get(),
                              .problems = &problems,
                              .story = &document,
                              .storyText = text,
                              .assets = std::filesystem::path(ORVANEL_SOURCE_DIR) / "assets"});
    findings = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["passages"] = static_cast<double>(table->size());
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_CheckStory)->Unit(benchmark::kMillisecond);

// The same story read into its table, as the command reads it first: the reference for the
// command's whole time.
void BM_LoadCheckedStory(benchmark::State& state) {
  const std::string& text = CheckedText();
  for (auto _ : state) {
    const Story::LoadedDocument document = Story::LoadDocument(text, "bench.json");
    std::vector<Story::StoryProblem> problems;
    const auto table = Story::BuildLevelTable(document.passages, &problems);
    benchmark::DoNotOptimize(table.get());
  }
}
BENCHMARK(BM_LoadCheckedStory)->Unit(benchmark::kMillisecond);

// `orvanel-story check STORY --assets assets > /dev/null` on that story written to a file, end
// to end: the process started, the story read and checked, the findings written, the process
// gone. The tool is the one built beside this bench.
void BM_CheckCommand(benchmark::State& state) {
  const std::filesystem::path tool =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orvanel-story";
  if (!std::filesystem::exists(tool)) {
    state.SkipWithError("orvanel-story is not built beside the bench");
    return;
  }
  const std::filesystem::path story =
      std::filesystem::temp_directory_path() /
      ("orvanel-bench-check-" + std::to_string(::getpid()) + ".json");
  const std::string& text = CheckedText();
  // The reader's padding is not part of the file.
  const std::string_view file(text.data(), std::min(text.size(), text.find('\0')));
  std::ofstream(story, std::ios::binary)
      .write(file.data(), static_cast<std::streamsize>(file.size()));
  const std::string assets = std::string(ORVANEL_SOURCE_DIR) + "/assets";
  std::vector<std::string> words{tool.string(), "check", story.string(), "--assets", assets};
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  int status = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
      state.SkipWithError("the check command failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  std::filesystem::remove(story);
}
BENCHMARK(BM_CheckCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The HTML parser alone on the same page (libxml2's, driven as events, no tree, the run of
// passages in stretches on several threads): what the page costs before a passage is read.
void BM_HtmlReaderAlone(benchmark::State& state) {
  for (auto _ : state) {
    Platform::Html::Page page =
        Platform::Html::Collect(HtmlText(), {"tw-storydata", "tw-passagedata"});
    benchmark::DoNotOptimize(page.elements.data());
  }
}
BENCHMARK(BM_HtmlReaderAlone)->Unit(benchmark::kMillisecond);

// The same page read in one pass on one thread: what the stretches on several threads save.
void BM_HtmlReaderOnePass(benchmark::State& state) {
  for (auto _ : state) {
    Platform::Html::Page page =
        Platform::Html::Libxml2::CollectSerial(HtmlText(), {"tw-storydata", "tw-passagedata"});
    benchmark::DoNotOptimize(page.elements.data());
  }
}
BENCHMARK(BM_HtmlReaderOnePass)->Unit(benchmark::kMillisecond);

// The page read into the passages the table is built from (no table): the reader and the
// passage reading around it.
void BM_HtmlToPassages(benchmark::State& state) {
  for (auto _ : state) {
    Story::LoadedDocument document = Story::LoadDocument(
        HtmlText(), "bench.html", Story::DocumentKind::Story, Story::HtmlReading::PassagesOnly);
    benchmark::DoNotOptimize(document.twine.get());
  }
}
BENCHMARK(BM_HtmlToPassages)->Unit(benchmark::kMillisecond);

// The same table from the JSON export's tree, the tree already read: what both ways share.
void BM_TableFromJsonTree(benchmark::State& state) {
  const Story::LoadedDocument document = Story::LoadDocument(JsonText(), "bench.json");
  for (auto _ : state) {
    const auto table = Story::BuildLevelTable(document.passages);
    benchmark::DoNotOptimize(table.get());
  }
}
BENCHMARK(BM_TableFromJsonTree)->Unit(benchmark::kMillisecond);

// Counts what is written and keeps none of it.
class CountingBuffer : public std::streambuf {
public:
  std::size_t written = 0;

protected:
  std::streamsize xsputn(const char* /*text*/, std::streamsize count) override {
    written += static_cast<std::size_t>(count);
    return count;
  }
  int_type overflow(int_type c) override {
    ++written;
    return traits_type::not_eof(c);
  }
};

// The dump of the 20,000-passage table as `orvanel-story dump` writes it: bytes are output bytes.
void BM_DumpTable(benchmark::State& state) {
  const auto table = Story::ParseStory(JsonText(), "bench.json").table;
  if (!table) {
    state.SkipWithError("the story does not load");
    return;
  }
  CountingBuffer counting;
  std::ostream out(&counting);
  for (auto _ : state) {
    Story::WriteTable(*table, out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(counting.written));
}
BENCHMARK(BM_DumpTable)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
        if (const auto rate = run.counters.find("bytes_per_second"); rate != run.counters.end()) {
          bytesPerSecond[run.benchmark_name()] = rate->second;
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // `most` > 0 is the goal: the ratio at most that.
  void PrintRatio(const char* label, const std::string& over, const std::string& under,
                  const char* goal, double most = 0) const {
    const auto a = seconds.find(over);
    const auto b = seconds.find(under);
    if (a == seconds.end() || b == seconds.end() || b->second <= 0) {
      return;
    }
    const double ratio = a->second / b->second;
    std::printf("%s: %.2f (%s%s)\n", label, ratio, goal,
                most > 0 && ratio > most ? ": MISSED" : "");
  }

  void PrintRate(const char* label, const std::string& name, double leastMBps) const {
    if (const auto rate = bytesPerSecond.find(name); rate != bytesPerSecond.end()) {
      const double mbps = rate->second / 1e6;
      std::printf("%s: %.0f MB/s (goal >= %.0f MB/s%s)\n", label, mbps, leastMBps,
                  mbps < leastMBps ? ": MISSED" : "");
    }
  }

  void PrintSeconds(const char* label, const std::string& name, const char* goal) const {
    if (const auto run = seconds.find(name); run != seconds.end()) {
      std::printf("%s: %.3f s (%s)\n", label, run->second, goal);
    }
  }

private:
  std::map<std::string, double> seconds;
  std::map<std::string, double> bytesPerSecond;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  std::printf("story: %d passages, JSON %zu bytes, HTML %zu bytes\n", StoryPassages,
              JsonText().size(), HtmlText().size());
  std::printf("processors: %u (limit them with taskset); CPU columns count every thread of the "
              "process where the name says process_time\n",
              Platform::ParallelLanes());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("SetUpText from HTML / from JSON", "BM_SetUpTextHtml/process_time/real_time",
                      "BM_SetUpTextJson/process_time/real_time",
                      Platform::ParallelLanes() == 1 ? "goal <= 1.5 on one processor" : "goal <= 2",
                      Platform::ParallelLanes() == 1 ? 1.5 : 2.0);
  reporter.PrintRatio("the HTML parser alone / SetUpText from JSON", "BM_HtmlReaderAlone",
                      "BM_SetUpTextJson/process_time/real_time", "the floor under the first ratio");
  reporter.PrintRatio("the HTML parser in one pass / in stretches", "BM_HtmlReaderOnePass",
                      "BM_HtmlReaderAlone", "what the threads give");
  reporter.PrintRatio("the page into passages (no table) / SetUpText from JSON",
                      "BM_HtmlToPassages", "BM_SetUpTextJson/process_time/real_time",
                      "what the page adds to the table");
  reporter.PrintRate("dump of the table", "BM_DumpTable/process_time/real_time", 300);
  reporter.PrintSeconds("check of 100,000 passages", "BM_CheckStory", "the checks alone");
  reporter.PrintSeconds("the check command at 100,000 passages", "BM_CheckCommand/real_time",
                        "goal <= 0.3 s");
  reporter.PrintRatio("the check command / the load of the same story", "BM_CheckCommand/real_time",
                      "BM_LoadCheckedStory", "what the command adds to reading the story");
  benchmark::Shutdown();
  return 0;
}
