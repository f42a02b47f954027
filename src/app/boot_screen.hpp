#pragma once
// The boot screen, authored in code: a kept-alive parent carrying the service objects, the
// persistent story objects, and the splash picture that Bootstrap scales before it loads "Game".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ads.hpp"
#include "platform/analytics_client.hpp"
#include "platform/engine.hpp"
#include "platform/remote.hpp"
#include "platform/review.hpp"
#include "platform/social.hpp"
#include "platform/ui.hpp"
#include "services/analytics.hpp"

namespace Orvanel {
class Bootstrap;
class FirebaseAdapter;
class Facebook;
class Review;
namespace Ad {
class Rewarded;
}
} // namespace Orvanel

namespace Orvanel::App {

inline constexpr const char* BootSceneKey = "Boot";
inline constexpr const char16_t* SplashPictureKey = u"splash";

struct BootScreenOptions {
  std::shared_ptr<Platform::Ads::IAdsSdk> ads;
  std::shared_ptr<Platform::Remote::IRemoteServices> remote;
  std::shared_ptr<Platform::IAnalyticsClient> analytics;
  std::shared_ptr<Platform::ISocialSdk> social;
  std::shared_ptr<Platform::IReviewApi> review;
  AnalyticsConfig analyticsConfig;
  std::string adUnitId; // ads.diamond_unit
  // The ad unit in force at each load (an activated remote value applies to the next load).
  std::function<std::string()> currentAdUnit;
  // The saved LaunchFirstTime. Default: the saved-state store's.
  std::function<std::int32_t()> launchFirstTime;
  // Each earned ad reward. Default: the story controller's AdDiamondPaid().
  std::function<void()> onReward;
  // Creates Loader, LoaderInfo, LevelEngine, SavedData, MainViewController and Debuger (they keep
  // themselves alive); called after the service objects exist.
  std::function<void(Platform::Engine&, Platform::Object& keptParent)> createStoryObjects;
};

struct BootScreen {
  Platform::Object* services = nullptr; // the kept-alive parent
  FirebaseAdapter* adapter = nullptr;
  Bootstrap* bootstrap = nullptr;
  Analytics* analytics = nullptr;
  Facebook* facebook = nullptr;
  Review* review = nullptr;
  Ad::Rewarded* rewarded = nullptr;
  Platform::Image* splash = nullptr;
};

BootScreen BuildBootScreen(Platform::Engine& engine, const BootScreenOptions& options);

// Registers the boot screen as the scene BootSceneKey.
void AddBootScene(Platform::Engine& engine, BootScreenOptions options);

} // namespace Orvanel::App
