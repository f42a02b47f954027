// CPU time of one frame of the window front end (software renderer, 540 x 960) on the game
// screen: input, the engine's frame and drawing, while passage transitions animate (the choice
// panel drops, the background sways, portraits slide), and on an idle frame. Prints p50 and p99
// of the animating frames against the 16.7 ms budget of 60 frames a second (goal: p99 <= 4 ms,
// a ratio <= 0.24) and the allocations an idle frame makes (goal: none). The animating frames
// are measured again in a 1920 x 1080 desktop window, where the scene's picture also fills the
// window beside the game column.
//
// The window skips a frame that would show what it already shows, so an idle frame draws
// nothing. The cost of drawing the idle screen is measured apart, with the window asked to draw
// every frame (as after the desktop uncovered it), against the reference of one full-screen
// picture drawn the same way.
//
// Runs in a real window where there is a display (DISPLAY or WAYLAND_DISPLAY, e.g. under Xvfb),
// else on SDL's dummy video driver; SDL_VIDEODRIVER chooses otherwise. Prints the driver and the
// processor count, and "MISSED" for a missed goal.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_screen.hpp"
#include "flow/main_view_controller.hpp"
#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/parallel.hpp"
#include "platform/sdl/window_front_end.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"
#include "story/level_engine.hpp"
#include "story/loader.hpp"
#include "story/loader_info.hpp"
#include "ui/cell.hpp"

// Every allocation of the process, counted, so an idle frame can show it makes none.
namespace {
std::atomic<long> allocations{0};
}

// Kept out of line: inlined into callers, g++ 12 takes the malloc/free pair for a mismatch.
__attribute__((noinline)) void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t size) {
  return operator new(size);
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
  std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p) noexcept {
  std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace Orvanel;
using Story::ViewController::MainVC::MainViewController;

constexpr double FrameBudgetMs = 1000.0 / 60.0;
constexpr double GoalP99Ms = 4.0;

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Pictures of the sizes the game ships (full-screen backgrounds, tall portraits), there at once.
class InstantPictures : public Platform::IAssets {
public:
  Platform::Future<Platform::PictureLoad> LoadPicture(std::u16string_view key) override {
    auto& picture = pictures[std::u16string(key)];
    if (picture == nullptr) {
      bool background = key.starts_with(u"room");
      picture = Make(Platform::ToUtf8(key), background ? 1080 : 760, background ? 1920 : 1140,
                     background ? 0 : 255);
    }
    return Platform::Future<Platform::PictureLoad>::FromValue({true, picture, ""});
  }
  std::filesystem::path Root() const override { return {}; }

private:
  static std::shared_ptr<const Platform::Picture> Make(std::string key, int w, int h, int tone) {
    auto p = std::make_shared<Platform::Picture>();
    p->key = std::move(key);
    p->width = w;
    p->height = h;
    p->rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        auto* px = &p->rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        px[0] = static_cast<std::uint8_t>(x * 255 / w);
        px[1] = static_cast<std::uint8_t>(y * 255 / h);
        px[2] = static_cast<std::uint8_t>(tone);
        // Portraits: opaque figure, clear around it, as cut-out pictures are.
        bool inside = tone == 0 || (std::abs(x - w / 2) < w / 3 && y > h / 8);
        px[3] = inside ? 255 : 0;
      }
    }
    return p;
  }
  std::map<std::u16string, std::shared_ptr<const Platform::Picture>> pictures;
};

// Two passages in two rooms with two speakers: every transition changes the background (the
// panel drops, the background sways) and the portrait.
std::string Story() {
  std::string words =
      "The investors listen without a word while the numbers climb on the screen behind you. "
      "Someone's phone buzzes twice; nobody looks at it.";
  nlohmann::json story;
  story["passages"] = nlohmann::json::array(
      {{{"name", "Start"},
        {"text", "(set: $background = \"room_a\")(set: $character = \"designer\")" + words},
        {"links",
         {{{"name", "Present the plan"}, {"link", "Office"}},
          {{"name", "Ask for questions"}, {"link", "Office"}},
          {{"name", "Leave early"}, {"link", "Office"}}}}},
       {{"name", "Office"},
        {"text", "(set: $background = \"room_b\")(set: $character = \"you\")" + words},
        {"links",
         {{{"name", "Back to the meeting"}, {"link", "Start"}},
          {{"name", "Call the bank"}, {"link", "Start"}}}}}});
  return story.dump();
}

