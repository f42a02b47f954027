#include "services/bootstrap.hpp"

#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "platform/tween.hpp"
#include "services/firebase_adapter.hpp"

namespace Orvanel {

namespace {

constexpr int TargetFrameRate = 60;
constexpr float SplashScale = 1.1F;
constexpr double SplashSeconds = 3;
const char* const GameScene = "Game";

} // namespace

Bootstrap::Bootstrap(BootstrapOptions options)
    : background(options.background), adapter(options.adapter), ads(std::move(options.ads)),
      splashPicture(std::move(options.splashPicture)) {
  StartSequence(StartUp());
}

Platform::Sequence Bootstrap::StartUp() {
  // The mark goes on the parent: every service object placed beside this one survives too.
  if (parent() != nullptr) {
    parent()->DontDestroyOnLoad();
  } else {
    DontDestroyOnLoad();
  }
  engine().SetTargetFrameRate(TargetFrameRate);
  if (ads) {
    // Before Initialize, so that even its completion handler arrives on the main thread.
    ads->SetRaiseAdEventsOnMainThread(true);
    ads->Initialize(OnAdsInitialized);
  }
  if (adapter != nullptr) {
    Platform::Sequence init = adapter->Init();
    co_await init;
  } else {
    Platform::Log::Error("No remote services adapter; starting without remote configuration.");
  }
  Platform::Sequence game = StartGame();
  co_await game;
}

void Bootstrap::OnAdsInitialized(const Platform::Ads::InitializationStatus& status) {
  for (const auto& [name, adapterStatus] : status.adapterStatusMap) {
    if (adapterStatus.initializationState == Platform::Ads::AdapterState::NotReady) {
      Platform::Log::Info("Adapter: " + name + " not ready.");
    } else {
      Platform::Log::Info("Adapter: " + name + " is initialized.");
    }
  }
}

Platform::Sequence Bootstrap::StartGame() {
  if (background != nullptr) {
    auto splash = engine().Tweens().Scale(*background, SplashScale, SplashSeconds);
    co_await splash;
  }
  auto load = engine().LoadScene(GameScene);
  co_await load;
  background = nullptr; // the splash belonged to the boot screen, which is gone now
  if (!splashPicture.empty()) {
    engine().Assets().Forget(splashPicture);
  }
}

} // namespace Orvanel
