// The application's service wiring: settings into the local services, remote overrides, and the
// two printers.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "app/boot_screen.hpp"
#include "app/service_commands.hpp"
#include "app/service_setup.hpp"
#include "app/settings.hpp"
#include "fakes.hpp"
#include "local_fixtures.hpp"
#include "platform/assets.hpp"
#include "platform/local/analytics_store.hpp"
#include "platform/local/house_ads.hpp"
#include "services/ads/rewarded.hpp"
#include "services/bootstrap.hpp"
#include "services/facebook.hpp"
#include "services/firebase_adapter.hpp"
#include "services/review.hpp"

namespace Orvanel::Testing {
namespace {

// The game's ad provider is the house one: its configuration in force.
const Platform::Local::HouseAds& HouseAdsOf(const App::LocalServices& services) {
  return dynamic_cast<const Platform::Local::HouseAds&>(*services.ads);
}

using Platform::LogCapture;

const std::string Key = "00112233445566778899aabbccddeeff";

// Reads the settings as a launch would, from the data folder and from assignments of the form
// name=value. A load error is checked with EXPECT_EQ because the ASSERT macros can't be used in a
// function that returns a value; the settings are handed back either way.
App::Settings Load(const std::filesystem::path& data, std::vector<std::string> sets) {
  App::SettingsSources sources;
  sources.dataDir = data;
  sources.assignments = std::move(sets);
  std::string error;
  App::Settings settings = App::Settings::Load(sources, error);
  EXPECT_EQ(error, "");
  return settings;
}

// Gives each test its own engine and temporary data folder. Services are locals of the tests, so
// they are destroyed before the engine they were made with.
class AppServicesTest : public ::testing::Test {
protected:
  std::filesystem::path Assets() const { return data.path / "assets"; }
  void SetUp() override {
    std::filesystem::create_directories(Assets());
    // The 0.5 differs both from the default fill rate of 1.0 and from the 0.9 that one test puts
    // in the settings file, so a check can tell which source won. config_version matches no
    // setting and shows how such an entry is printed.
    data.Write("assets/remote_config.json", R"({"ads.fill_rate": 0.5, "config_version": 3})");
  }
  // Fetches and activates the bundled configuration, as a launch does.
  void FetchAndActivate(App::LocalServices& services) {
    // The activation starts after the fetch has completed, since it puts the fetched values in
    // force. A failed ASSERT leaves this helper but not the test that called it.
    auto& config = services.remote->DefaultRemoteConfig();
    auto fetch = config.FetchAsync(std::chrono::seconds(0));
    ASSERT_TRUE(StepUntil(engine, [&] { return fetch.IsCompleted(); }));
    auto activation = config.ActivateAsync();
    ASSERT_TRUE(StepUntil(engine, [&] { return activation.IsCompleted(); }));
    engine.RunFrames(1); // the activation listeners run on the main thread
  }
  Platform::Engine engine;
  TempFolder data;
};

// Two launches share one data folder. The first shows the precedence: 0.9 from the file until the
// activation, 0.5 after it. The inner block destroys the first launch's services and settings, and
// the second launch makes no fetch, so its 0.5 comes from what the first activation left behind,
// again ahead of the file's 0.9.
TEST_F(AppServicesTest, ActivatedValuesOverrideTheAdsSettingsNowAndAtTheNextLaunch) {
  data.Write("orvanel.toml", "[ads]\nfill_rate = 0.9\n"); // remote values beat the file
  {
    // The remote configuration has no ads.load_delay, so this value must still be 2 after the
    // activation: an override touches just the settings it names.
    App::Settings settings = Load(data.path, {"ads.load_delay=2"});
    auto services = App::MakeLocalServices(engine, settings, {data.path, Assets(), {}});
    EXPECT_DOUBLE_EQ(HouseAdsOf(*services).Config().fillRate, 0.9);
    FetchAndActivate(*services);
    EXPECT_DOUBLE_EQ(settings.GetDouble("ads.fill_rate"), 0.5);
    EXPECT_EQ(settings.Origin("ads.fill_rate"), App::RemoteOrigin);
    EXPECT_DOUBLE_EQ(HouseAdsOf(*services).Config().fillRate, 0.5)
        << "the provider follows at once";
    EXPECT_DOUBLE_EQ(HouseAdsOf(*services).Config().loadDelaySeconds, 2);
  }
  App::Settings nextLaunch = Load(data.path, {});
  auto services = App::MakeLocalServices(engine, nextLaunch, {data.path, Assets(), {}});
  EXPECT_DOUBLE_EQ(HouseAdsOf(*services).Config().fillRate, 0.5);
}

TEST_F(AppServicesTest, ARemoteValueThatDoesNotFitItsSettingIsLoggedAndIgnored) {
  App::Settings settings = Load(data.path, {});
  LogCapture log;
  // Each entry is refused for a different reason: text where a number is needed, a name that is no
  // setting, and a name outside ads.*. Two of the three are expected in the error log.
  App::ApplyRemoteValues(settings, {{"ads.fill_rate", "lots"},
                                    {"ads.unknown", "1"},
                                    {"analytics.endpoint", "http://elsewhere"}});
  EXPECT_DOUBLE_EQ(settings.GetDouble("ads.fill_rate"), 1.0);
  EXPECT_EQ(settings.GetString("analytics.endpoint"), "") << "only ads.* may be overridden";
  EXPECT_EQ(log.Errors().size(), 2U);
}

TEST_F(AppServicesTest, ShowConfigPrintsTheValuesInForceAndWhereTheyCameFromWithoutTheKey) {
  {
    // This earlier launch leaves an activated configuration in the data folder. ShowConfig gets no
    // services, just the settings and the two folders, so the remote lines it prints depend on
    // what was stored here.
    App::Settings settings = Load(data.path, {});
    auto services = App::MakeLocalServices(engine, settings, {data.path, Assets(), {}});
    FetchAndActivate(*services);
  }
  App::Settings settings = Load(data.path, {"analytics.api_key=" + Key, "ads.duration=7"});
  std::ostringstream out;
  EXPECT_EQ(App::ShowConfig(settings, data.path, Assets(), out), 0);
  std::string text = out.str();
  EXPECT_NE(text.find("ads.fill_rate = 0.5  (remote configuration)"), std::string::npos) << text;
  EXPECT_NE(text.find("ads.duration = 7  (command line)"), std::string::npos) << text;
  EXPECT_NE(text.find("# last fetch: Success, last success "), std::string::npos) << text;
  EXPECT_NE(text.find("remote ads.fill_rate = 0.5  (in force above)"), std::string::npos) << text;
  EXPECT_NE(text.find("remote config_version = 3  (no setting of this name)"), std::string::npos)
      << text;
  EXPECT_EQ(text.find(Key), std::string::npos) << "the API key was printed";
}

TEST_F(AppServicesTest, ShowEventsPrintsTheStoredEventsAsJsonLines) {
  std::ostringstream empty;
  EXPECT_EQ(App::ShowEvents(data.path, empty), 0);
  EXPECT_EQ(empty.str(), "") << "no store yet, no events";
  {
    App::Settings settings = Load(data.path, {});
    // The services go out of scope at the end of this block, so ShowEvents reads the store after
    // its writer is gone.
    auto services = App::MakeLocalServices(engine, settings, {data.path, Assets(), {}});
    services->analytics->Initialize("");
    services->analytics->LogEvent("App Launched");
  }
  std::ostringstream out;
  EXPECT_EQ(App::ShowEvents(data.path, out), 0);
  std::istringstream lines(out.str());
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  auto event = nlohmann::json::parse(line);
  EXPECT_EQ(event["name"], "App Launched");
  EXPECT_EQ(event["source"], "analytics");
  EXPECT_EQ(event["installation"].get<std::string>().size(), 36U);
  EXPECT_EQ(event["session"].get<std::string>().size(), 36U);
  EXPECT_FALSE(std::getline(lines, line)) << "one event, one line";

  data.Write("analytics.sqlite3", "not a database at all, just some text that is long enough");
  std::ostringstream errors;
  // A store that is there but can't be read gives 2 and names the file on the error stream, unlike
  // a missing one, which gives 0 and no output.
  EXPECT_EQ(App::ShowEvents(data.path, out, errors), 2);
  EXPECT_NE(errors.str().find("analytics.sqlite3"), std::string::npos) << errors.str();
}

TEST_F(AppServicesTest, AnUnopenableEventStoreMakesTheRemoteServicesUnavailable) {
  std::filesystem::create_directories(data.path / "analytics.sqlite3"); // a folder in its way
  App::Settings settings = Load(data.path, {});
  LogCapture log;
  auto services = App::MakeLocalServices(engine, settings, {data.path, Assets(), {}});
  EXPECT_EQ(services->events, nullptr);
  // The remote services exist even without a store. The check completes normally and reports the
  // trouble as its result, so a caller must look at the status and not just at whether the future
  // failed.
  auto check = services->remote->CheckAndFixDependenciesAsync();
  ASSERT_TRUE(StepUntil(engine, [&] { return check.IsCompleted(); }));
  EXPECT_EQ(check.Result(), Remote::DependencyStatus::UnavailableStoreClosed);
  EXPECT_TRUE(log.Contains("the event store is not open"));
}

TEST_F(AppServicesTest, PagesDefaultToTheBundledFilesAndASettingReplacesThem) {
  App::Settings defaults = Load(data.path, {});
  // The default address is built from the asset folder alone: the fixture creates no pages folder,
  // so the files need not exist for this.
  EXPECT_EQ(App::PageAddress(defaults, "pages.terms", Assets()),
            "file://" + (Assets() / "pages" / "terms.html").string());
  EXPECT_EQ(App::PageAddress(defaults, "pages.privacy", Assets()),
            "file://" + (Assets() / "pages" / "privacy.html").string());
  App::Settings set = Load(data.path, {"pages.terms=https://orvanel.example/terms"});
  EXPECT_EQ(App::PageAddress(set, "pages.terms", Assets()), "https://orvanel.example/terms");
}

// Records which picture keys were asked for; none is there.
class KeyRecorder : public Platform::IAssets {
public:
  Future<Platform::PictureLoad> LoadPicture(std::u16string_view key) override {
    // The view is copied into a string of its own, because the caller's text may be gone by the
    // time the test compares the keys.
    keys.emplace_back(key);
    return Future<Platform::PictureLoad>::FromValue({false, nullptr, "none"});
  }
  std::filesystem::path Root() const override { return {}; }
  std::vector<std::u16string> keys;
};

// The checks down to the splash's keptAlive run before the first frame, so they show what
// BuildBootScreen itself has set up; the picture keys and the Analytics and Facebook instances are
// looked at after one frame.
TEST(BootScreen, PutsTheServicesUnderOneKeptParentAndStartsTheAdsBeforeTheFirstAdRequest) {
  auto assets = std::make_shared<KeyRecorder>();
  Platform::Engine engine(Platform::Engine::Services{.assets = assets});
  App::BootScreenOptions options;
  auto ads = std::make_shared<FakeAds>();
  auto remote = std::make_shared<FakeRemoteServices>();
  options.ads = ads;
  options.remote = remote;
  options.analytics = std::make_shared<FakeAnalyticsClient>();
  options.social = std::make_shared<FakeSocial>();
  options.review = std::make_shared<FakeReviewApi>();
  options.adUnitId = "unit-7";
  options.launchFirstTime = [] { return 1; };
  Platform::Object* storyParent = nullptr;
  options.createStoryObjects = [&](Platform::Engine&, Platform::Object& parent) {
    storyParent = &parent;
  };
  App::BootScreen screen = App::BuildBootScreen(engine, options);

  ASSERT_NE(screen.services, nullptr);
  EXPECT_TRUE(screen.services->keptAlive());
  EXPECT_EQ(storyParent, screen.services);
  std::vector<Platform::Object*> children;
  for (const auto& child : screen.services->children()) {
    children.push_back(child.get());
  }
  EXPECT_EQ(children,
            (std::vector<Platform::Object*>{screen.adapter, screen.bootstrap, screen.analytics,
                                            screen.facebook, screen.review, screen.rewarded}));
  EXPECT_EQ(FirebaseAdapter::instance, screen.adapter);
  EXPECT_EQ(Ad::Rewarded::instance, screen.rewarded);
  EXPECT_EQ(Review::instance, screen.review);
  EXPECT_EQ(ads->calls, (std::vector<std::string>{"SetRaiseAdEventsOnMainThread(true)",
                                                  "Initialize", "LoadRewardedAd(unit-7)"}));
  EXPECT_EQ(screen.bootstrap->background, &screen.splash->rectTransform());
  EXPECT_FALSE(screen.splash->keptAlive()) << "the splash goes with the boot screen";
  engine.RunFrames(1);
  EXPECT_EQ(assets->keys, std::vector<std::u16string>{u"splash"});
  EXPECT_EQ(Analytics::instance, screen.analytics);
  EXPECT_EQ(Facebook::instance, screen.facebook);
  // Ends the dependency check, the token request and the fetch, then waits for their
  // continuations, so none is left running when the engine and the fakes are destroyed.
  remote->check.SetResult(Remote::DependencyStatus::UnavailableOther);
  remote->installations->token.SetError("none");
  remote->config->fetch.SetError("none");
  engine.Tasks().WaitIdle();
}

} // namespace
} // namespace Orvanel::Testing
