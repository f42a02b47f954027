// The demo launched as the application launches it, headless, over the real picture files: the
// first passage's pictures decode while the splash shows, so the very frame that builds the game
// screen already shows the background and the portrait.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/application.hpp"
#include "app/game_launch.hpp"
#include "app/settings.hpp"
#include "local_fixtures.hpp"
#include "platform/assets.hpp"
#include "platform/headless/headless_front_end.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Testing {
namespace {

std::string SpriteKey(const Platform::Image* image) {
  return image != nullptr && image->sprite != nullptr ? image->sprite->key : std::string();
}

struct CacheCase {
  const char* name;
  std::size_t cacheBytes;
};

class StartPictures : public ::testing::TestWithParam<CacheCase> {};

TEST_P(StartPictures, AreOnTheGameScreensFirstFrame) {
  TempFolder data;
  const std::filesystem::path assets = std::filesystem::path(ORVANEL_SOURCE_DIR) / "assets";
  Platform::HeadlessFrontEnd front;
  Platform::Engine::Services services;
  auto files = std::make_shared<Platform::FileAssets>(assets, GetParam().cacheBytes);
  services.assets = files;
  services.font = front.FontMeasure();
  App::Settings settings;
  {
    Platform::Engine engine(services);
    App::GameLaunch launch(engine, settings, Platform::SqlitePreferences::OpenInMemory(),
                           App::GameLaunchRequest{data.path, assets});
    launch.Start();
    App::RunLoop loop(engine, front, true);
    // Headless, the three seconds of the splash pass in a blink of real time; on a screen they
    // last three seconds, far longer than two pictures take to decode. Let each frame's pending
    // loads land before the next, as they would have on a screen.
    auto began = std::chrono::steady_clock::now();
    while (launch.Screen() == nullptr &&
           std::chrono::steady_clock::now() - began < std::chrono::seconds(60)) {
      while (files->PendingLoads() > 0 &&
             std::chrono::steady_clock::now() - began < std::chrono::seconds(60)) {
        if (engine.Tasks().DrainMain() == 0) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }
      loop.Frame();
    }
    App::GameScreen* screen = launch.Screen();
    ASSERT_NE(screen, nullptr) << "the game screen did not come";
    // No further frame: what the frame that built the game screen shows.
    EXPECT_EQ(SpriteKey(screen->backgroundImage), "start_apartment");
    EXPECT_EQ(SpriteKey(screen->leftPortrait), "you");
    EXPECT_EQ(files->PendingLoads(), 0U) << "the game screen asked for a picture still decoding";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Caches, StartPictures,
    // With no room in the cache at all, the pictures held for the start-up display still stay.
    ::testing::Values(CacheCase{"DefaultCache", Platform::FileAssets::DefaultCacheBytes},
                      CacheCase{"NoRoom", 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Orvanel::Testing
