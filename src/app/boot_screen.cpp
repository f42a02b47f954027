/*
 * Builds the objects of the boot scene: the services as children of one parent, and the splash
 * picture as an object of its own. The order of creation matters, since Bootstrap is given the
 * adapter and the splash, and the story objects come last. The small functions at the top are
 * callbacks for the services. They look up the story controller or the saved data when called,
 * because neither need exist while the services are being built.
 */
#include "app/boot_screen.hpp"

#include "flow/main_view_controller.hpp"
#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "platform/sequence.hpp"
#include "save/saved_data.hpp"
#include "services/ads/rewarded.hpp"
#include "services/bootstrap.hpp"
#include "services/facebook.hpp"
#include "services/firebase_adapter.hpp"
#include "services/review.hpp"

namespace Orvanel::App {

namespace {

// A rewarded ad's reward: one diamond through the story controller.
void PayOneDiamond() {
  // Without a controller the reward is logged and lost, not kept for later.
  if (auto* controller = Story::ViewController::MainVC::MainViewController::instance) {
    controller->AdDiamondPaid();
  } else {
    Platform::Log::Error(
        "Rewarded ad reward arrived without a story controller; no diamond added.");
  }
}

// An ad closed before its end earns nothing: the player is told why.
void SayNoDiamond() {
  if (auto* controller = Story::ViewController::MainVC::MainViewController::instance) {
    controller->Tell(u"The ad was closed before its end, so it earned no diamond. Watch it to the "
                     u"end for a free diamond.");
  }
}

// The rating dialog waits while a passage change runs.
bool PassageChanging() {
  auto* controller = Story::ViewController::MainVC::MainViewController::instance;
  // With no controller there is no passage to change, so the rating dialog is not held back.
  return controller != nullptr && controller->TransitionRunning();
}

// Passed to Analytics as a function, not a value, because the saved data is created after it.
// Without saved data, 0 marks a first launch.
std::int32_t SavedLaunchFirstTime() {
  if (auto* saved = Story::JSON::SavedData::instance) {
    return saved->LaunchFirstTime();
  }
  Platform::Log::Error("No saved state: the launch counts as the first.");
  return 0;
}

Platform::Sequence ShowSplash(Platform::Image& splash) {
  // Kept in a variable because the result is read after the wait. If loading fails, the splash
  // stays a plain dark area.
  auto load = splash.engine().Assets().LoadPicture(SplashPictureKey);
  co_await load;
  if (load.Result().ok) {
    splash.sprite = load.Result().picture;
    splash.color = Platform::Colors::White;
  }
}

Platform::Image& MakeSplash(Platform::Engine& engine) {
  auto& splash = engine.Create<Platform::Image>();
  splash.name = "Splash";
  splash.rectTransform().Stretch();
  splash.preserveAspect = true;
  splash.color = Platform::Color{18, 22, 38, 255}; // until the picture is in
  // Started once the fallback colour is set, so the sequence's white is not overwritten by it.
  splash.StartSequence(ShowSplash(splash));
  return splash;
}

} // namespace

BootScreen BuildBootScreen(Platform::Engine& engine, const BootScreenOptions& options) {
  BootScreen screen;
  screen.services = &engine.Create<Platform::Object>();
  screen.services->name = "Services";
  Platform::Object& parent = *screen.services;

  // Made first, as Bootstrap below takes a pointer to it.
  screen.adapter = &parent.AddChild<FirebaseAdapter>(options.remote);
  screen.splash = &MakeSplash(engine);
  // Before the rewarded ad asks for its first ad: the ads SDK is switched to main-thread events
  // and started here.
  screen.bootstrap = &parent.AddChild<Bootstrap>(BootstrapOptions{
      screen.adapter, &screen.splash->rectTransform(), options.ads, SplashPictureKey});
  screen.analytics = &parent.AddChild<Analytics>(
      AnalyticsOptions{options.analytics, options.analyticsConfig,
                       options.launchFirstTime ? options.launchFirstTime : SavedLaunchFirstTime});
  screen.facebook = &parent.AddChild<Facebook>(options.social);
  screen.review = &parent.AddChild<Review>(options.review, PassageChanging);
  screen.rewarded = &parent.AddChild<Ad::Rewarded>(Ad::RewardedOptions{
      options.ads, options.adUnitId, options.onReward ? options.onReward : PayOneDiamond,
      options.currentAdUnit, SayNoDiamond});
  // May be left empty, and then the screen has its services without a story.
  if (options.createStoryObjects) {
    options.createStoryObjects(engine, parent);
  }
  return screen;
}

void AddBootScene(Platform::Engine& engine, BootScreenOptions options) {
  // The scene is built later than this call, so the function owns the options. They are not used
  // up by a build, and the returned pointers are not needed here.
  engine.AddScene(BootSceneKey, [options = std::move(options)](Platform::Engine& e) {
    BuildBootScreen(e, options);
  });
}

} // namespace Orvanel::App
