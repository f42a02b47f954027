/*
 * Runs the boot sequence against fakes whose dependency check, installation token, fetch and
 * activation stay pending until a test answers them, so a stage can be held, passed or failed.
 * BootRig keeps the engine and the fakes; Build puts the objects in place, and StepUntil steps the
 * engine while worker threads catch up. RunInit answers the first three stages in order and stops
 * on the fetch handler's frame, from which the splash and the scene load are timed. Build must
 * come before RunInit, and a log capture before Build if it is to see the start.
 */
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "platform/tween.hpp"
#include "platform/ui.hpp"
#include "services/bootstrap.hpp"
#include "services/firebase_adapter.hpp"

namespace Orvanel::Testing {
namespace {

using Platform::LogCapture;
using Remote::DependencyStatus;
using Remote::LastFetchStatus;
using Strings = std::vector<std::string>;

// A boot screen over scripted services: a kept-alive parent with the adapter, a sibling service
// and the Bootstrap, and a splash outside it.
struct BootRig {
  // The starting rate of 30 differs from the 60 that the boot sets, so the change shows.
  explicit BootRig(int frameRateBefore = 30) {
    engine.SetTargetFrameRate(frameRateBefore);
    // The callback runs when the Game scene is built and captures this, so a rig must stay where
    // it was made. It takes the scale saved by the last Step, as the splash belongs to the scene
    // being left.
    engine.AddScene("Game", [this](Platform::Engine& e) {
      gameFrame = e.FrameCount();
      splashScaleAtLoad = splashScale;
      e.Create<Platform::Object>().name = "GameRoot";
    });
  }
  // A task that never ends keeps its continuations (and what they hold) forever: end them all.
  ~BootRig() {
    // A test may have answered some of these already, so the fakes have to accept a second answer.
    // A destructor's body runs before the members go, so WaitIdle lets the continuations finish
    // while the engine and the fakes still exist.
    remote->check.SetResult(DependencyStatus::UnavailableOther);
    remote->installations->token.SetError("torn down");
    remote->config->fetch.SetError("torn down");
    remote->config->activation.SetResult(false);
    engine.Tasks().WaitIdle();
  }
  BootRig(const BootRig&) = delete;
  BootRig& operator=(const BootRig&) = delete;

  // Kept apart from the constructor so that a test can attach its log first. The adapter and the
  // splash are made before the Bootstrap because its options hold pointers to them.
  void Build() {
    parent = &engine.Create<Platform::Object>();
    parent->name = "Services";
    adapter = &parent->AddChild<FirebaseAdapter>(remote);
    sibling = &parent->AddChild<Platform::Object>();
    splash = &engine.Create<Platform::Image>();
    splash->rectTransform().Stretch();
    boot = &parent->AddChild<Bootstrap>(BootstrapOptions{adapter, &splash->rectTransform(), ads});
  }
  void Step() {
    engine.Step();
    // Once the game has loaded, the splash is destroyed and its pointer must not be followed, so
    // the scale is read just while gameFrame is 0.
    if (splash != nullptr && gameFrame == 0) {
      splashScale = splash->rectTransform().scale;
    }
  }
  // Tries at most 5000 frames, with a 1 ms pause after each to give the workers time. The
  // condition is tested before each step, so when it holds the engine is still on the frame that
  // made it true.
  bool StepUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Drives Init through its three steps with the given outcomes; returns the frame on which the
  // fetch handler ran.
  std::uint64_t RunInit(DependencyStatus status, bool tokenOk, Remote::ConfigInfo info) {
    // Waiting for each request before answering it keeps the stages apart. The request counts are
    // compared with 1, so RunInit works once per rig.
    remote->check.SetResult(status);
    EXPECT_TRUE(StepUntil([&] { return remote->TokenRequests() == 1; }));
    if (tokenOk) {
      remote->installations->token.SetResult("tok-4f1d9a-secret");
    } else {
      remote->installations->token.SetError("cancelled");
    }
    EXPECT_TRUE(StepUntil([&] { return remote->config->Fetches() == 1; }));
    // The info is set before the fetch ends, since the handler reads it as soon as it runs.
    remote->config->info = info;
    // Any status but Success ends the fetch with an error, Pending included.
    if (info.lastFetchStatus == LastFetchStatus::Success) {
      remote->config->fetch.SetResult(Platform::Done{});
    } else {
      remote->config->fetch.SetError("offline");
    }
    EXPECT_TRUE(StepUntil([&] { return remote->config->infoReads > 0; }));
    return engine.FrameCount();
  }
  bool GameLoaded() const { return gameFrame != 0; }

