/*
 * Provides rewarded ads that the game draws itself, behind the same interfaces as an ad SDK.
 * LoadRewardedAd decides at once whether there is an ad and reports it after a delay; Show then
 * puts up an overlay that runs the countdown and tells the ad what happened, and the ad passes
 * this on to the game's handlers. Provider, ads and pending loads share one Shared object, which
 * can outlive the provider; its null engine pointer tells the others that the provider is gone.
 * Events go through Shared::Raise, which picks the thread, so handlers may run on a worker.
 */
#include "platform/local/house_ads.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/assets.hpp"
#include "platform/local/overlay_views.hpp"
#include "platform/log.hpp"
#include "platform/sequence.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform::Local {

namespace {

constexpr int NoFillCode = 3;
constexpr int InvalidRequestCode = 1;
constexpr int NotShowableCode = 4;
const char* const PaidCurrency = "USD";

} // namespace

struct HouseAds::Shared {
  Engine* engine = nullptr; // null once the provider is gone
  HouseAdsConfig config;
  std::mt19937_64 random;
  bool eventsOnMainThread = false;
  std::uint64_t nextAd = 1;

  // Seed 0 asks for a different run each time and joins two 32-bit device values into one of 64
  // bits. Another seed repeats the same series of fills and no-fills.
  void Seed(std::uint64_t seed) {
    random.seed(seed != 0 ? seed
                          : (static_cast<std::uint64_t>(std::random_device{}()) << 32) |
                                std::random_device{}());
  }
  bool Fills() {
    // Dropping 11 of the 64 bits leaves 53, as many as a double holds exactly, and the factor is 2
    // to the power -53. As the draw stays below 1, a fill rate of 1 always fills, and a rate of 0
    // never does.
    double draw = static_cast<double>(random() >> 11) * 0x1.0p-53; // [0, 1), same everywhere
    return draw < std::clamp(config.fillRate, 0.0, 1.0);
  }
  // Raises an SDK event where the switch says: the main thread, or a worker like a real SDK's.
  void Raise(std::function<void()> event) const {
    // Without an engine there are no workers to use, so the event runs directly on the calling
    // thread.
    if (eventsOnMainThread || engine == nullptr) {
      event();
    } else {
      engine->Tasks().RunOnWorker(std::move(event));
    }
  }
};

namespace {

class HouseRewardedAd;

// The ad on screen: a cover over the whole game with a countdown, "Learn more" and "Close".
class HouseAdOverlay : public Image {
public:
  HouseAdOverlay(std::shared_ptr<HouseRewardedAd> ad,
                 std::function<void(const Ads::Reward&)> reward, double seconds);
  void OnDestroy() override;

private:
  Sequence ShowArt();
  Sequence Present();
  void Finish(bool earned);

