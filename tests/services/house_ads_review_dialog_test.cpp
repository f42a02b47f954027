/*
 * Tests the local house ad provider and the local review dialog on a real engine whose clock the
 * test advances, some directly and some through the game's own Ad::Rewarded and Review. The ad
 * tests load an ad, run past the load delay, collect its events in one list and compare their
 * order. The review tests start a flow, find the dialog's buttons by caption, press keys or click,
 * and read the answer back from a file in a temporary folder. Loads and dialogs arrive on later
 * frames, so frames have to run between an action and its check.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes.hpp"
#include "local_fixtures.hpp"
#include "platform/assets.hpp"
#include "platform/focus.hpp"
#include "platform/local/house_ads.hpp"
#include "platform/local/review_dialog.hpp"
#include "platform/local/service_files.hpp"
#include "platform/ui.hpp"
#include "services/ads/rewarded.hpp"
#include "services/review.hpp"

namespace Orvanel::Testing {
namespace {

using Platform::LogCapture;
using Platform::Local::HouseAds;
using Platform::Local::HouseAdsConfig;
using Strings = std::vector<std::string>;

// Looks only among reachable buttons, so null means that the button is absent or covered. Tests
// rely on this both to find an overlay's buttons and to prove that the overlay is gone.
Platform::Button* ButtonCaptioned(Platform::Engine& engine, std::u16string_view caption) {
  for (auto* button : engine.ReachableButtons()) {
    if (button->Caption() == caption) {
      return button;
    }
  }
  return nullptr;
}

// A game screen underneath: one button the player could tap before anything covered it.
Platform::Button& GameButton(Platform::Engine& engine) {
  // Tests keep this button's address and look for it in ReachableButtons to tell whether an
  // overlay covers the game.
  auto& button = engine.Create<Platform::Button>();
  button.rectTransform().sizeDelta = {400, 150};
  button.AddChild<Platform::Label>().text = u"Choice";
  engine.Layout();
  return button;
}

// ---- house ads ----

class HouseAdsTest : public ::testing::Test {
protected:
  // A frame of 0 means that the load has not completed yet.
  struct Loaded {
    std::shared_ptr<Platform::Ads::IRewardedAd> ad;
    std::optional<Platform::Ads::AdError> error;
    std::uint64_t frame = 0;
    std::thread::id thread;
  };
  // With the switch off, callbacks come on a worker, while the handlers in this fixture write
  // plain members without a lock.
  void SetUp() override { ads->SetRaiseAdEventsOnMainThread(true); }
  std::shared_ptr<Loaded> Load(HouseAds& provider) {
    // Shared between the caller and the callback, so a load that completes late still writes to a
    // live object.
    auto result = std::make_shared<Loaded>();
    provider.LoadRewardedAd("house-diamond-1", {}, [this, result](auto ad, auto error) {
      result->ad = std::move(ad);
      result->error = std::move(error);
      result->frame = engine.FrameCount();
      result->thread = std::this_thread::get_id();
    });
    return result;
  }
  std::shared_ptr<Platform::Ads::IRewardedAd> LoadedAd() {
    auto loaded = Load(*ads);
    // Slightly more than the configured delay of 1 s: about 63 frames at 60 a second, where the
    // load needs 60.
    engine.RunFor(1.05);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failure the caller gets null.
    EXPECT_NE(loaded->ad, nullptr);
    return loaded->ad;
  }
  // Records the ad's events in order.
  void Watch(Platform::Ads::IRewardedAd& ad) {
    // Assigns the handlers instead of adding to them, so watching the same ad twice does not
    // record an event twice.
    auto& e = ad.Events();
    e.paid = [this](const Platform::Ads::AdValue& v) {
      events.push_back("paid " + std::to_string(v.value) + " " + v.currencyCode);
    };
    e.impressionRecorded = [this] { events.push_back("impression"); };
    e.clicked = [this] { events.push_back("clicked"); };
    e.fullScreenContentOpened = [this] { events.push_back("opened"); };
    e.fullScreenContentClosed = [this] { events.push_back("closed"); };
    e.fullScreenContentFailed = [this](const auto& error) {
      events.push_back("failed: " + (error ? error->message : std::string()));
    };
  }
  std::function<void(const Platform::Ads::Reward&)> CountRewards() {
    // The reward goes into the same list as the ad's events, so that its place before the close
    // can be checked.
    return [this](const Platform::Ads::Reward&) {
      events.push_back("reward");
      ++rewards;
    };
  }

  Platform::Engine engine;
  // The values are load delay in seconds, fill rate, seed and length of the ad in seconds. The
  // provider is declared after the engine it refers to, so it is destroyed first.
  std::shared_ptr<HouseAds> ads = std::make_shared<HouseAds>(engine, HouseAdsConfig{1, 1, 7, 5});
  Strings events;
  int rewards = 0;
};

TEST_F(HouseAdsTest, ALoadCompletesAfterTheLoadDelayOnTheMainThread) {
  auto loaded = Load(*ads);
  // The delay of 1 s is 60 frames. After 59 the callback has not run and frame is still 0; the
  // next one completes the load and records 60.
  engine.RunFrames(59);
  EXPECT_EQ(loaded->frame, 0U);
  engine.RunFrames(1);
  EXPECT_EQ(loaded->frame, 60U);
  EXPECT_EQ(loaded->thread, std::this_thread::get_id());
  ASSERT_NE(loaded->ad, nullptr);
  EXPECT_FALSE(loaded->error);
  EXPECT_TRUE(loaded->ad->CanShowAd());
  auto info = loaded->ad->GetResponseInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->adapterClassName, "HouseAds");
  EXPECT_EQ(info->adUnitId, "house-diamond-1");
}

TEST_F(HouseAdsTest, WithoutTheMainThreadSwitchEventsArriveOnAWorker) {
  ads->SetRaiseAdEventsOnMainThread(false);
  auto loaded = Load(*ads);
  // A worker runs in real time, so advancing the virtual clock alone might finish before it has
  // delivered anything.
  ASSERT_TRUE(StepUntil(engine, [&] { return loaded->frame != 0; }));
  EXPECT_NE(loaded->thread, std::this_thread::get_id());
}

TEST_F(HouseAdsTest, TheFillRateDecidesSeededAndRepeatably) {
  auto outcomes = [this](double fillRate, std::uint64_t seed) {
    // Each call builds a new provider on the same engine, whose frame count keeps growing. Equal
    // strings for equal seeds therefore show that the fills depend on the seed and not on the time
    // of loading.
    HouseAds provider(engine, HouseAdsConfig{0, fillRate, seed, 5});
    provider.SetRaiseAdEventsOnMainThread(true);
    std::vector<std::shared_ptr<Loaded>> loads;
    for (int i = 0; i < 200; ++i) {
      loads.push_back(Load(provider));
    }
    // With a delay of 0 a single frame completes all 200 loads, before the provider goes out of
    // scope.
    engine.RunFrames(1);
    std::string filled;
    for (const auto& l : loads) {
      filled.push_back(l->ad ? '1' : '0');
    }
    return filled;
  };
  EXPECT_EQ(outcomes(1, 3), std::string(200, '1'));
  EXPECT_EQ(outcomes(0, 3), std::string(200, '0'));
  std::string half = outcomes(0.5, 11);
  EXPECT_EQ(outcomes(0.5, 11), half) << "the same seed gives the same fills";
  // The expected number is 0.5 * 200 = 100, and the limits lie 40 to each side, far outside normal
  // spread. As the seed is fixed, the result does not change from run to run.
  auto fills = std::count(half.begin(), half.end(), '1');
  EXPECT_GT(fills, 60);
  EXPECT_LT(fills, 140);
}

TEST_F(HouseAdsTest, ANoFillIsALoadErrorWithAText) {
  // Changes the provider in place: a fill rate of 0 makes each load fail, still after the delay of
  // 1 s.
  ads->Configure(HouseAdsConfig{1, 0, 7, 5});
  auto loaded = Load(*ads);
  engine.RunFor(1.05);
  EXPECT_EQ(loaded->ad, nullptr);
  ASSERT_TRUE(loaded->error);
  EXPECT_EQ(loaded->error->ToString(), "No fill: no house ad for house-diamond-1 (code 3)");
}

TEST_F(HouseAdsTest, AShownAdCoversTheGameCountsDownAndRewardsAtTheEnd) {
  auto& choice = GameButton(engine);
  auto ad = LoadedAd();
  Watch(*ad);
  ad->Show(CountRewards());
  engine.RunFrames(1);
  // All three arrive within one frame of Show. The list is compared as a whole, so an extra or
  // reordered event fails too.
  EXPECT_EQ(events, (Strings{"opened", "impression", "paid 0 USD"}));
  auto reachable = engine.ReachableButtons();
  EXPECT_EQ(std::find(reachable.begin(), reachable.end(), &choice), reachable.end())
      << "the ad covers the game";
  ASSERT_NE(ButtonCaptioned(engine, u"Close"), nullptr);
  ASSERT_NE(ButtonCaptioned(engine, u"Learn more"), nullptr);
  EXPECT_FALSE(ad->CanShowAd()) << "an ad is shown once";

  // Together with the frame already run, this stops just short of the ad's 5 s, and the next 0.2 s
  // crosses that mark. The two checks enclose the moment of the reward.
  engine.RunFor(4.9);
  EXPECT_EQ(rewards, 0);
  engine.RunFor(0.2);
  EXPECT_EQ(rewards, 1);
  // The reward comes before the close, so a close handler can already tell whether the ad was
  // earned.
  EXPECT_EQ(events, (Strings{"opened", "impression", "paid 0 USD", "reward", "closed"}));
  engine.RunFrames(1);
  reachable = engine.ReachableButtons();
  EXPECT_NE(std::find(reachable.begin(), reachable.end(), &choice), reachable.end())
      << "the game is back";
}

TEST_F(HouseAdsTest, ClosingEarlyEarnsNothingAndClickingIsAnEvent) {
  auto ad = LoadedAd();
  Watch(*ad);
  ad->Show(CountRewards());
  engine.RunFor(2);
  ASSERT_TRUE(engine.Click(*ButtonCaptioned(engine, u"Learn more")));
  ASSERT_TRUE(engine.PressKey(Platform::Key::Escape));
  // Runs well past the 5 s mark, so a countdown that outlived the close would show up as a reward.
  engine.RunFor(5);
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(events, (Strings{"opened", "impression", "paid 0 USD", "clicked", "closed"}));
  EXPECT_EQ(ButtonCaptioned(engine, u"Close"), nullptr);
}

TEST_F(HouseAdsTest, AnAdReleasedWhileShownStillDeliversItsReward) {
  auto ad = LoadedAd();
  Watch(*ad);
  ad->Show(CountRewards());
  // Destroying the ad during its presentation must not cut it short or drop its handlers, unlike a
  // Destroy before Show, after which showing fails.
  ad->Destroy();
  // Observes the ad without keeping it alive. It expires only when the presentation and all
  // callbacks have let go of their references.
  std::weak_ptr<Platform::Ads::IRewardedAd> watch = ad;
  ad.reset(); // the game keeps no handle at all
  engine.RunFor(5.2);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(events.back(), "closed");
  EXPECT_TRUE(watch.expired()) << "released once its presentation ended";
}

TEST_F(HouseAdsTest, AnAdThatCannotBeShownFailsToOpen) {
  auto ad = LoadedAd();
  Watch(*ad);
  ad->Destroy();
  EXPECT_FALSE(ad->CanShowAd());
  Watch(*ad); // handlers of a released ad are dropped: attach again to see the failure
  ad->Show(CountRewards());
  engine.RunFrames(1);
  // The full comparison also proves that no opening, impression or payment was reported for the
  // failed show.
  EXPECT_EQ(events, Strings{"failed: the ad was released"});
  EXPECT_EQ(ButtonCaptioned(engine, u"Close"), nullptr);
}

// Has the house ad's picture, and nothing else.
class HouseAdArt : public Platform::IAssets {
public:
  // Both answers are futures that are already complete, so no worker is involved and the picture
  // is available without waiting.
  Future<Platform::PictureLoad> LoadPicture(std::u16string_view key) override {
    if (key != Platform::Local::HouseAdPictureKey) {
      return Future<Platform::PictureLoad>::FromValue({false, nullptr, "no such picture"});
    }
    return Future<Platform::PictureLoad>::FromValue({true, art, ""});
  }
  std::filesystem::path Root() const override { return {}; }
  std::shared_ptr<Platform::Picture> art = std::make_shared<Platform::Picture>();
};

TEST(HouseAdArtwork, TheAdShowsItsPictureInsteadOfItsWordsWhenTheAssetsHaveIt) {
  for (bool withArt : {true, false}) {
    auto assets = std::make_shared<HouseAdArt>();
    // The pass without art hands the engine a null assets service, not one that lacks the picture,
    // so it covers a game running with no assets at all.
    Platform::Engine engine(Platform::Engine::Services{
        .assets = withArt ? std::static_pointer_cast<Platform::IAssets>(assets) : nullptr});
    HouseAds ads(engine, HouseAdsConfig{0, 1, 1, 5});
    ads.SetRaiseAdEventsOnMainThread(true);
    std::shared_ptr<Platform::Ads::IRewardedAd> ad;
    ads.LoadRewardedAd("unit", {}, [&](auto loaded, auto) { ad = loaded; });
    engine.RunFrames(1);
    ASSERT_NE(ad, nullptr);
    ad->Show([](const Platform::Ads::Reward&) {});
    engine.RunFrames(2);
    // The overlay is expected to be the last root. The cast gives null if something else is there,
    // and the check below stops the test before it is used.
    auto* overlay = dynamic_cast<Platform::Image*>(engine.Roots().back().get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->name, "HouseAd");
    EXPECT_EQ(overlay->sprite != nullptr, withArt);
    int wordsShown = 0;
    for (const auto& child : overlay->children()) {
      auto* label = dynamic_cast<Platform::Label*>(child.get());
      // Only active labels count: the words may stay in the tree, switched off, while the picture
      // takes their place.
      if (label != nullptr && label->activeSelf() && label->text == u"Orvanel") {
        ++wordsShown;
      }
    }
    EXPECT_EQ(wordsShown, withArt ? 0 : 1);
  }
}

TEST_F(HouseAdsTest, InitialisationReportsTheHouseAdapterReadyOnALaterFrame) {
  std::vector<std::string> adapters;
  ads->Initialize([&](const Platform::Ads::InitializationStatus& status) {
    for (const auto& [name, s] : status.adapterStatusMap) {
      adapters.push_back(
          name + (s.initializationState == Platform::Ads::AdapterState::Ready ? " ready" : " not"));
    }
  });
  // The callback must not run inside Initialize itself; the single frame that follows delivers it.
  EXPECT_TRUE(adapters.empty());
  engine.RunFrames(1);
  EXPECT_EQ(adapters, Strings{"HouseAds ready"});
}

TEST_F(HouseAdsTest, TheFreeDiamondThroughTheControllerAddsExactlyOne) {
  int diamonds = 0;
  LogCapture log;
  auto& rewarded =
      engine.Create<Ad::Rewarded>(Ad::RewardedOptions{ads, "house-diamond-1", [&] { ++diamonds; }});
  // The test requests no load, so the controller has to do it by itself. This wait covers the
  // delay of 1 s.
  engine.RunFor(1.1);
  rewarded.ShowDiamondAd();
  // Long enough for the 5 s ad and for the following load, which the check on _rewardedAdDiamond
  // expects to be finished.
  engine.RunFor(6);
  EXPECT_EQ(diamonds, 1);
  EXPECT_TRUE(log.Contains("Rewarded ad full screen content closed."));
  EXPECT_NE(rewarded._rewardedAdDiamond, nullptr) << "the next ad is ready";
  EXPECT_TRUE(log.Errors().empty());
}

// Closed before its end, the ad earns nothing and the game is told so, to say why; watched to
// its end, nothing is said.
TEST_F(HouseAdsTest, AnAdClosedEarlyIsSaidToHaveEarnedNothing) {
  for (bool early : {true, false}) {
    SCOPED_TRACE(early ? "closed early" : "watched");
    int diamonds = 0;
    int unpaid = 0;
    // The last callback is the one told that an ad closed without a reward. Each round must raise
    // exactly one of the two counters.
    auto& rewarded = engine.Create<Ad::Rewarded>(
        Ad::RewardedOptions{ads, "house-diamond-1", [&] { ++diamonds; }, {}, [&] { ++unpaid; }});
    engine.RunFor(1.1);
    rewarded.ShowDiamondAd();
    engine.RunFor(1);
    if (early) {
      Platform::Button* close = ButtonCaptioned(engine, u"Close");
      ASSERT_NE(close, nullptr);
      engine.Click(*close);
    }
    // Passes the ad's end in both rounds: the watched one has run 1 + 6 = 7 s, more than the 5 s
    // it needs.
    engine.RunFor(6);
    EXPECT_EQ(diamonds, early ? 0 : 1);
    EXPECT_EQ(unpaid, early ? 1 : 0);
    // The controller's callbacks refer to this round's local counters, so it has to go before they
    // do and before the next round creates its own.
    rewarded.Destroy();
    engine.RunFrames(1);
  }
}

TEST_F(HouseAdsTest, WithNoFillTheFreeDiamondIsNotReadyAndAddsNone) {
  // Set before the controller is created, so that its first load already finds no ad.
  ads->Configure(HouseAdsConfig{1, 0, 7, 5});
  int diamonds = 0;
  LogCapture log;
  auto& rewarded =
      engine.Create<Ad::Rewarded>(Ad::RewardedOptions{ads, "house-diamond-1", [&] { ++diamonds; }});
  engine.RunFor(1.1);
  rewarded.ShowDiamondAd();
  engine.RunFor(6);
  EXPECT_EQ(diamonds, 0);
  EXPECT_TRUE(log.Contains("Rewarded ad is not ready yet."));
}

// ---- review dialog ----

class ReviewDialogTest : public ::testing::Test {
protected:
  Review& Make(bool available) {
    // Kept in the fixture as well as passed to Review, so a test can also create a manager from it
    // directly.
    api = std::make_shared<Platform::Local::LocalReviewApi>(
        engine, Platform::Local::ReviewConfig{available, data.path});
    auto& review = engine.Create<Review>(api);
    engine.RunFrames(1);
    return review;
  }
  // Reads the file afresh on each call. A null result means that there was no file to read, which
  // tests take as no answer recorded.
  nlohmann::json Answer() const {
    std::string error;
    auto text = Platform::Local::ReadWholeFile(data.path / "review_answer.json", error);
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
  }
  Platform::Engine engine;
  TempFolder data;
  std::shared_ptr<Platform::Local::LocalReviewApi> api;
};

TEST_F(ReviewDialogTest, WhenUnavailableTheRequestFailsAndNothingIsShown) {
  auto& review = Make(false);
  review.StartReviewInfo();
  engine.RunFrames(5);
  EXPECT_EQ(ButtonCaptioned(engine, u"Not now"), nullptr);
  // Review got no info from the failed request, so there was nothing to launch.
  EXPECT_EQ(review._playReviewInfo, nullptr);
  EXPECT_TRUE(Answer().is_null());
}

TEST_F(ReviewDialogTest, TheDialogCoversTheGameUntilThePlayerRatesAndKeepsTheAnswer) {
  auto& choice = GameButton(engine);
  auto& review = Make(true);
  review.StartReviewInfo();
  engine.RunFrames(2);
  ASSERT_NE(ButtonCaptioned(engine, u"Not now"), nullptr);
  for (char16_t star = u'1'; star <= u'5'; ++star) {
    // Builds the captions from "1 ★" to "5 ★", so a missing star button is caught whichever it is.
    EXPECT_NE(ButtonCaptioned(engine, std::u16string(1, star) + u" \u2605"), nullptr);
  }
  auto reachable = engine.ReachableButtons();
  EXPECT_EQ(std::find(reachable.begin(), reachable.end(), &choice), reachable.end());
  EXPECT_NE(review._playReviewInfo, nullptr);

  engine.RunFor(30);
  EXPECT_NE(review._playReviewInfo, nullptr) << "the flow lasts until the player closes it";
  // The game's keys give no stars: a digit or Enter pressed out of habit does nothing here.
  for (Platform::Key key : {Platform::KeyOf('4'), Platform::KeyOf('1'), Platform::Key::Enter,
                            Platform::KeyOf('d'), Platform::KeyOf('m'), Platform::KeyOf('h')}) {
    engine.PressKey(key);
    engine.RunFrames(1);
  }
  EXPECT_NE(ButtonCaptioned(engine, u"Not now"), nullptr);
  EXPECT_TRUE(Answer().is_null());
  // An arrow key gives a star focus; Enter then rates.
  for (int i = 0; i < 3; ++i) {
    // The first Right puts the focus on star 1, so three give star 3. Left goes back to 2 and two
    // more Rights end on 4, the star that the ring and the saved answer must show.
    ASSERT_TRUE(engine.PressKey(Platform::Key::Right));
  }
  ASSERT_TRUE(engine.PressKey(Platform::Key::Left));
  ASSERT_TRUE(engine.PressKey(Platform::Key::Right));
  ASSERT_TRUE(engine.PressKey(Platform::Key::Right));
  // The focus ring is on that star: the terminal marks it, having no colours to light it with.
  ASSERT_NE(engine.Focus().Ring(), nullptr);
  EXPECT_EQ(engine.Focus().Ring()->Caption(), u"4 \u2605");
  // The same key did nothing before; it rates now because a star has the focus.
  ASSERT_TRUE(engine.PressKey(Platform::Key::Enter));
  engine.RunFrames(2);
  EXPECT_EQ(review._playReviewInfo, nullptr);
  EXPECT_EQ(ButtonCaptioned(engine, u"Not now"), nullptr);
  EXPECT_EQ(Answer()["stars"], 4);
  EXPECT_EQ(Answer()["answer"], "rated");
}

// The dialog opens while the player is pressing the choice keys: none of them answers it, and
// the choice under the cover is not taken either.
TEST_F(ReviewDialogTest, OpenedWhileAChoiceKeyIsPressedItRecordsNothing) {
  auto& choice = GameButton(engine);
  choice.shortcut = Platform::KeyOf('1');
  int chosen = 0;
  choice.AddClickHandler([&chosen] { ++chosen; });
  auto& review = Make(true);
  review.StartReviewInfo();
  // Pressing the key on every frame makes sure that one press falls on the very frame in which the
  // dialog opens.
  for (int frame = 0; frame < 10; ++frame) {
    engine.PressKey(Platform::KeyOf('1'));
    engine.Step();
  }
  ASSERT_NE(ButtonCaptioned(engine, u"Not now"), nullptr);
  EXPECT_TRUE(Answer().is_null());
  EXPECT_NE(review._playReviewInfo, nullptr);
  // The key still reaches the choice until the cover is up, so a few early clicks are allowed. The
  // exact check comes below, where one more press must leave the count unchanged.
  EXPECT_LE(chosen, 2) << "only before the dialog covered it";
  int before = chosen;
  engine.PressKey(Platform::KeyOf('1'));
  EXPECT_EQ(chosen, before);
}

TEST_F(ReviewDialogTest, EscIsNotNow) {
  auto& review = Make(true);
  review.StartReviewInfo();
  engine.RunFrames(2);
  ASSERT_TRUE(engine.PressKey(Platform::Key::Escape));
  // Gives the end of the flow time to reach Review, which then clears its info.
  engine.RunFrames(2);
  EXPECT_EQ(review._playReviewInfo, nullptr);
  EXPECT_EQ(ButtonCaptioned(engine, u"Not now"), nullptr);
  EXPECT_EQ(Answer()["answer"], "not now");
}

TEST_F(ReviewDialogTest, NotNowEndsTheFlowToo) {
  auto& review = Make(true);
  review.StartReviewInfo();
  engine.RunFrames(2);
  ASSERT_TRUE(engine.Click(*ButtonCaptioned(engine, u"Not now")));
  engine.RunFrames(2);
  EXPECT_EQ(review._playReviewInfo, nullptr);
  // On a non-const JSON object a missing key also reads as null, so this holds whether stars is
  // stored as null or left out. The next check proves that an answer was written.
  EXPECT_TRUE(Answer()["stars"].is_null());
  EXPECT_EQ(Answer()["answer"], "not now");
}

TEST_F(ReviewDialogTest, AnInfoThatWasNotIssuedOrIsUsedAgainShowsNothing) {
  Make(true);
  auto manager = api->CreateManager();
  // Made by the test and not handed out by the manager, so it matches no request.
  auto foreign = std::make_shared<Platform::ReviewFlowInfo>(Platform::ReviewFlowInfo{999});
  // A refused launch returns a future that is already complete, so a caller waiting on it goes on
  // at once.
  EXPECT_TRUE(manager->LaunchReviewFlow(foreign).IsCompleted());
  EXPECT_TRUE(manager->LaunchReviewFlow(nullptr).IsCompleted());

  auto request = manager->RequestReviewFlow();
  ASSERT_TRUE(StepUntil(engine, [&] { return request.IsCompleted(); }));
  auto info = request.Result().info;
  auto first = manager->LaunchReviewFlow(info);
  // The accepted flow stays open until the player answers. Launching the same info again must
  // neither end it nor open a second dialog.
  EXPECT_FALSE(first.IsCompleted());
  EXPECT_TRUE(manager->LaunchReviewFlow(info).IsCompleted()) << "an info launches one flow";
  engine.RunFrames(1);
  // The n key closes the dialog, and the first future is complete as soon as PressKey returns,
  // with no further frame.
  ASSERT_TRUE(engine.PressKey(Platform::KeyOf('n')));
  EXPECT_TRUE(first.IsCompleted());
}

} // namespace
} // namespace Orvanel::Testing
