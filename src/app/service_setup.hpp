#pragma once
// The local services of one run, made from the settings: the ad provider, the remote
// service suite, the analytics client and social recorder over the event store, and the rating
// dialog. Activated remote values override the ads.* settings: those activated at an earlier
// launch when the services are made, and a new activation as soon as it is in force.
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/boot_screen.hpp"
#include "app/settings.hpp"
#include "platform/ads.hpp"
#include "platform/engine.hpp"
#include "platform/local/analytics_client.hpp"
#include "platform/local/analytics_store.hpp"
#include "platform/local/house_ads.hpp"
#include "platform/local/remote_services.hpp"
#include "platform/local/review_dialog.hpp"
#include "platform/local/social_recorder.hpp"

namespace Orvanel::App {

inline constexpr const char* RemoteOrigin = "remote configuration";

Platform::Local::HouseAdsConfig HouseAdsConfigFrom(const Settings& settings);
Platform::Local::RemoteServicesConfig RemoteConfigFrom(const Settings& settings,
                                                       const std::filesystem::path& dataFolder,
                                                       const std::filesystem::path& assets);

// Puts the remote values named like ads.* settings in force in `settings`, where no higher source
// set them: remote configuration beats the defaults and the settings file, and is beaten by the
// environment and the command line. A value that does not fit its setting is logged and leaves
// the setting as it was. Other names are not settings and are left alone.
void ApplyRemoteValues(Settings& settings, const Platform::Remote::ConfigValues& values);
// Whether a remote value of this name may replace the setting's present value.
bool RemoteMayOverride(const Settings& settings, std::string_view name);

// The ad providers the game can use, typed as the interface it sees; the first is used. A new
// provider is a row: how to make it from the settings, and how it takes the settings again when
// a remote activation has put new ads.* values in force.
struct AdsProvider {
  std::string_view name;
  std::shared_ptr<Platform::Ads::IAdsSdk> (*make)(Platform::Engine& engine,
                                                  const Settings& settings);
  // `sdk` is what `make` returned.
  void (*reconfigure)(Platform::Ads::IAdsSdk& sdk, const Settings& settings);
};
std::span<const AdsProvider> AdsProviders();

struct LocalServices {
  // Destroy before the engine: the ads, social and review backends draw in it.
  ~LocalServices();

  // The menu's "Share anonymous usage data": whether events are recorded now, and the player's
  // new answer (kept for later launches; off deletes the stored events at once). With the
  // setting analytics.enabled false nothing is shared whatever the answer.
  bool SharingUsageData() const;
  void ShareUsageData(bool share);

  std::filesystem::path dataFolder;
  bool analyticsAllowed = true; // the setting analytics.enabled
  std::string installationId;
  std::string sessionId;
  std::shared_ptr<Platform::Local::AnalyticsStore> events;
  std::shared_ptr<Platform::Ads::IAdsSdk> ads;
  const AdsProvider* adsProvider = nullptr; // the row `ads` was made by
  std::shared_ptr<Platform::Local::LocalRemoteServices> remote;
  std::shared_ptr<Platform::Local::LocalAnalyticsClient> analytics;
  std::shared_ptr<Platform::Local::LocalSocialSdk> social;
  std::shared_ptr<Platform::Local::LocalReviewApi> review;
};

struct LocalServicesRequest {
  std::filesystem::path dataFolder;
  std::filesystem::path assets;
  // Further stores the dependency check asks about (run on a worker): each names its problem,
  // or returns "" when the store is open.
  std::vector<std::function<std::string()>> storeChecks;
};

// `settings` must outlive the services: a later activation writes into it.
std::unique_ptr<LocalServices> MakeLocalServices(Platform::Engine& engine, Settings& settings,
                                                 const LocalServicesRequest& request);

// What events carry as app_version and platform.
std::string AppVersion();
std::string PlatformName();

// The address of a page setting (pages.terms, pages.privacy): the setting when set, else the
// bundled page assets/pages/<terms|privacy>.html as a file: address.
std::string PageAddress(const Settings& settings, std::string_view name,
                        const std::filesystem::path& assets);

// The boot screen's services and settings from these local services; the story objects and
// the reward are the caller's to add.
BootScreenOptions BootOptionsFrom(const LocalServices& services, const Settings& settings);

} // namespace Orvanel::App
