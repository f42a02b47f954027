/*
 * Checks the Analytics, Facebook and Review services against fakes that record the calls they get.
 * Each test creates a service in an Engine, advances it with RunFrames and plays the outside world
 * by hand, by completing a fake request or calling a handler the service has registered. Answers
 * that are asynchronous in the game therefore arrive at a chosen point between frames. The
 * services share one rule, checked for each: the first object stays the instance and a second one
 * removes itself.
 */
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "platform/tween.hpp"
#include "services/analytics.hpp"
#include "services/facebook.hpp"
#include "services/review.hpp"

namespace Orvanel::Testing {
namespace {

using Platform::LogCapture;
using Strings = std::vector<std::string>;

// ---- Analytics ----

struct AnalyticsRig {
  explicit AnalyticsRig(std::int32_t launchFirstTime) : launchFirstTime(launchFirstTime) {}
  // The callback captures the rig, so the rig has to stay in place for as long as the service may
  // ask for the launch value.
  Analytics& Make() {
    return engine.Create<Analytics>(AnalyticsOptions{
        client, {"https://collect.example/v1", "0123456789abcdef0123456789abcdef"}, [this] {
          return launchFirstTime;
        }});
  }
  std::int32_t launchFirstTime;
  Platform::Engine engine;
  std::shared_ptr<FakeAnalyticsClient> client = std::make_shared<FakeAnalyticsClient>();
};

// The order is part of the expectation: the address and the two switches are set before
// Initialize.
const Strings ClientSetUp{"SetServerUrl(https://collect.example/v1)", "SetLogging(true)",
                          "SetAutomaticSessionEvents(true)",
                          "Initialize(0123456789abcdef0123456789abcdef)"};

// Takes the first list by value, so the shared ClientSetUp stays unchanged.
Strings Concat(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(AnalyticsFacade, FirstLaunchReportsTheFirstLaunchThenTheLaunch) {
  // A stored value of 0 marks the first launch; 1 in the next test marks a later one.
  AnalyticsRig rig(0);
  auto& analytics = rig.Make();
  EXPECT_TRUE(rig.client->calls.empty()) << "configured on its first frame";
  rig.engine.RunFrames(1);
  EXPECT_EQ(Analytics::instance, &analytics);
  EXPECT_EQ(rig.client->calls,
            Concat(ClientSetUp, {"LogEvent(App Launched First Time)", "LogEvent(App Launched)"}));
  analytics.MainVC();
  analytics.MainMenu();
  EXPECT_EQ(rig.client->calls.back(), "LogEvent(Menu)");
  // MainVC was called first, so its event is the last but one.
  EXPECT_EQ(rig.client->calls[rig.client->calls.size() - 2], "LogEvent(Main VC did load)");
}

TEST(AnalyticsFacade, LaterLaunchesReportOnlyTheLaunch) {
  AnalyticsRig rig(1);
  rig.Make();
  // Several frames show that the set-up and the launch event happen once and not on each frame.
  rig.engine.RunFrames(3);
  EXPECT_EQ(rig.client->calls, Concat(ClientSetUp, {"LogEvent(App Launched)"}));
}

TEST(AnalyticsFacade, ADuplicateDestroysItselfWithoutSendingAnything) {
  AnalyticsRig rig(0);
  auto& first = rig.Make();
  rig.engine.RunFrames(1);
  std::size_t calls = rig.client->calls.size();
  rig.Make();
  rig.engine.RunFrames(1);
  // One root is left, and the unchanged call count below shows that the duplicate did not set up
  // the shared client again.
  EXPECT_EQ(rig.engine.Roots().size(), 1U) << "the second destroyed itself on its first frame";
  EXPECT_EQ(Analytics::instance, &first);
  EXPECT_EQ(rig.client->calls.size(), calls);
}

TEST(AnalyticsFacade, SurvivesASceneLoad) {
  AnalyticsRig rig(1);
  rig.engine.AddScene("Game", [](Platform::Engine&) {});
  auto& analytics = rig.Make();
  rig.engine.RunFrames(1);
  rig.engine.LoadScene("Game");
  rig.engine.RunFrames(1);
  EXPECT_EQ(Analytics::instance, &analytics);
  EXPECT_TRUE(analytics.keptAlive());
}

// ---- Facebook ----

TEST(SocialOwner, StartsTheSdkAndActivatesWhenItReportsInitialised) {
  Platform::Engine engine;
  auto sdk = std::make_shared<FakeSocial>();
  auto& facebook = engine.Create<Facebook>(sdk);
  // The SDK is started during creation, before any frame has run.
  EXPECT_EQ(sdk->calls, Strings{"Init"});
  engine.RunFrames(1);
  EXPECT_EQ(Facebook::instance, &facebook);
  LogCapture log;
  // Plays the SDK's answer; activation and automatic logging must wait for it.
  sdk->FinishInit(true);
  EXPECT_EQ(sdk->calls, (Strings{"Init", "ActivateApp", "SetAutoLogAppEventsEnabled(true)"}));
  EXPECT_TRUE(log.Texts().empty());
}

TEST(SocialOwner, ReportsAFailedStartWithoutRetrying) {
  Platform::Engine engine;
  auto sdk = std::make_shared<FakeSocial>();
  engine.Create<Facebook>(sdk);
  LogCapture log;
  sdk->FinishInit(false);
  // Leaves time for a retry, which would show as a second Init.
  engine.RunFrames(10);
  EXPECT_EQ(sdk->calls, Strings{"Init"});
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].text, "Failed to Initialize the Facebook SDK");
  EXPECT_EQ(lines[0].level, Platform::LogLevel::Info);
}

TEST(SocialOwner, AnSdkAlreadyStartedIsNotStartedAgain) {
  Platform::Engine engine;
  auto sdk = std::make_shared<FakeSocial>();
  // Set before Create, because the service looks at it while being created and then activates at
  // once without Init.
  sdk->initialized = true;
  engine.Create<Facebook>(sdk);
  EXPECT_EQ(sdk->calls, (Strings{"ActivateApp", "SetAutoLogAppEventsEnabled(true)"}));
}

TEST(SocialOwner, HidingTheGameStopsGameTimeAndShowingItResumesWhereItWas) {
  Platform::Engine engine;
  auto sdk = std::make_shared<FakeSocial>();
  engine.Create<Facebook>(sdk);
  auto& panel = engine.Create<Platform::Object>();
  panel.rectTransform().anchoredPosition = {0, 0};
  // With linear easing the position shows the elapsed game time: 100 units in one second puts the
  // panel at 50 after 30 frames, half a second.
  engine.Tweens().AnchorX(panel.rectTransform(), 100, 1).SetEase(Platform::Ease::Linear);
  engine.RunFrames(30);
  float halfway = panel.rectTransform().anchoredPosition.x;
  EXPECT_NEAR(halfway, 50, 0.01);

  // The argument tells whether the game is shown, so false stops the clock.
  sdk->hideHandler(false);
  EXPECT_EQ(engine.TimeScale(), 0);
  // Four times the frames the tween still needs, so any game time passing while hidden would move
  // the panel.
  engine.RunFrames(120);
  EXPECT_EQ(panel.rectTransform().anchoredPosition.x, halfway);

  sdk->hideHandler(true);
  EXPECT_EQ(engine.TimeScale(), 1);
  // The remaining half second finishes the tween, which shows that the time spent hidden was not
  // added.
  engine.RunFrames(30);
  EXPECT_EQ(panel.rectTransform().anchoredPosition.x, 100);
}

TEST(SocialOwner, ADuplicateDestroysItselfOnItsFirstFrame) {
  Platform::Engine engine;
  auto sdk = std::make_shared<FakeSocial>();
  auto& first = engine.Create<Facebook>(sdk);
  engine.RunFrames(1);
  sdk->initialized = true;
  auto& second = engine.Create<Facebook>(sdk);
  (void)second;
  engine.RunFrames(2);
  EXPECT_EQ(Facebook::instance, &first);
  EXPECT_EQ(engine.Roots().size(), 1U);
}

// ---- Review ----

class ReviewTest : public ::testing::Test {
protected:
  Review& Make() {
    auto& review = engine.Create<Review>(api);
    // The review manager is created on the first frame, so tests using this helper can start a
    // request straight away.
    engine.RunFrames(1);
    return review;
  }
  Platform::Engine engine;
  std::shared_ptr<FakeReviewApi> api = std::make_shared<FakeReviewApi>();
};

TEST_F(ReviewTest, RegistersSurvivesScenesAndCreatesTheManagerOnItsFirstFrame) {
  auto& review = engine.Create<Review>(api);
  EXPECT_EQ(Review::instance, &review);
  EXPECT_TRUE(review.keptAlive());
  EXPECT_EQ(api->created, 0);
  engine.RunFrames(1);
  EXPECT_EQ(api->created, 1);
  EXPECT_EQ(review._reviewManager, api->manager);
}

TEST_F(ReviewTest, AFailedRequestLaunchesNothing) {
  auto& review = Make();
  for (auto code :
       {Platform::ReviewErrorCode::ApiNotAvailable, Platform::ReviewErrorCode::InternalError}) {
    LogCapture log;
    review.StartReviewInfo();
    // Both rounds use the same Review and manager, so the count goes from 1 to 2; the second
    // request also shows that a refusal does not block a later try.
    EXPECT_EQ(api->manager->requests, code == Platform::ReviewErrorCode::ApiNotAvailable ? 1 : 2);
    api->manager->request.SetResult({code, nullptr});
    engine.RunFrames(3);
    EXPECT_TRUE(api->manager->launched.empty());
    EXPECT_EQ(review._playReviewInfo, nullptr);
    EXPECT_TRUE(log.Texts().empty()) << "a refusal is silent";
  }
}

TEST_F(ReviewTest, ASuccessfulRequestLaunchesOneFlowWithItsInfo) {
  auto& review = Make();
  review.StartReviewInfo();
  auto info = std::make_shared<Platform::ReviewFlowInfo>(Platform::ReviewFlowInfo{42});
  api->manager->request.SetResult({Platform::ReviewErrorCode::NoError, info});
  engine.RunFrames(2);
  ASSERT_EQ(api->manager->launched.size(), 1U);
  // Compares pointers: the very object delivered by the request must reach the launch.
  EXPECT_EQ(api->manager->launched[0], info);
  EXPECT_EQ(review._playReviewInfo, info) << "held while the flow is on screen";

  // The launch has not been completed yet, so two seconds of frames must not release the info.
  engine.RunFrames(120);
  EXPECT_EQ(review._playReviewInfo, info);
  api->manager->launch.SetResult(Platform::Done{});
  engine.RunFrames(2);
  EXPECT_EQ(review._playReviewInfo, nullptr);
  EXPECT_EQ(api->manager->launched.size(), 1U);
  EXPECT_EQ(api->manager->requests, 1);
}

TEST_F(ReviewTest, ASecondReviewDestroysItself) {
  auto& first = Make();
  auto& second = engine.Create<Review>(api);
  // Already requested on creation, while duplicates of the other two services are checked after a
  // frame.
  EXPECT_TRUE(second.destroyRequested());
  engine.RunFrames(1);
  EXPECT_EQ(Review::instance, &first);
}

} // namespace
} // namespace Orvanel::Testing
