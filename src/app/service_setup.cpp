/*
 * Turns settings into the configurations of the local services, builds those services and wires
 * them together. MakeLocalServices opens the event store, makes the remote services, lays their
 * active values over the settings and only then makes the ad provider, so that it starts with
 * those values. A listener repeats the last two steps on a later activation, reconfiguring the
 * living provider instead of making a new one. The analytics client and the social recorder share
 * one store and the same installation and session ids.
 */
#include "app/service_setup.hpp"

#include <algorithm>
#include <chrono>

#include "app/usage_consent.hpp"
#include "orvanel_version.hpp"
#include "platform/local/service_files.hpp"
#include "platform/log.hpp"

namespace Orvanel::App {

namespace Local = Platform::Local;

// Used both to make the house ads and to reconfigure them after an activation, so a field added
// here takes effect on both paths.
Local::HouseAdsConfig HouseAdsConfigFrom(const Settings& settings) {
  Local::HouseAdsConfig config;
  config.loadDelaySeconds = settings.GetDouble("ads.load_delay");
  config.fillRate = settings.GetDouble("ads.fill_rate");
  // A negative seed wraps modulo 2^64: -1 becomes 18446744073709551615.
  config.seed = static_cast<std::uint64_t>(settings.GetInt("ads.seed"));
  config.durationSeconds = settings.GetDouble("ads.duration");
  return config;
}

// Shared by the launch and by ShowConfig, so that the printed state is read with the same folder,
// address and bundled file.
Local::RemoteServicesConfig RemoteConfigFrom(const Settings& settings,
                                             const std::filesystem::path& dataFolder,
                                             const std::filesystem::path& assets) {
  Local::RemoteServicesConfig config;
  config.dataFolder = dataFolder;
  config.configUrl = settings.GetString("remote_config.url");
  // One bound for the whole fetch, a hanging or slowly dripping server included: the splash waits
  // for it, and after it boot goes on as after any failed fetch.
  auto total = std::chrono::milliseconds(
      static_cast<std::int64_t>(settings.GetDouble("remote_config.timeout") * 1000));
  config.http.totalTimeout = total;
  // Connecting may not outlast the whole fetch: with a timeout of 0.1 the total is 100 ms, and a
  // longer connect timeout is cut to that.
  config.http.connectTimeout = std::min(config.http.connectTimeout, total);
  config.bundledConfig = assets / "remote_config.json";
  return config;
}

// Decides by the origin text that Settings keeps, so the words compared here must match those that
// Settings::Load writes. RemoteOrigin is accepted too, or a second activation could not replace
// the values of the first.
bool RemoteMayOverride(const Settings& settings, std::string_view name) {
  if (name.rfind("ads.", 0) != 0) {
    return false;
  }
  std::string origin = settings.Origin(name);
  if (origin.empty()) {
    return true; // no such setting: the override says so
  }
  // Defaults < settings file < remote configuration < environment < command line.
  return origin == "default" || origin.rfind("file ", 0) == 0 || origin == RemoteOrigin;
}

// Each value stands alone: one that is refused is logged, and the rest are still applied.
void ApplyRemoteValues(Settings& settings, const Platform::Remote::ConfigValues& values) {
  for (const auto& [name, value] : values) {
    if (!RemoteMayOverride(settings, name)) {
      continue;
    }
    std::string error;
    if (!settings.Override(name, value, RemoteOrigin, error)) {
      Platform::Log::Error("Remote configuration: " + error);
    }
  }
}

std::string AppVersion() {
  return ORVANEL_VERSION;
}

// Android compilers define __linux__ as well, so the Android test has to come before the Linux
// one.
std::string PlatformName() {
#if defined(__EMSCRIPTEN__)
  return "web";
#elif defined(__ANDROID__)
  return "android";
#elif defined(__linux__)
  return "linux";
#elif defined(__APPLE__)
  return "macos";
#elif defined(_WIN32)
  return "windows";
#else
  return "other";
#endif
}

bool LocalServices::SharingUsageData() const {
  return analytics && analytics->Enabled();
}

void LocalServices::ShareUsageData(bool share) {
  // The answer is written first, but a failed write does not stop it: it still takes effect for
  // this run and is only missing at the next launch.
  std::string error = WriteUsageConsent(dataFolder, share);
  if (!error.empty()) {
    Platform::Log::Error("Analytics: the answer to sharing usage data could not be kept: " + error);
  }
  if (share && !analyticsAllowed) {
    Platform::Log::Info("Analytics: the setting analytics.enabled is false; nothing is shared.");
  }
  if (analytics) {
    analytics->SetEnabled(share && analyticsAllowed);
  }
}

LocalServices::~LocalServices() {
  // The session's end event goes into the store before anything else closes.
  if (analytics) {
    analytics->Shutdown(); // gives up an upload under way: quitting never waits on the network
  }
  if (remote) {
    remote->LocalConfig().CancelFetches();
  }
  // These go while the engine is still there. The remaining members are destroyed in reverse order
  // of declaration, so the events pointer is let go after the analytics client and the remote
  // services.
  review.reset();
  social.reset();
  ads.reset();
}

namespace {

// The lambdas capture nothing, so they convert to the plain function pointers of AdsProvider. The
// cast in reconfigure holds only for an object made by the same row.
const AdsProvider AdsProviderTable[] = {
    {.name = "house ads",
     .make = [](Platform::Engine& engine,
                const Settings& settings) -> std::shared_ptr<Platform::Ads::IAdsSdk> {
       return std::make_shared<Local::HouseAds>(engine, HouseAdsConfigFrom(settings));
     },
     .reconfigure =
         [](Platform::Ads::IAdsSdk& sdk, const Settings& settings) {
           static_cast<Local::HouseAds&>(sdk).Configure(HouseAdsConfigFrom(settings));
         }},
};

} // namespace

std::span<const AdsProvider> AdsProviders() {
  return AdsProviderTable;
}

// A failed installation id or event store is logged and the rest is still built, so events may be
// null in the result.
std::unique_ptr<LocalServices> MakeLocalServices(Platform::Engine& engine, Settings& settings,
                                                 const LocalServicesRequest& request) {
  auto services = std::make_unique<LocalServices>();
  std::string error;
  services->installationId = Local::InstallationId(request.dataFolder, error);
  if (!error.empty()) {
    Platform::Log::Error("Remote services: " + error);
  }
  services->sessionId = Local::RandomUuid();

  std::string storeError;
  services->events =
      Local::AnalyticsStore::Open(request.dataFolder / Local::AnalyticsFileName, storeError);
  if (!services->events) {
    Platform::Log::Error("Analytics: " + storeError);
  }

  auto remoteConfig = RemoteConfigFrom(settings, request.dataFolder, request.assets);
  remoteConfig.storeChecks = request.storeChecks;
  bool eventsOpen = services->events != nullptr;
  // The check captures copies of the outcome, not the services, so it can run on a worker without
  // touching them.
  remoteConfig.storeChecks.push_back([eventsOpen, storeError] {
    return eventsOpen ? std::string() : "the event store is not open: " + storeError;
  });
  services->remote = std::make_shared<Local::LocalRemoteServices>(remoteConfig);

  // The values in force since an earlier launch count from the start of this one.
  ApplyRemoteValues(settings, services->remote->LocalConfig().ActiveValues());
  // Made after the remote values are in the settings, since make reads the ads.* settings once.
  // The row lies in a static table, so the reference the listener keeps stays valid.
  const AdsProvider& adsProvider = AdsProviders().front();
  services->adsProvider = &adsProvider;
  services->ads = adsProvider.make(engine, settings);
  // A weak pointer, so that the listener held by the remote configuration does not keep the ad
  // provider alive after the services let go of it.
  std::weak_ptr<Platform::Ads::IAdsSdk> ads = services->ads;
  Settings* live = &settings;
  services->remote->LocalConfig().AddActivationListener(
      [ads, live, &adsProvider](const Platform::Remote::ConfigValues& values) {
        ApplyRemoteValues(*live, values);
        if (auto sdk = ads.lock()) {
          adsProvider.reconfigure(*sdk, *live);
        }
      });

  services->dataFolder = request.dataFolder;
  // ApplyRemoteValues passes only ads.* names, so an activation cannot switch this on or off.
  services->analyticsAllowed = settings.GetBool("analytics.enabled");
  Local::AnalyticsClientConfig analytics;
  analytics.store = services->events;
  analytics.installationId = services->installationId;
  analytics.sessionId = services->sessionId;
  analytics.appVersion = AppVersion();
  analytics.platform = PlatformName();
  // The declared bounds start at 1, so the casts here and for the limits below get no negative
  // number; 3650 days also fits an int.
  analytics.batchSize = static_cast<std::size_t>(settings.GetInt("analytics.batch_size"));
  analytics.enabled =
      services->analyticsAllowed && ReadUsageConsent(request.dataFolder).value_or(true);
  analytics.uploadBacklog = settings.GetBool("analytics.upload_backlog");
  analytics.allowInsecure = settings.GetBool("analytics.allow_insecure");
  analytics.limits.maxEvents = static_cast<std::size_t>(settings.GetInt("analytics.max_events"));
  analytics.limits.maxAgeDays = static_cast<int>(settings.GetInt("analytics.max_age_days"));
  if (services->events) {
    // Nothing is kept, from the social recorder either, before the player's answer is known.
    services->events->SetRecording(analytics.enabled);
  }
  services->analytics = std::make_shared<Local::LocalAnalyticsClient>(analytics);

  services->social = std::make_shared<Local::LocalSocialSdk>(
      engine, Local::SocialConfig{services->events, services->installationId, services->sessionId,
                                  AppVersion(), PlatformName()});
  services->review = std::make_shared<Local::LocalReviewApi>(
      engine, Local::ReviewConfig{settings.GetBool("review.available"), request.dataFolder});
  return services;
}

std::string PageAddress(const Settings& settings, std::string_view name,
                        const std::filesystem::path& assets) {
  std::string address = settings.GetString(name);
  if (!address.empty()) {
    return address;
  }
  // Takes what follows the first dot: "pages.terms" gives "terms" and so assets/pages/terms.html.
  std::string page(name.substr(name.find('.') + 1));
  std::error_code ignored;
  std::filesystem::path file =
      std::filesystem::weakly_canonical(assets / "pages" / (page + ".html"), ignored);
  return "file://" + file.string();
}

BootScreenOptions BootOptionsFrom(const LocalServices& services, const Settings& settings) {
  BootScreenOptions options;
  options.ads = services.ads;
  options.remote = services.remote;
  options.analytics = services.analytics;
  options.social = services.social;
  options.review = services.review;
  // The endpoint and adUnitId are copied as they are now; only currentAdUnit below reads the
  // settings anew at each call.
  options.analyticsConfig = {settings.GetString("analytics.endpoint"),
                             settings.GetString("analytics.api_key")};
  options.adUnitId = settings.GetString("ads.diamond_unit");
  // Settings outlive the services (MakeLocalServices): an activated remote unit is in them.
  const Settings* live = &settings;
  options.currentAdUnit = [live] { return live->GetString("ads.diamond_unit"); };
  return options;
}

} // namespace Orvanel::App
