#pragma once
// The ads SDK: initialisation with adapter states, rewarded ads loaded by ad unit, shown with a
// reward handler, released through Destroy. Events (the load handler, the reward handler and the
// ad's own events) are raised on the thread the provider works on unless the main-thread switch
// is on, in which case they all arrive on the engine's main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Orvanel::Platform::Ads {

enum class AdapterState { NotReady, Ready };

struct AdapterStatus {
  AdapterState initializationState = AdapterState::NotReady;
  std::string description;
};

struct InitializationStatus {
  // Keyed by adapter class name; enumerated in key order.
  std::map<std::string, AdapterStatus> adapterStatusMap;
};

struct AdRequest {};

struct AdError {
  int code = 0;
  std::string message;
  std::string ToString() const; // "<message> (code <code>)"
};

struct ResponseInfo {
  std::string responseId;
  std::string adapterClassName;
  std::string adUnitId;
  std::string ToString() const;
};

struct AdValue {
  std::int64_t value = 0; // in micros of the currency
  std::string currencyCode;
};

struct Reward {
  std::string type;
  double amount = 0;
};

// The handlers an ad raises while it is shown. Each may be empty.
struct RewardedAdEvents {
  std::function<void(const AdValue&)> paid;
  std::function<void()> impressionRecorded;
  std::function<void()> clicked;
  std::function<void()> fullScreenContentOpened;
  std::function<void()> fullScreenContentClosed;
  std::function<void(const std::optional<AdError>&)> fullScreenContentFailed;
};

class IRewardedAd {
public:
  virtual ~IRewardedAd() = default;
  virtual bool CanShowAd() const = 0;
  // The reward handler runs when the player has earned the reward; never when the ad closes early.
  virtual void Show(std::function<void(const Reward&)> onUserEarnedReward) = 0;
  // Releases the ad. An ad on screen finishes its presentation (reward included) first.
  virtual void Destroy() = 0;
  virtual std::optional<ResponseInfo> GetResponseInfo() const = 0;
  virtual RewardedAdEvents& Events() = 0;
};

using LoadHandler =
    std::function<void(std::shared_ptr<IRewardedAd> ad, std::optional<AdError> error)>;

class IAdsSdk {
public:
  virtual ~IAdsSdk() = default;
  virtual void SetRaiseAdEventsOnMainThread(bool onMainThread) = 0;
  virtual void Initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;
  virtual void LoadRewardedAd(const std::string& adUnitId, const AdRequest& request,
                              LoadHandler onLoaded) = 0;
};

} // namespace Orvanel::Platform::Ads