struct WindowSize {
  int width;
  int height;
};
constexpr WindowSize Phone{540, 960};
std::string videoDriver; // the one the windows were opened with
constexpr WindowSize Desktop{1920, 1080};

struct Game {
  explicit Game(WindowSize size = Phone) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
      ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    }
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    Platform::Sdl::WindowOptions options;
    options.fonts = Platform::Sdl::FindFonts(ORVANEL_SOURCE_DIR "/assets/fonts");
    options.width = size.width;
    options.height = size.height;
    std::string error;
    window = Platform::Sdl::WindowFrontEnd::Open(options, error);
    if (window == nullptr) {
      std::fprintf(stderr, "no window: %s\n", error.c_str());
      std::exit(2);
    }
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    videoDriver = chosen != nullptr ? chosen : "the display's";
    Platform::Engine::Services services;
    services.assets = std::make_shared<InstantPictures>();
    services.font = window->FontMeasure();
    engine = std::make_unique<Platform::Engine>(services);
    auto prefs = Platform::SqlitePreferences::OpenInMemory();
    prefs->SetInt("launchFirstTime", 1);
    prefs->SetInt("review", 1);
    engine->Create<Story::JSON::SavedData>(prefs);
    engine->Create<Story::JSON::Loader>().SetText(Story(), "frame bench story");
    engine->Create<Story::JSON::Info::LoaderInfo>().SetText("{\"passages\": []}", "info.json");
    engine->Create<Story::JSON::LevelEngine>();
    controller = &engine->Create<MainViewController>();
    engine->Step();
    screen = App::BuildGameScreen(*engine, App::GameScreenOptions{});
    while (!controller->Loaded() || controller->TransitionRunning()) {
      Frame();
    }
  }

  ~Game() {
    engine.reset();
    window.reset();
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // One frame as the run loop does it; returns its CPU time in milliseconds. `redrawn`: drawn
  // whatever the window shows (as after the desktop uncovered it).
  double Frame(bool redrawn = false) {
    if (redrawn) {
      window->RedrawNextFrame();
    }
    double start = ThreadCpuMs();
    window->PollInput(*engine);
    engine->Step();
    window->Render(*engine);
    return ThreadCpuMs() - start;
  }

  void NextTransitionIfIdle() {
    if (controller->Loaded() && !controller->TransitionRunning()) {
      engine->Click(*screen.cells[0]);
    }
  }

  std::unique_ptr<Platform::Sdl::WindowFrontEnd> window;
  std::unique_ptr<Platform::Engine> engine;
  MainViewController* controller = nullptr;
  App::GameScreen screen;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

struct Animating {
  double p50 = 0;
  double p99 = 0;
  double drawnShare = 0;
  long transitions = 0;
};

struct Summary {
  Animating phone;
  Animating desktop;
  double idleMs = 0;
  double idleAllocations = -1;
  double idleRedrawnMs = 0;
  double idleRedrawnAllocations = -1;
  double referenceMs = 0;
};
Summary summary;

// Frames while transitions run back to back: each click starts the next one as soon as the last
// has saved, so nearly every frame animates something.
void FramesWhileAnimating(benchmark::State& state, WindowSize size, Animating& result) {
  Game game(size);
  std::vector<double> cpu;
  cpu.reserve(static_cast<std::size_t>(state.max_iterations));
  long transitions = 0;
  std::uint64_t drawnBefore = game.window->FramesDrawn();
  for (auto _ : state) {
    if (!game.controller->TransitionRunning()) {
      game.NextTransitionIfIdle();
      ++transitions;
    }
    cpu.push_back(game.Frame());
  }
  result.p50 = Percentile(cpu, 0.50);
  result.p99 = Percentile(cpu, 0.99);
  result.drawnShare = static_cast<double>(game.window->FramesDrawn() - drawnBefore) /
                      static_cast<double>(state.iterations());
  result.transitions = transitions;
  state.counters["p50_ms"] = result.p50;
  state.counters["p99_ms"] = result.p99;
  state.counters["p99/budget"] = result.p99 / FrameBudgetMs;
  state.counters["transitions"] = static_cast<double>(transitions);
  state.counters["drawn"] = result.drawnShare;
}

void BM_FrameWhileAnimating(benchmark::State& state) {
  FramesWhileAnimating(state, Phone, summary.phone);
}
BENCHMARK(BM_FrameWhileAnimating)->Iterations(1800)->Unit(benchmark::kMillisecond);

void BM_FrameWhileAnimatingDesktop(benchmark::State& state) {
  FramesWhileAnimating(state, Desktop, summary.desktop);
}
BENCHMARK(BM_FrameWhileAnimatingDesktop)->Iterations(1800)->Unit(benchmark::kMillisecond);

// Frames with nothing to do: the passage is on screen and the player reads it. `redrawn`: each
// one drawn all the same.
void IdleFrames(benchmark::State& state, bool redrawn, double& ms, double& allocationsPerFrame) {
  Game game;
  for (int i = 0; i < 120; ++i) {
    game.Frame(true); // caches warm: text rendered, textures uploaded and scaled
  }
  std::vector<double> cpu;
  cpu.reserve(static_cast<std::size_t>(state.max_iterations));
  long before = allocations.load();
  for (auto _ : state) {
    cpu.push_back(game.Frame(redrawn));
  }
  long made = allocations.load() - before;
  ms = Percentile(cpu, 0.5);
  allocationsPerFrame = static_cast<double>(made) / static_cast<double>(state.iterations());
  state.counters["p50_ms"] = ms;
  state.counters["allocs/frame"] = allocationsPerFrame;
}

void BM_IdleFrame(benchmark::State& state) {
  IdleFrames(state, false, summary.idleMs, summary.idleAllocations);
}
BENCHMARK(BM_IdleFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_IdleFrameRedrawn(benchmark::State& state) {
  IdleFrames(state, true, summary.idleRedrawnMs, summary.idleRedrawnAllocations);
}
BENCHMARK(BM_IdleFrameRedrawn)->Iterations(600)->Unit(benchmark::kMillisecond);

// The reference: the window front end drawing one full-screen picture and nothing else.
void BM_PictureOnlyFrame(benchmark::State& state) {
  Game game;
  game.engine->Create<Platform::Image>(); // on top of the screen: hide it under one picture
  auto& cover = game.engine->Create<Platform::Image>();
  cover.rectTransform().Stretch();
  auto load = game.engine->Assets().LoadPicture(u"room_a");
  cover.sprite = load.Result().picture;
  for (auto& root : game.engine->Roots()) {
    root->SetActive(root.get() == &cover);
  }
  std::vector<double> cpu;
  cpu.reserve(static_cast<std::size_t>(state.max_iterations));
  for (int i = 0; i < 10; ++i) {
    game.Frame(true);
  }
  for (auto _ : state) {
    cpu.push_back(game.Frame(true));
  }
  summary.referenceMs = Percentile(cpu, 0.5);
  state.counters["p50_ms"] = summary.referenceMs;
}
BENCHMARK(BM_PictureOnlyFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  std::printf("video driver: %s; processors: %u (the frame runs on one)\n",
              videoDriver.empty() ? "none" : videoDriver.c_str(), Platform::ParallelLanes());
  for (auto [name, size, animating] : {std::tuple{"phone", Phone, summary.phone},
                                       std::tuple{"desktop", Desktop, summary.desktop}}) {
    if (animating.transitions == 0) {
      continue;
    }
    double ratio = animating.p99 / FrameBudgetMs;
    std::printf("animating frame CPU (software renderer, %s %dx%d, %ld transitions, %.0f%% of the "
                "frames drawn): p50 %.2f ms, p99 %.2f ms; p99 / 16.7 ms budget = %.3f (goal <= "
                "%.2f: p99 <= %.0f ms) %s\n",
                name, size.width, size.height, animating.transitions, animating.drawnShare * 100,
                animating.p50, animating.p99, ratio, GoalP99Ms / FrameBudgetMs, GoalP99Ms,
                animating.p99 <= GoalP99Ms ? "ok" : "MISSED");
  }
  if (summary.idleAllocations >= 0) {
    std::printf("idle frame: p50 %.2f ms, %.2f allocations per frame (goal 0) %s\n", summary.idleMs,
                summary.idleAllocations, summary.idleAllocations == 0 ? "ok" : "MISSED");
  }
  if (summary.idleRedrawnAllocations >= 0) {
    std::printf("idle frame drawn all the same: p50 %.2f ms, %.2f allocations per frame\n",
                summary.idleRedrawnMs, summary.idleRedrawnAllocations);
  }
  if (summary.referenceMs > 0) {
    std::printf("reference, one full-screen picture and nothing else, drawn: p50 %.2f ms; idle "
                "game screen drawn / reference = %.2f\n",
                summary.referenceMs, summary.idleRedrawnMs / summary.referenceMs);
  }
  benchmark::Shutdown();
  return 0;
}