  std::shared_ptr<HouseRewardedAd> ad; // keeps the ad alive while it is shown
  std::function<void(const Ads::Reward&)> reward;
  double seconds;
  Label* countdown = nullptr;
  std::vector<Label*> fallback;
  // Set by whichever comes first, Finish or OnDestroy, so the ad is closed once.
  bool finished = false;
};

// One ad, good for one showing: the state goes from Ready to Showing to Done and never back. The
// overlay holds a shared pointer to it, so the game may let go of its own while the ad is on
// screen.
class HouseRewardedAd : public Ads::IRewardedAd,
                        public std::enable_shared_from_this<HouseRewardedAd> {
public:
  HouseRewardedAd(std::shared_ptr<HouseAds::Shared> shared, Ads::ResponseInfo info)
      : shared(std::move(shared)), info(std::move(info)) {}

  bool CanShowAd() const override {
    return state == State::Ready && !released && shared->engine != nullptr;
  }

  void Show(std::function<void(const Ads::Reward&)> onUserEarnedReward) override {
    // A refusal is reported through the failure event; the reward callback is dropped without
    // being called.
    if (!CanShowAd()) {
      std::string why = released                ? "the ad was released"
                        : state != State::Ready ? "the ad was already shown"
                                                : "the ad provider is gone";
      Raise(events.fullScreenContentFailed, Ads::AdError{NotShowableCode, why});
      return;
    }
    // Set before the overlay exists, so that a second Show is refused from here on.
    state = State::Showing;
    // Created last, as a root: it covers everything, input included.
    shared->engine->Create<HouseAdOverlay>(shared_from_this(), std::move(onUserEarnedReward),
                                           shared->config.durationSeconds);
  }

  void Destroy() override {
    released = true;
    // During a showing the handlers are kept, so that the closing event still reaches the game;
    // Closed clears them afterwards.
    if (state != State::Showing) {
      events = {};
    }
  }

  std::optional<Ads::ResponseInfo> GetResponseInfo() const override { return info; }
  Ads::RewardedAdEvents& Events() override { return events; }

  // From the overlay.
  void Opened() { Raise(events.fullScreenContentOpened); }
  void Impression() {
    Raise(events.impressionRecorded);
    Raise(events.paid, Ads::AdValue{0, PaidCurrency}); // house ads earn nothing
  }
  void Clicked() { Raise(events.clicked); }
  // Clearing the handlers right after raising the event loses nothing, since Raise has already
  // copied the one it needs.
  void Closed(bool raiseEvent) {
    if (raiseEvent) {
      Raise(events.fullScreenContentClosed);
    }
    state = State::Done;
    if (released) {
      events = {};
    }
  }
  void Rewarded(const std::function<void(const Ads::Reward&)>& reward) {
    if (reward) {
      // The callback is captured by copy, because the overlay that owns it is destroyed right
      // after this, perhaps before a worker gets to run it.
      shared->Raise([reward] { reward(Ads::Reward{"diamond", 1}); });
    }
  }

private:
  enum class State { Ready, Showing, Done };

  // Copies the handler and its arguments into the task, which may run after `events` is cleared.
  // An unset handler raises nothing.
  template <class F, class... Args> void Raise(const F& handler, Args... args) {
    if (handler) {
      shared->Raise([handler, args...] { handler(args...); });
    }
  }

  std::shared_ptr<HouseAds::Shared> shared;
  Ads::ResponseInfo info;
  Ads::RewardedAdEvents events;
  State state = State::Ready;
  bool released = false;
};

HouseAdOverlay::HouseAdOverlay(std::shared_ptr<HouseRewardedAd> ad,
                               std::function<void(const Ads::Reward&)> reward, double seconds)
    : ad(std::move(ad)), reward(std::move(reward)), seconds(std::max(0.0, seconds)) {
  name = "HouseAd";
  MakeFullScreenCover(*this, Color{16, 20, 36, 250});
  const Color light{240, 240, 250, 255};
  AddText(*this, u"Sponsored \u00b7 House ad", 34, {-250, 880}, {500, 60},
          Color{170, 170, 190, 255});
  // Words of their own until the ad's picture is in (or when it is missing).
  fallback.push_back(&AddText(*this, u"Orvanel", 110, {0, 420}, {1000, 150}, light, true));
  fallback.push_back(
      &AddText(*this, u"Build your company one choice at a time.\nNew chapters are on their way.",
               48, {0, 200}, {960, 200}, light));
  countdown = &AddText(*this, u"", 52, {0, -590}, {960, 80}, Color{255, 214, 90, 255}, true);
  auto& learn = AddButton(*this, u"Learn more", {0, -730}, {520, 120}, KeyOf('l'),
                          Color{60, 110, 220, 255}, Colors::White);
  // In this constructor plain `ad` would name the parameter, which has been moved from; `this->ad`
  // is the field.
  learn.AddClickHandler([this] { this->ad->Clicked(); });
  auto& close = AddButton(*this, u"Close", {400, 850}, {220, 100}, Key::Escape,
                          Color{70, 70, 90, 255}, Colors::White);
  // Closing before the countdown ends gives no reward.
  close.AddClickHandler([this] { Finish(false); });
  // The two sequences run side by side, so a slow or missing picture does not hold up the
  // countdown.
  StartSequence(ShowArt());
  StartSequence(Present());
}

Sequence HouseAdOverlay::ShowArt() {
  auto load = engine().Assets().LoadPicture(HouseAdPictureKey);
  co_await load;
  if (load.IsFaulted() || !load.Result().ok) {
    co_return; // the words stay
  }
  sprite = load.Result().picture;
  color = Colors::White;
  // Hides just the two replacement texts; the countdown and the "Sponsored" line stay over the
  // picture.
  for (Label* label : fallback) {
    label->SetActive(false);
  }
}

Sequence HouseAdOverlay::Present() {
  co_await NextFrame(); // on screen from this frame on
  ad->Opened();
  ad->Impression();
  double left = seconds;
  while (left > 1e-9) {
    // With 2.5 seconds left it shows 3 and waits 0.5, then shows 2 and 1 for a second each. The
    // small tolerance absorbs rounding: a remainder a hair above 2 shows as 2, not 3.
    double whole = std::ceil(left - 1e-9);
    countdown->text = u"Reward in " + ToUtf16(std::to_string(static_cast<int>(whole))) + u" s";
    double step = left - (whole - 1); // down to the next whole second
    co_await WaitSeconds(step);
    left -= step;
  }
  countdown->text = u"Reward earned";
  Finish(true);
}

// Reached from the Close button and from the end of the countdown; the first call wins. The flag
// is set before Destroy, so OnDestroy does not close the ad a second time.
void HouseAdOverlay::Finish(bool earned) {
  if (finished) {
    return;
  }
  finished = true;
  if (earned) {
    ad->Rewarded(reward);
  }
  ad->Closed(true);
  Destroy();
}

void HouseAdOverlay::OnDestroy() {
  if (!finished) { // torn down with the engine: no events into a game that is going away
    finished = true;
    ad->Closed(false);
  }
}

// The parameters are taken by value because the coroutine keeps them across the wait; references
// could dangle by then. The handler gets either an ad or an error, with the other one empty.
Sequence CompleteLoad(std::shared_ptr<HouseAds::Shared> shared, double delay,
                      Ads::LoadHandler handler, std::shared_ptr<HouseRewardedAd> ad,
                      std::optional<Ads::AdError> error) {
  co_await WaitSeconds(delay);
  shared->Raise([handler, ad, error] { handler(ad, error); });
}

} // namespace

