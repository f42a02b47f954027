/*
 * Drives a rewarded-ad controller against a fake ad service that records each load request and
 * lets the test finish it by index, in whatever order it likes. Creating the controller issues
 * load 0; completing that load fills the controller's slot, and a tap uses up what is in the slot
 * and asks for another load. Many expectations compare the whole captured log, so the place where
 * a LogCapture is constructed decides which lines count. The engine owns the controllers, and a
 * destroyed one is gone only after a frame has run.
 */
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "services/ads/rewarded.hpp"

namespace Orvanel::Testing {
namespace {

using Ad::Rewarded;
using Platform::LogCapture;
using Strings = std::vector<std::string>;

class RewardedTest : public ::testing::Test {
protected:
  // Each reward the controller pays lands in diamonds, because the callback captures the fixture.
  // A second call within one test creates a duplicate controller rather than returning the first.
  Rewarded& Make() {
    return engine.Create<Rewarded>(Ad::RewardedOptions{ads, "unit-1", [this] { ++diamonds; }});
  }
  // Finishes a request that has already been made; load counts requests from 0. The returned
  // pointer keeps the ad alive after the controller lets go of it, so tests can still read its
  // counters and raise its events.
  std::shared_ptr<FakeAd> LoadedAd(Rewarded& rewarded, std::size_t load, std::string id) {
    auto ad = std::make_shared<FakeAd>(std::move(id));
    ads->Complete(load, ad);
    EXPECT_EQ(rewarded._rewardedAdDiamond, ad);
    return ad;
  }

