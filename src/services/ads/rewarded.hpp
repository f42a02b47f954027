#pragma once
// The rewarded diamond ad: keeps one loaded ad ready, shows it on request, passes an earned
// reward on as one diamond, and asks for the next ad at once.
#include <functional>
#include <memory>
#include <string>

#include "platform/ads.hpp"
#include "platform/engine.hpp"

namespace Orvanel::Ad {

struct RewardedOptions {
  std::shared_ptr<Platform::Ads::IAdsSdk> ads;
  std::string adUnitId; // the setting ads.diamond_unit
  // Receives each earned reward (the game passes the story controller's AdDiamondPaid()).
  // Without one a reward is logged as an error and pays nothing.
  std::function<void()> onReward;
  // The ad unit in force now, asked at every load (a remote configuration may change it while the
  // game runs). Default: `adUnitId` for the whole run.
  std::function<std::string()> currentAdUnit;
  // Called when an ad shown is closed before it earned its reward (the player closed it early):
  // the game says why no diamond came. Optional.
  std::function<void()> onClosedUnpaid;
};

class Rewarded : public Platform::Object {
public:
  static inline Rewarded* instance = nullptr;

  explicit Rewarded(RewardedOptions options);
  ~Rewarded() override;

  void ShowDiamondAd();

  std::string _adUnitDiamondId; // the unit of the last load
  std::shared_ptr<Platform::Ads::IRewardedAd> _rewardedAdDiamond;

private:
  void LoadDiamodAd();
  static void DestroyAd(std::shared_ptr<Platform::Ads::IRewardedAd>& rewardedAd);
  void OnAdLoaded(std::shared_ptr<Platform::Ads::IRewardedAd> ad,
                  const std::optional<Platform::Ads::AdError>& error);
  static void RegisterEventHandlers(Platform::Ads::IRewardedAd& ad);

  std::shared_ptr<Platform::Ads::IAdsSdk> ads;
  std::function<void()> onReward;
  std::function<void()> onClosedUnpaid;
  std::function<std::string()> currentAdUnit;
  // Load handlers outlive a destroyed controller: they check this first.
  std::shared_ptr<Rewarded*> self;
};

} // namespace Orvanel::Ad
