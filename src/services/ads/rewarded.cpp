#include "services/ads/rewarded.hpp"

#include <memory>

#include "platform/log.hpp"

namespace Orvanel::Ad {

namespace {

using Platform::Log;
namespace Ads = Platform::Ads;

void PayNothing() {
  Log::Error("Rewarded ad reward arrived without a reward handler; no diamond added.");
}

} // namespace

Rewarded::Rewarded(RewardedOptions options)
    : _adUnitDiamondId(std::move(options.adUnitId)), ads(std::move(options.ads)),
      onReward(options.onReward ? std::move(options.onReward) : PayNothing),
      onClosedUnpaid(std::move(options.onClosedUnpaid)),
      currentAdUnit(std::move(options.currentAdUnit)), self(std::make_shared<Rewarded*>(this)) {
  if (instance != nullptr) {
    Destroy(); // a duplicate: the registered controller already keeps an ad ready
    return;
  }
  instance = this;
  LoadDiamodAd();
}

Rewarded::~Rewarded() {
  *self = nullptr;
  if (instance == this) {
    instance = nullptr;
  }
}

void Rewarded::ShowDiamondAd() {
  if (_rewardedAdDiamond && _rewardedAdDiamond->CanShowAd()) {
    Log::Info("Showing diamond rewarded ad.");
    // Every reward is one diamond, whatever type and amount the ad carries. An ad closed before
    // its reward (the SDK closes it after the reward when it ran to its end) is said to the
    // player, so that a missing diamond is not a mystery.
    auto paid = std::make_shared<bool>(false);
    auto& events = _rewardedAdDiamond->Events();
    events.fullScreenContentClosed = [paid, unpaid = onClosedUnpaid] {
      Log::Info("Rewarded ad full screen content closed.");
      if (!*paid && unpaid) {
        unpaid();
      }
    };
    _rewardedAdDiamond->Show([pay = onReward, paid](const Ads::Reward&) {
      *paid = true;
      pay();
    });
  } else {
    Log::Error("Rewarded ad is not ready yet.");
  }
  // The ad on screen keeps delivering its events and reward after its handle is released here.
  LoadDiamodAd();
}

void Rewarded::LoadDiamodAd() {
  DestroyAd(_rewardedAdDiamond);
  Log::Info("Loading rewarded ad.");
  if (!ads) {
    Log::Error("Rewarded ad failed to load an ad with error : no ads SDK");
    return;
  }
  if (currentAdUnit) {
    _adUnitDiamondId = currentAdUnit();
  }
  std::weak_ptr<Rewarded*> guard = self;
  ads->LoadRewardedAd(
      _adUnitDiamondId, Ads::AdRequest{},
      [guard](std::shared_ptr<Ads::IRewardedAd> ad, std::optional<Ads::AdError> error) {
        auto alive = guard.lock();
        if (alive && *alive != nullptr) {
          (*alive)->OnAdLoaded(std::move(ad), error);
        } else if (ad) {
          ad->Destroy(); // nobody is left to show it
        }
      });
}

// Takes the handle by reference so that the caller's own member is null afterwards; on the first
// load it is null already and nothing happens.
void Rewarded::DestroyAd(std::shared_ptr<Ads::IRewardedAd>& rewardedAd) {
  if (!rewardedAd) {
    return;
  }
  Log::Info("Destroying rewarded ad.");
  rewardedAd->Destroy();
  rewardedAd = nullptr;
}

void Rewarded::OnAdLoaded(std::shared_ptr<Ads::IRewardedAd> ad,
                          const std::optional<Ads::AdError>& error) {
  if (error) {
    Log::Error("Rewarded ad failed to load an ad with error : " + error->ToString());
    return;
  }
  if (!ad) {
    Log::Error("Unexpected error: Rewarded load event fired with null ad and null error.");
    return;
  }
  auto info = ad->GetResponseInfo();
  Log::Info("Rewarded ad loaded with response : " + (info ? info->ToString() : std::string()));
  _rewardedAdDiamond = std::move(ad);
  RegisterEventHandlers(*_rewardedAdDiamond);
}

// These handlers capture nothing, so they do not depend on the controller's lifetime. The reward
// does not come through here but through the callback given to Show.
void Rewarded::RegisterEventHandlers(Ads::IRewardedAd& ad) {
  auto& events = ad.Events();
  events.paid = [](const Ads::AdValue& value) {
    Log::Info("Rewarded ad paid " + std::to_string(value.value) + " " + value.currencyCode + ".");
  };
  events.impressionRecorded = [] { Log::Info("Rewarded ad recorded an impression."); };
  events.clicked = [] { Log::Info("Rewarded ad was clicked."); };
  events.fullScreenContentOpened = [] { Log::Info("Rewarded ad full screen content opened."); };
  events.fullScreenContentClosed = [] { Log::Info("Rewarded ad full screen content closed."); };
  events.fullScreenContentFailed = [](const std::optional<Ads::AdError>& error) {
    Log::Error("Rewarded ad failed to open full screen content with error : " +
               (error ? error->ToString() : std::string()));
  };
}

} // namespace Orvanel::Ad
