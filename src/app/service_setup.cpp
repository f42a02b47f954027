#include "app/service_setup.hpp"

#include <algorithm>
#include <chrono>

#include "platform/local/service_files.hpp"
#include "platform/log.hpp"

namespace Orvanel::App {

namespace Local = Platform::Local;

Local::HouseAdsConfig HouseAdsConfigFrom(const Settings& settings) {
  Local::HouseAdsConfig config;
  config.loadDelaySeconds = settings.GetDouble("ads.load_delay");
  config.fillRate = settings.GetDouble("ads.fill_rate");
  config.seed = static_cast<std::uint64_t>(settings.GetInt("ads.seed"));
  config.durationSeconds = settings.GetDouble("ads.duration");
  return config;
}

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
  config.http.connectTimeout = std::min(config.http.connectTimeout, total);
  config.bundledConfig = assets / "remote_config.json";
  return config;
}

void ApplyRemoteValues(Settings& settings, const Platform::Remote::ConfigValues& values) {
  for (const auto& [name, value] : values) {
    if (name.rfind("ads.", 0) != 0) {
      continue;
    }
    std::string error;
    if (!settings.Override(name, value, RemoteOrigin, error)) {
      Platform::Log::Error("Remote configuration: " + error);
    }
  }
}

LocalServices::~LocalServices() {
  // The session's end event goes into the store before anything else closes.
  if (analytics) {
    analytics->Shutdown();
  }
  review.reset();
  social.reset();
  ads.reset();
}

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
  remoteConfig.storeChecks.push_back([eventsOpen, storeError] {
    return eventsOpen ? std::string() : "the event store is not open: " + storeError;
  });
  services->remote = std::make_shared<Local::LocalRemoteServices>(remoteConfig);

  // The values in force since an earlier launch count from the start of this one.
  ApplyRemoteValues(settings, services->remote->LocalConfig().ActiveValues());
  services->ads = std::make_shared<Local::HouseAds>(engine, HouseAdsConfigFrom(settings));
  std::weak_ptr<Local::HouseAds> ads = services->ads;
  Settings* live = &settings;
  services->remote->LocalConfig().AddActivationListener(
      [ads, live](const Platform::Remote::ConfigValues& values) {
        ApplyRemoteValues(*live, values);
        if (auto provider = ads.lock()) {
          provider->Configure(HouseAdsConfigFrom(*live));
        }
      });

  Local::AnalyticsClientConfig analytics;
  analytics.store = services->events;
  analytics.installationId = services->installationId;
  analytics.sessionId = services->sessionId;
  analytics.batchSize = static_cast<std::size_t>(settings.GetInt("analytics.batch_size"));
  services->analytics = std::make_shared<Local::LocalAnalyticsClient>(analytics);

  services->social = std::make_shared<Local::LocalSocialSdk>(
      engine, Local::SocialConfig{services->events, services->installationId, services->sessionId});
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
  options.analyticsConfig = {settings.GetString("analytics.endpoint"),
                             settings.GetString("analytics.api_key")};
  options.adUnitId = settings.GetString("ads.diamond_unit");
  return options;
}

} // namespace Orvanel::App
