// The demo's start-up as a player sees it: the application's launch over the real picture files
// and a fresh data folder, frames paced at 60 a second on the wall clock (a headless front end
// that keeps real time), from the launch to the first frame of the game screen, and to the first
// frame of it that shows the first passage's background and portrait. The pictures are asked for
// while the splash shows, so the two should be the same frame.
//
// The reference in the same run: the time the two pictures take to decode (SDL_image's and the
// game's decoder), which is how long the game screen would show an empty stage had nothing asked
// for them before it came. Prints the figures and the ratio of the wait to a frame period.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "app/application.hpp"
#include "app/game_launch.hpp"
#include "app/settings.hpp"
#include "platform/assets.hpp"
#include "platform/headless/headless_front_end.hpp"
#include "platform/sdl/picture_decoder.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"
#include "platform/ui.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Orvanel;

std::filesystem::path Assets() {
  return std::filesystem::path(ORVANEL_SOURCE_DIR) / "assets";
}

// Headless, but paced like a window.
class PacedHeadless : public Platform::HeadlessFrontEnd {
public:
  bool RealTime() const override { return true; }
};

bool ShowsStartPictures(const App::GameScreen& screen) {
  return screen.backgroundImage->sprite != nullptr && screen.leftPortrait->sprite != nullptr;
}

struct StartUp {
  double toGameMs = 0;
  double toPicturesMs = 0;
  int framesWithoutPictures = 0;
};

StartUp LaunchOnce() {
  std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("orvanel-bench-start-" + std::to_string(getpid()));
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  StartUp result;
  {
    PacedHeadless front;
    Platform::Engine::Services services;
    services.assets = std::make_shared<Platform::FileAssets>(Assets());
    services.font = front.FontMeasure();
    App::Settings settings;
    Platform::Engine engine(services);
    App::GameLaunch launch(engine, settings, Platform::SqlitePreferences::OpenInMemory(),
                           App::GameLaunchRequest{data, Assets()});
    const Clock::time_point began = Clock::now();
    launch.Start();
    App::RunLoop loop(engine, front, false);
    bool gameSeen = false;
    while (Clock::now() - began < std::chrono::seconds(30)) {
      loop.Frame();
      App::GameScreen* screen = launch.Screen();
      if (screen == nullptr) {
        continue;
      }
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
      if (!gameSeen) {
        gameSeen = true;
        result.toGameMs = ms;
      }
      if (ShowsStartPictures(*screen)) {
        result.toPicturesMs = ms;
        break;
      }
      ++result.framesWithoutPictures;
    }
  }
  std::filesystem::remove_all(data);
  return result;
}

std::map<std::string, double> figures;

void BM_DemoStartToPicturedGameFrame(benchmark::State& state) {
  StartUp last;
  for (auto _ : state) {
    last = LaunchOnce();
    state.SetIterationTime(last.toPicturesMs / 1000);
  }
  state.counters["to_game_ms"] = last.toGameMs;
  state.counters["game_frames_without_pictures"] = last.framesWithoutPictures;
  figures["toGame"] = last.toGameMs;
  figures["toPictures"] = last.toPicturesMs;
  figures["framesWithout"] = last.framesWithoutPictures;
}

template <class Decode> void DecodeStartPictures(benchmark::State& state, Decode decode) {
  const std::filesystem::path pictures = Assets() / "pictures";
  for (auto _ : state) {
    Platform::PictureLoad background = decode(pictures / "start_apartment.png");
    Platform::PictureLoad portrait = decode(pictures / "you.png");
    benchmark::DoNotOptimize(background.picture->rgba.data());
    benchmark::DoNotOptimize(portrait.picture->rgba.data());
  }
}

void BM_StartPicturesDecodeSdlImage(benchmark::State& state) {
  DecodeStartPictures(state, [](const std::filesystem::path& file) {
    return Platform::Sdl::DecodeWithSdlImage(file, "bench");
  });
}
void BM_StartPicturesDecodePicture(benchmark::State& state) {
  DecodeStartPictures(state, [](const std::filesystem::path& file) {
    return Platform::DecodePicture(file, "bench");
  });
}

BENCHMARK(BM_DemoStartToPicturedGameFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_StartPicturesDecodeSdlImage)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_StartPicturesDecodePicture)->Unit(benchmark::kMillisecond)->MinTime(1);

class FigureReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      std::string name = run.benchmark_name();
      figures[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (figures.count("toPictures") != 0 && figures.count("BM_StartPicturesDecodePicture") != 0) {
    const double frame = 1000.0 / 60;
    std::printf("launch -> first game frame %.0f ms; -> first game frame with its pictures %.0f ms "
                "(%.0f frames later)\n",
                figures["toGame"], figures["toPictures"], figures["framesWithout"]);
    std::printf("the wait the splash hides: decoding the two start pictures takes %.1f ms with "
                "DecodePicture (%.1f frame periods), %.1f ms with SDL_image (%.1f)\n",
                figures["BM_StartPicturesDecodePicture"],
                figures["BM_StartPicturesDecodePicture"] / frame,
                figures["BM_StartPicturesDecodeSdlImage"],
                figures["BM_StartPicturesDecodeSdlImage"] / frame);
  }
  benchmark::Shutdown();
  return 0;
}