  Platform::Engine engine;
  std::shared_ptr<FakeRemoteServices> remote = std::make_shared<FakeRemoteServices>();
  std::shared_ptr<FakeAds> ads = std::make_shared<FakeAds>();
  // The engine owns these objects; the rig just points at them.
  Platform::Object* parent = nullptr;
  FirebaseAdapter* adapter = nullptr;
  Platform::Object* sibling = nullptr;
  Platform::Image* splash = nullptr;
  Bootstrap* boot = nullptr;
  std::uint64_t gameFrame = 0;
  float splashScale = 1;
  float splashScaleAtLoad = 0;
};

Remote::ConfigInfo Fetched(LastFetchStatus status) {
  // 2024-05-01 12:34:56 UTC
  return {status, Remote::Clock::time_point(std::chrono::seconds(1714566896)), ""};
}

// No frame is stepped here, so all of this has happened by the time Build returns.
TEST(Boot, ConfiguresTheEngineAndTheAdsSdkBeforeAnythingIsAwaited) {
  BootRig rig;
  rig.Build();
  EXPECT_TRUE(rig.parent->keptAlive());
  EXPECT_EQ(rig.engine.TargetFrameRate(), 60);
  // The switch precedes the start, so the start's own handler comes on the main thread.
  EXPECT_EQ(rig.ads->calls, (Strings{"SetRaiseAdEventsOnMainThread(true)", "Initialize"}));
  EXPECT_EQ(rig.remote->checks, 1);
  EXPECT_EQ(FirebaseAdapter::instance, rig.adapter);
}

// The handler given to Initialize is called directly. The map is filled as HouseAds, Another, Zeta
// but the lines come out as Another, HouseAds, Zeta, and an adapter that is not ready is not
// logged as an error.
TEST(Boot, TheAdapterStatusHandlerWritesOneLinePerAdapterInMapOrder) {
  BootRig rig;
  rig.Build();
  LogCapture log;
  Platform::Ads::InitializationStatus status;
  status.adapterStatusMap["HouseAds"] = {Platform::Ads::AdapterState::Ready, ""};
  status.adapterStatusMap["Another"] = {Platform::Ads::AdapterState::NotReady, ""};
  status.adapterStatusMap["Zeta"] = {Platform::Ads::AdapterState::Ready, ""};
  rig.ads->initHandler(status);
  EXPECT_EQ(log.Texts(),
            (Strings{"Adapter: Another not ready.", "Adapter: HouseAds is initialized.",
                     "Adapter: Zeta is initialized."}));
  EXPECT_TRUE(log.Errors().empty());
}

TEST(Boot, ASuccessfulStartLogsItsStepsInOrderOnTheRightThreads) {
  BootRig rig;
  ThreadedLog log(rig.engine);
  rig.Build();
  auto mainThread = std::this_thread::get_id();
  rig.RunInit(DependencyStatus::Available, true, Fetched(LastFetchStatus::Success));
  EXPECT_EQ(rig.adapter->App(), rig.remote->app);
  EXPECT_EQ(rig.remote->installationApps, std::vector<Remote::AppHandle>{rig.remote->app});
  EXPECT_EQ(rig.remote->installations->forced, std::vector<bool>{true});
  EXPECT_EQ(rig.remote->config->expirations,
            std::vector<std::chrono::seconds>{std::chrono::seconds(0)});
  EXPECT_EQ(rig.remote->config->Activations(), 1);

  // The activation is still pending here, so the game load does not depend on it.
  ASSERT_TRUE(rig.StepUntil([&] { return rig.GameLoaded(); }));
  EXPECT_FALSE(log.Find("Remote data loaded")) << "the success line waits for the activation";
  rig.remote->config->activation.SetResult(true);
  ASSERT_TRUE(rig.StepUntil([&] { return log.Find("Remote data loaded").has_value(); }));

  Strings texts;
  for (const auto& line : log.Lines()) {
    texts.push_back(line.text);
    EXPECT_EQ(line.level, Platform::LogLevel::Info) << line.text;
    EXPECT_EQ(line.text.find("tok-4f1d9a-secret"), std::string::npos) << "a token was logged";
  }
  EXPECT_EQ(texts, (Strings{"Remote services available, app: test-app",
                            "Installation token obtained.", "Fetching data...",
                            "Remote data loaded and ready for use. Last fetch time "
                            "2024-05-01 12:34:56."}));
  // The two continuations of Init run on a worker; everything else on the main thread.
  EXPECT_NE(log.Find("Remote services available")->thread, mainThread);
  EXPECT_NE(log.Find("Installation token obtained.")->thread, mainThread);
  EXPECT_EQ(log.Find("Fetching data...")->thread, mainThread);
  EXPECT_EQ(log.Find("Remote data loaded")->thread, mainThread);
}

TEST(Boot, FailedStepsAreReportedAndTheGameStillStarts) {
  for (LastFetchStatus status : {LastFetchStatus::Failure, LastFetchStatus::Pending}) {
    BootRig rig;
    LogCapture log;
    rig.Build();
    rig.RunInit(DependencyStatus::UnavailablePermission, false, Fetched(status));
    ASSERT_TRUE(rig.StepUntil([&] { return rig.GameLoaded(); }));
    std::string name = status == LastFetchStatus::Failure ? "Failure" : "Pending";
    EXPECT_EQ(log.Texts(), (Strings{"Could not resolve all remote service dependencies: "
                                    "UnavailablePermission",
                                    "Fetching data...",
                                    "FetchComplete was unsuccessful\nLastFetchStatus: " + name}));
    EXPECT_EQ(log.Errors().size(), 2U);
    EXPECT_EQ(rig.adapter->App(), nullptr);
    // The token is asked for even without an app; its failure is passed over silently.
    EXPECT_EQ(rig.remote->installationApps, std::vector<Remote::AppHandle>{nullptr});
    EXPECT_EQ(rig.remote->config->Activations(), 0) << "a failed fetch activates nothing";
  }
}

TEST(Boot, GameLoadsOnlyAfterInitAndTheThreeSecondSplash) {
  BootRig rig;
  rig.Build();
  rig.remote->check.SetResult(DependencyStatus::Available);
  ASSERT_TRUE(rig.StepUntil([&] { return rig.remote->TokenRequests() == 1; }));
  rig.remote->installations->token.SetResult("t");
  ASSERT_TRUE(rig.StepUntil([&] { return rig.remote->config->Fetches() == 1; }));
  // The fetch hangs: neither the splash nor the game move.
  for (int i = 0; i < 600; ++i) {
    // At 60 frames a second 600 frames are 10 seconds, well past the 3-second splash, so a splash
    // started too early would have loaded the game by now.
    rig.Step();
  }
  EXPECT_FALSE(rig.GameLoaded());
  EXPECT_EQ(rig.splash->rectTransform().scale, 1.0F);

  rig.remote->config->info = Fetched(LastFetchStatus::Success);
  rig.remote->config->fetch.SetResult(Platform::Done{});
  ASSERT_TRUE(rig.StepUntil([&] { return rig.remote->config->infoReads > 0; }));
  std::uint64_t handled = rig.engine.FrameCount();
  ASSERT_TRUE(rig.StepUntil([&] { return rig.GameLoaded(); }));
  // 3 s of tween from the handler's frame (180 frames), the load request at its end, the scene
  // built at the start of the next frame.
  EXPECT_EQ(rig.gameFrame, handled + 181);
  EXPECT_FLOAT_EQ(rig.splashScaleAtLoad, 1.1F);
}

TEST(Boot, AfterTheSwitchOnlyTheKeptParentAndItsChildrenRemain) {
  BootRig rig;
  rig.Build();
  // A root outside the kept parent, expected to go with the old scene.
  auto& stray = rig.engine.Create<Platform::Object>();
  (void)stray;
  rig.RunInit(DependencyStatus::Available, true, Fetched(LastFetchStatus::Failure));
  ASSERT_TRUE(rig.StepUntil([&] { return rig.GameLoaded(); }));
  EXPECT_EQ(rig.engine.ActiveScene(), "Game");
  ASSERT_EQ(rig.engine.Roots().size(), 2U);
  EXPECT_EQ(rig.engine.Roots()[0].get(), rig.parent);
  EXPECT_EQ(rig.engine.Roots()[1]->name, "GameRoot");
  ASSERT_EQ(rig.parent->children().size(), 3U);
  EXPECT_EQ(rig.parent->children()[0].get(), rig.adapter);
  EXPECT_EQ(rig.parent->children()[1].get(), rig.sibling);
  EXPECT_EQ(rig.parent->children()[2].get(), rig.boot);
  EXPECT_EQ(rig.boot->background, nullptr) << "the splash went with the boot screen";
  EXPECT_EQ(FirebaseAdapter::instance, rig.adapter);
}

TEST(Boot, ASecondAdapterDestroysItself) {
  BootRig rig;
  rig.Build();
  auto& second = rig.engine.Create<FirebaseAdapter>(rig.remote);
  // The duplicate asks for its own destruction while it is being created. The step then carries it
  // out, so the reference must not be used after that, and the instance stays on the first
  // adapter.
  EXPECT_TRUE(second.destroyRequested());
  rig.Step();
  EXPECT_EQ(FirebaseAdapter::instance, rig.adapter);
}

TEST(Boot, AnActivationThatFailsIsNotReportedAsReady) {
  BootRig rig;
  LogCapture log;
  rig.Build();
  rig.RunInit(DependencyStatus::Available, true, Fetched(LastFetchStatus::Success));
  rig.remote->config->activation.SetError("disk full");
  ASSERT_TRUE(rig.StepUntil([&] { return log.Contains("could not be activated"); }));
  EXPECT_FALSE(log.Contains("ready for use"));
  EXPECT_EQ(log.Errors(), Strings{"Remote data could not be activated: disk full"});
}

} // namespace
} // namespace Orvanel::Testing
