// Every reader of outside text is linear in its input: pathological stories of 1, 2, 4 and 16 MiB
// (one passage of "[[" and a line break repeated before one link, as Twine's page and as the JSON
// export; a run of
// ")" with no place to break a line) read as the game reads them and checked as the author's tool
// checks them, and the text layout of a run with no place to break it. A linear reader takes about
// twice as long for twice the text: the growth of each doubling to 4 MiB is printed, and the mean
// growth of a doubling to 16 MiB, with MISSED past 2.6 (quadratic is 4).
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANEL_BENCH=ON
//   cmake --build build-release --target bench_linear_readers &&
//   build-release/bin/bench_linear_readers
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "platform/sdl/ttf_text.hpp"
#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story/story_parser.hpp"
#include "story_writer.hpp"
#include "thread_cpu.hpp"

namespace {

using namespace Orvanel;

constexpr std::size_t MiB = std::size_t{1} << 20;

std::string Repeated(std::string_view unit, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + unit.size());
  while (text.size() < bytes) {
    text.append(unit);
  }
  return text;
}

std::string JsonStory(const std::string& body) {
  return nlohmann::json{{"passages", {{{"name", "Start"}, {"text", body}}}}}.dump();
}

std::string HtmlStory(const std::string& body) {
  return BenchStory::Writer::Html({{.name = "Start", .text = body, .links = {}}});
}

// The game's reading: the document and the passage table built from it.
void Read(benchmark::State& state, const std::string& (*text)(std::size_t)) {
  const std::string& story = text(static_cast<std::size_t>(state.range(0)) * MiB);
  for (auto _ : state) {
    const Story::LoadedDocument loaded = Story::LoadDocument(
        story, "bench", Story::DocumentKind::Story, Story::HtmlReading::PassagesOnly);
    if (!loaded.ok()) {
      state.SkipWithError(loaded.error.c_str());
      return;
    }
    auto table = Story::LevelTableOf(loaded);
    benchmark::DoNotOptimize(table);
  }
}

// Every text is made once per size and kept for the run.
template <std::string (*Make)(const std::string&)> const std::string& Brackets(std::size_t bytes) {
  static std::map<std::size_t, std::string> made;
  auto& text = made[bytes];
  if (text.empty()) {
    // One link closes the passage: each "[[" before it could search up to its "]]".
    text = Story::WithReaderPadding(Make(Repeated("[[\n", bytes) + "[[Start]]"));
  }
  return text;
}

const std::string& Parentheses(std::size_t bytes) {
  static std::map<std::size_t, std::string> made;
  auto& text = made[bytes];
  if (text.empty()) {
    text = Story::WithReaderPadding(JsonStory(Repeated(")", bytes)));
  }
  return text;
}

void BM_HtmlBrackets(benchmark::State& state) {
  Read(state, Brackets<HtmlStory>);
}
void BM_JsonBrackets(benchmark::State& state) {
  Read(state, Brackets<JsonStory>);
}
void BM_JsonParentheses(benchmark::State& state) {
  Read(state, Parentheses);
}

// The author's check of the same stories (without the fonts' fit proof, which needs the window's
// font files).
void Check(benchmark::State& state, const std::string& story) {
  for (auto _ : state) {
    const Story::LoadedDocument loaded = Story::LoadDocument(story, "bench");
    std::vector<Story::StoryProblem> problems;
    const auto table = Story::BuildLevelTable(loaded.passages, &problems);
    Story::CheckInput input{.storyPath = "bench",
                            .table = table.get(),
                            .problems = &problems,
                            .story = &loaded,
                            .storyText = story};
    auto findings = Story::CheckStory(input);
    benchmark::DoNotOptimize(findings);
  }
}

void BM_CheckHtmlBrackets(benchmark::State& state) {
  Check(state, Brackets<HtmlStory>(static_cast<std::size_t>(state.range(0)) * MiB));
}
void BM_CheckParentheses(benchmark::State& state) {
  Check(state, Parentheses(static_cast<std::size_t>(state.range(0)) * MiB));
}

// The window's and the check's text layout of one run with no place to break a line (as a
// passage of ")" is, or one long word), at the passage text's size and width.
void BM_LayOutUnbrokenRun(benchmark::State& state) {
  const std::filesystem::path fonts =
      std::filesystem::path(ORVANEL_SOURCE_DIR) / "assets" / "fonts";
  std::string error;
  static std::unique_ptr<Platform::Sdl::FontBook> book =
      Platform::Sdl::FontBook::Open(fonts / "DejaVuSans.ttf", fonts / "DejaVuSans-Bold.ttf", error);
  if (book == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  // A quarter of the bytes: the layout measures a character at a time.
  const std::u16string run(static_cast<std::size_t>(state.range(0)) * MiB / 4, u')');
  for (auto _ : state) {
    Platform::Sdl::TextLayout layout = Platform::Sdl::LayOutText(*book, run, 40, 960, false);
    benchmark::DoNotOptimize(layout);
  }
}

#define SIZES                                                                                      \
  ->Arg(1)                                                                                         \
      ->Arg(2)                                                                                     \
      ->Arg(4)                                                                                     \
      ->Arg(16)                                                                                    \
      ->Unit(benchmark::kMillisecond)                                                              \
      ->UseRealTime()                                                                              \
      ->MeasureProcessCPUTime()
BENCHMARK(BM_HtmlBrackets) SIZES;
BENCHMARK(BM_JsonBrackets) SIZES;
BENCHMARK(BM_JsonParentheses) SIZES;
BENCHMARK(BM_CheckHtmlBrackets) SIZES;
BENCHMARK(BM_CheckParentheses) SIZES;
BENCHMARK(BM_LayOutUnbrokenRun) SIZES;

class GrowthReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      wall[run.benchmark_name()] = run.GetAdjustedRealTime();
      cpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
  }

  // The growth of each doubling from 1 to 4 MiB, and the mean growth of a doubling from 1 to
  // 16 MiB: one step may jump where the text outgrows a cache, a quadratic reader grows fourfold
  // at every step.
  bool PrintGrowth(const std::string& name) const {
    const std::string prefix = name + "/";
    const std::string suffix = "/process_time/real_time";
    if (wall.count(prefix + "1" + suffix) == 0 || wall.count(prefix + "16" + suffix) == 0) {
      return true; // filtered out
    }
    auto at = [&](int mib) { return wall.at(prefix + std::to_string(mib) + suffix); };
    const double mean = std::pow(at(16) / at(1), 1.0 / 4);
    const bool missed = mean > Goal;
    std::printf("%-22s 2/1 MiB %.2f, 4/2 MiB %.2f, mean per doubling to 16 MiB %.2f; at 16 MiB "
                "wall %.0f ms, CPU %.0f ms (goal <= %.1f)%s\n",
                name.c_str(), at(2) / at(1), at(4) / at(2), mean, at(16),
                cpu.at(prefix + "16" + suffix), Goal, missed ? " MISSED" : "");
    return !missed;
  }

  static constexpr double Goal = 2.6;

private:
  std::map<std::string, double> wall;
  std::map<std::string, double> cpu;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  std::printf("processors: %u\n", std::thread::hardware_concurrency());
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"BM_HtmlBrackets", "BM_JsonBrackets", "BM_JsonParentheses",
                           "BM_CheckHtmlBrackets", "BM_CheckParentheses", "BM_LayOutUnbrokenRun"}) {
    reporter.PrintGrowth(name);
  }
  std::printf("CPU of every thread:%s\n", ThreadCpu().c_str());
  benchmark::Shutdown();
  return 0;
}