HouseAds::HouseAds(Engine& engine, HouseAdsConfig config) : shared(std::make_shared<Shared>()) {
  shared->engine = &engine;
  shared->config = config;
  shared->Seed(config.seed);
}

HouseAds::~HouseAds() {
  // Ads the game still holds stay valid objects, but CanShowAd is false from now on and Show
  // reports a failure.
  shared->engine = nullptr;
}

void HouseAds::SetRaiseAdEventsOnMainThread(bool onMainThread) {
  shared->eventsOnMainThread = onMainThread;
}

void HouseAds::Initialize(std::function<void(const Ads::InitializationStatus&)> onComplete) {
  if (!onComplete || shared->engine == nullptr) {
    return;
  }
  Ads::InitializationStatus status;
  status.adapterStatusMap[HouseAdsAdapter] = {Ads::AdapterState::Ready, "house ads drawn in game"};
  // Reported on a later frame, as an SDK start would.
  auto s = shared;
  // The task captures a copy of the shared pointer, not `this`, so it can still run after the
  // provider is destroyed.
  shared->engine->Tasks().PostToMain(
      [s, onComplete, status] { s->Raise([onComplete, status] { onComplete(status); }); });
}

void HouseAds::LoadRewardedAd(const std::string& adUnitId, const Ads::AdRequest&,
                              Ads::LoadHandler onLoaded) {
  if (!onLoaded || shared->engine == nullptr) {
    return;
  }
  std::shared_ptr<HouseRewardedAd> ad;
  std::optional<Ads::AdError> error;
  // Tested before Fills, so an invalid request uses up no random draw and a seeded series stays in
  // step.
  if (adUnitId.empty()) {
    error = Ads::AdError{InvalidRequestCode, "Invalid request: no ad unit id"};
  } else if (!shared->Fills()) {
    error = Ads::AdError{NoFillCode, "No fill: no house ad for " + adUnitId};
  } else {
    // Only filled requests take a number: "house-1", "house-2" and so on.
    std::string id = "house-" + std::to_string(shared->nextAd++);
    ad =
        std::make_shared<HouseRewardedAd>(shared, Ads::ResponseInfo{id, HouseAdsAdapter, adUnitId});
  }
  shared->engine->Sequences().Start(
      nullptr, CompleteLoad(shared, std::max(0.0, shared->config.loadDelaySeconds),
                            std::move(onLoaded), std::move(ad), std::move(error)));
}

void HouseAds::Configure(HouseAdsConfig config) {
  // Reseeds only when the seed differs, so changing the fill rate alone continues the current
  // random series. Ads already loaded follow the new duration too, as Show reads it when called.
  if (config.seed != shared->config.seed) {
    shared->Seed(config.seed);
  }
  shared->config = config;
}

HouseAdsConfig HouseAds::Config() const {
  return shared->config;
}

} // namespace Orvanel::Platform::Local
