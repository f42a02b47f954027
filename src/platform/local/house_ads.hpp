#pragma once
// The house-ad provider: rewarded ads of our own, drawn full screen inside the game. A load
// completes after the load delay and fills with the fill rate (seeded, so tests can rely on it);
// a shown ad counts down its duration, grants the reward at the end and closes itself; closing
// it early earns nothing. An ad released while on screen finishes its presentation first.
// Destroy the provider before the engine it was given.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ads.hpp"
#include "platform/engine.hpp"

namespace Orvanel::Platform::Local {

inline constexpr const char* HouseAdsAdapter = "HouseAds";
// The ad's full-screen picture in the assets; without it the ad shows words only.
inline constexpr const char16_t* HouseAdPictureKey = u"house_ad";

struct HouseAdsConfig {
  double loadDelaySeconds = 1; // ads.load_delay
  double fillRate = 1;         // ads.fill_rate, 0 to 1
  std::uint64_t seed = 0;      // ads.seed; 0 draws one from the system
  double durationSeconds = 5;  // ads.duration
};

class HouseAds : public Ads::IAdsSdk {
public:
  HouseAds(Engine& engine, HouseAdsConfig config);
  ~HouseAds() override;

  void SetRaiseAdEventsOnMainThread(bool onMainThread) override;
  void Initialize(std::function<void(const Ads::InitializationStatus&)> onComplete) override;
  void LoadRewardedAd(const std::string& adUnitId, const Ads::AdRequest& request,
                      Ads::LoadHandler onLoaded) override;

  // Later loads and shows use these values (a new seed restarts the fill sequence).
  void Configure(HouseAdsConfig config);
  HouseAdsConfig Config() const;

  struct Shared;

private:
  std::shared_ptr<Shared> shared;
};

} // namespace Orvanel::Platform::Local