  Platform::Engine engine;
  std::shared_ptr<FakeAds> ads = std::make_shared<FakeAds>();
  int diamonds = 0;
};

TEST_F(RewardedTest, RequestsTheFirstAdWhenCreated) {
  // Must precede Make, since the line to be caught is logged during creation.
  LogCapture log;
  auto& rewarded = Make();
  EXPECT_EQ(Rewarded::instance, &rewarded);
  EXPECT_EQ(ads->calls, Strings{"LoadRewardedAd(unit-1)"});
  EXPECT_EQ(log.Texts(), Strings{"Loading rewarded ad."});
  EXPECT_EQ(rewarded._adUnitDiamondId, "unit-1");
}

TEST_F(RewardedTest, FirstTapBeforeAnyAdHasLoaded) {
  auto& rewarded = Make();
  // Constructed after Make, which keeps the creation's own loading line out of the comparison.
  LogCapture log;
  rewarded.ShowDiamondAd();
  EXPECT_EQ(log.Texts(), (Strings{"Rewarded ad is not ready yet.", "Loading rewarded ad."}));
  EXPECT_EQ(log.Errors(), Strings{"Rewarded ad is not ready yet."});
  // Load 0 is still pending and the tap adds load 1: a pending request does not hold back another.
  EXPECT_EQ(ads->loads.size(), 2U);
  EXPECT_EQ(diamonds, 0);
}

TEST_F(RewardedTest, TapWhileLoadedShowsReleasesAndLoadsTheNextAndPaysOneDiamond) {
  auto& rewarded = Make();
  LogCapture loadLog;
  auto ad = LoadedAd(rewarded, 0, "ad-1");
  EXPECT_EQ(
      loadLog.Texts(),
      Strings{"Rewarded ad loaded with response : response ad-1 from FakeAdapter for unit-1"});

  LogCapture log;
  rewarded.ShowDiamondAd();
  EXPECT_EQ(log.Texts(), (Strings{"Showing diamond rewarded ad.", "Destroying rewarded ad.",
                                  "Loading rewarded ad."}));
  EXPECT_EQ(ad->shows, 1);
  EXPECT_TRUE(ad->destroyed);
  // The slot is emptied by the same call that shows the ad, so an immediate second tap finds
  // nothing to show.
  EXPECT_EQ(rewarded._rewardedAdDiamond, nullptr);
  EXPECT_EQ(ads->loads.size(), 2U);

  // The ad's handle is gone, yet its reward still arrives; every reward is one diamond.
  ad->Earn(25);
  EXPECT_EQ(diamonds, 1);
}

TEST_F(RewardedTest, TwoQuickTapsKeepTheAdWhoseLoadCompletedLast) {
  auto& rewarded = Make();
  auto first = LoadedAd(rewarded, 0, "ad-1");
  rewarded.ShowDiamondAd();
  LogCapture log;
  rewarded.ShowDiamondAd();
  EXPECT_EQ(log.Texts(), (Strings{"Rewarded ad is not ready yet.", "Loading rewarded ad."}));
  // Load 0 came from creation, load 1 from the first tap and load 2 from the second. The assertion
  // stops the test before it completes a request that does not exist.
  ASSERT_EQ(ads->loads.size(), 3U);

  auto third = std::make_shared<FakeAd>("ad-3");
  auto second = std::make_shared<FakeAd>("ad-2");
  ads->Complete(2, third);
  // Load 2 has already put ad-3 in the slot; load 1 ends later and overwrites it with ad-2.
  // Completion order decides, not request order.
  ads->Complete(1, second);
  EXPECT_EQ(rewarded._rewardedAdDiamond, second);
  EXPECT_FALSE(third->destroyed) << "a load replaces the slot without releasing the old ad";
}

TEST_F(RewardedTest, AFailedLoadIsNotRetriedUntilTheNextTap) {
  auto& rewarded = Make();
  LogCapture log;
  ads->Complete(0, nullptr, Platform::Ads::AdError{3, "No fill"});
  EXPECT_EQ(log.Errors(),
            Strings{"Rewarded ad failed to load an ad with error : No fill (code 3)"});
  // Gives a timed retry the chance to show itself; the count stays at 1 until the tap below raises
  // it to 2.
  engine.RunFor(10);
  EXPECT_EQ(ads->loads.size(), 1U);
  EXPECT_EQ(rewarded._rewardedAdDiamond, nullptr);

  rewarded.ShowDiamondAd();
  EXPECT_EQ(ads->loads.size(), 2U);
  EXPECT_TRUE(log.Contains("Rewarded ad is not ready yet."));
}

TEST_F(RewardedTest, ALoadWithNeitherAdNorErrorIsReportedAndLeavesTheSlotEmpty) {
  auto& rewarded = Make();
  LogCapture log;
  ads->Complete(0, nullptr);
  EXPECT_EQ(log.Errors(),
            Strings{"Unexpected error: Rewarded load event fired with null ad and null error."});
  EXPECT_EQ(rewarded._rewardedAdDiamond, nullptr);
}

TEST_F(RewardedTest, AnAdWithoutResponseInfoLogsNothingAfterTheColon) {
  auto& rewarded = Make();
  LogCapture log;
  ads->Complete(0, std::make_shared<FakeAd>("ad-1", false));
  EXPECT_EQ(log.Texts(), Strings{"Rewarded ad loaded with response : "});
  // Missing response info shortens the log line only; the ad is kept and can be shown.
  EXPECT_NE(rewarded._rewardedAdDiamond, nullptr);
}

TEST_F(RewardedTest, AnAdThatCannotBeShownIsReleasedAndReplaced) {
  auto& rewarded = Make();
  auto ad = LoadedAd(rewarded, 0, "ad-1");
  ad->showable = false;
  LogCapture log;
  rewarded.ShowDiamondAd();
  // The same first line as for an empty slot, but here an ad is held, so its release is logged
  // before the next load.
  EXPECT_EQ(log.Texts(), (Strings{"Rewarded ad is not ready yet.", "Destroying rewarded ad.",
                                  "Loading rewarded ad."}));
  EXPECT_EQ(ad->shows, 0);
  EXPECT_TRUE(ad->destroyed);
}

TEST_F(RewardedTest, EachEventOfTheAdWritesItsLineAndNothingElse) {
  auto& rewarded = Make();
  auto ad = LoadedAd(rewarded, 0, "ad-1");
  rewarded.ShowDiamondAd();
  // Taken after the tap, which itself requests a load; only requests caused by the events would
  // change the count.
  std::size_t loadsBefore = ads->loads.size();
  struct Case {
    std::function<void(Platform::Ads::RewardedAdEvents&)> raise;
    Platform::LogLevel level;
    std::string line;
  };
  const std::vector<Case> cases{
      {[](auto& e) {
         e.paid({0, "USD"});
       },
       Platform::LogLevel::Info, "Rewarded ad paid 0 USD."},
      {[](auto& e) {
         // The amount does not fit in 32 bits, so narrowing it on the way to the log would change
         // the line.
         e.paid({1234567890123, "EUR"});
       },
       Platform::LogLevel::Info, "Rewarded ad paid 1234567890123 EUR."},
      {[](auto& e) { e.impressionRecorded(); }, Platform::LogLevel::Info,
       "Rewarded ad recorded an impression."},
      {[](auto& e) { e.clicked(); }, Platform::LogLevel::Info, "Rewarded ad was clicked."},
      {[](auto& e) { e.fullScreenContentOpened(); }, Platform::LogLevel::Info,
       "Rewarded ad full screen content opened."},
      {[](auto& e) { e.fullScreenContentClosed(); }, Platform::LogLevel::Info,
       "Rewarded ad full screen content closed."},
      {[](auto& e) {
         e.fullScreenContentFailed(Platform::Ads::AdError{4, "gone"});
       },
       Platform::LogLevel::Error,
       "Rewarded ad failed to open full screen content with error : gone (code 4)"},
      {[](auto& e) { e.fullScreenContentFailed(std::nullopt); }, Platform::LogLevel::Error,
       "Rewarded ad failed to open full screen content with error : "},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so that exactly one line is expected whatever the earlier
    // events wrote.
    LogCapture log;
    c.raise(ad->events);
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1U) << c.line;
    EXPECT_EQ(lines[0].text, c.line);
    EXPECT_EQ(lines[0].level, c.level) << c.line;
  }
  EXPECT_EQ(ads->loads.size(), loadsBefore) << "no event loads another ad";
  EXPECT_EQ(diamonds, 0) << "no event pays a reward";
}

TEST_F(RewardedTest, ADuplicateDestroysItselfAndTheFirstStaysRegistered) {
  auto& first = Make();
  auto& second = Make();
  EXPECT_EQ(Rewarded::instance, &first);
  EXPECT_TRUE(second.destroyRequested());
  EXPECT_EQ(ads->loads.size(), 1U) << "only the registered controller keeps an ad ready";
  // Lets the duplicate's destruction take effect; its teardown must not clear the registration
  // held by the first.
  engine.RunFrames(1);
  EXPECT_EQ(Rewarded::instance, &first);
}

TEST_F(RewardedTest, ALoadThatEndsAfterTheControllerIsGoneReleasesTheAd) {
  auto& rewarded = Make();
  rewarded.Destroy();
  engine.RunFrames(1);
  EXPECT_EQ(Rewarded::instance, nullptr);
  auto ad = std::make_shared<FakeAd>("late");
  // The callback of load 0 outlives its controller. With no slot left to hold the ad, the callback
  // has to destroy it.
  ads->Complete(0, ad);
  EXPECT_TRUE(ad->destroyed);
}

} // namespace
} // namespace Orvanel::Testing
