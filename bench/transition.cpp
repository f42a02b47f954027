// One whole passage transition, from the acceptance of a choice to its save, in a story of 100
// and of 100,000 passages. The transition looks passages up by name many times; with the table's
// index it must cost the same in both. Prints the ratio of the two CPU times (goal: <= 1.2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/game_screen.hpp"
#include "flow/main_view_controller.hpp"
#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"
#include "story/level_engine.hpp"
#include "story/loader.hpp"
#include "story/loader_info.hpp"
#include "ui/cell.hpp"

namespace {

using namespace Orvanel;
using Story::ViewController::MainVC::MainViewController;

// Pictures that are there at once, so that the clock, not a decoder thread, sets the pace.
class InstantPictures : public Platform::IAssets {
public:
  Platform::Future<Platform::PictureLoad> LoadPicture(std::u16string_view key) override {
    auto& picture = pictures[std::u16string(key)];
    if (picture == nullptr) {
      auto made = std::make_shared<Platform::Picture>();
      made->key = Platform::ToUtf8(key);
      made->width = made->height = 1;
      made->rgba = {255, 255, 255, 255};
      picture = made;
    }
    return Platform::Future<Platform::PictureLoad>::FromValue({true, picture, ""});
  }
  std::filesystem::path Root() const override { return {}; }

private:
  std::map<std::u16string, std::shared_ptr<const Platform::Picture>> pictures;
};

// Filler passages first, so that the two passages the transitions move between stand at the end
// of the table, where a scan would find them last.
std::string StoryOf(long passages) {
  nlohmann::json story;
  auto& list = story["passages"] = nlohmann::json::array();
  for (long i = 0; i + 2 < passages; ++i) {
    std::string name = "Filler " + std::to_string(i);
    list.push_back({{"name", name},
                    {"text", "(set: $money = 5)(set: $character = \"judge\")Nothing here."},
                    {"links", {{{"name", "On"}, {"link", "Start"}}}}});
  }
  list.push_back({{"name", "Start"},
                  {"text", "(set: $character = \"designer\")(set: $designer = \"designer_medium\")"
                           "(set: $audience = 3)(set: $rating = 1.5)Home."},
                  {"links", {{{"name", "Go"}, {"link", "Office"}}}}});
  list.push_back({{"name", "Office"},
                  {"text", "(set: $character = \"designer\")(set: $money = 1)(set: $audience = 2)"
                           "(set: $subscribers = 1)At work."},
                  {"links", {{{"name", "Back"}, {"link", "Start"}}}}});
  return story.dump();
}

struct World {
  explicit World(long passages)
      : engine(Platform::Engine::Services{.assets = std::make_shared<InstantPictures>()}) {
    auto prefs = Platform::SqlitePreferences::OpenInMemory();
    prefs->SetInt("launchFirstTime", 1);
    prefs->SetInt("review", 1);
    engine.Create<Story::JSON::SavedData>(prefs);
    engine.Create<Story::JSON::Loader>().SetText(StoryOf(passages), "bench.json");
    engine.Create<Story::JSON::Info::LoaderInfo>().SetText("{\"passages\": []}", "info.json");
    engine.Create<Story::JSON::LevelEngine>();
    controller = &engine.Create<MainViewController>();
    engine.Step();
    screen = App::BuildGameScreen(engine, App::GameScreenOptions{});
    controller->observer.saved = [this] { ++saves; };
    Settle();
  }

  void Settle() {
    while (!controller->Loaded() || controller->TransitionRunning()) {
      engine.Step();
    }
  }

  // Taps the one choice and runs the frames until the transition has saved.
  void Transition() {
    int before = saves;
    engine.Click(*screen.cells[0]);
    while (saves == before) {
      engine.Step();
    }
  }

  Platform::Engine engine;
  MainViewController* controller = nullptr;
  App::GameScreen screen;
  int saves = 0;
};

void BM_Transition(benchmark::State& state) {
  World world(state.range(0));
  if (world.controller->StoryError()) {
    state.SkipWithError(world.controller->StoryError()->c_str());
    return;
  }
  for (auto _ : state) {
    world.Transition();
  }
  state.counters["passages"] = static_cast<double>(state.range(0));
}
// Medians of repeated runs: a busy machine makes single runs wander by more than the goal.
BENCHMARK(BM_Transition)
    ->Arg(100)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Keeps each benchmark's CPU time per iteration (the median when repeated) for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        continue;
      }
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (median || single) {
        cpu[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> cpu;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto small = reporter.cpu.find("BM_Transition/100");
  auto large = reporter.cpu.find("BM_Transition/100000");
  if (small != reporter.cpu.end() && large != reporter.cpu.end() && small->second > 0) {
    double ratio = large->second / small->second;
    std::printf("transition CPU time, 100000 passages / 100 passages: %.3f (goal <= 1.2) %s\n",
                ratio, ratio <= 1.2 ? "ok" : "OVER");
  }
  benchmark::Shutdown();
  return 0;
}
