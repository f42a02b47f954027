// Where a setting's value comes from once a remote configuration is in force, how addresses are
// shown, the remote ad unit reaching the next ad load, and a quit that does not wait for a fetch.
#include <gtest/gtest.h>

#include <sstream>

#include "app/boot_screen.hpp"
#include "app/service_commands.hpp"
#include "app/service_setup.hpp"
#include "app/settings.hpp"
#include "fakes.hpp"
#include "local_fixtures.hpp"
#include "platform/log.hpp"
#include "services/ads/rewarded.hpp"

namespace Orvanel::Testing {
namespace {

using Platform::LogCapture;
using namespace std::chrono_literals;

class ConfigPrecedenceTest : public ::testing::Test {
protected:
  std::filesystem::path Assets() const { return data.path / "assets"; }
  void SetUp() override { std::filesystem::create_directories(Assets()); }
  void Serve(const std::string& document) { data.Write("assets/remote_config.json", document); }
  App::Settings Load(const std::string& file, std::map<std::string, std::string> environment,
                     std::vector<std::string> sets) {
    std::filesystem::remove(data.path / "orvanel.toml");
    if (!file.empty()) {
      data.Write("orvanel.toml", file);
    }
    App::SettingsSources sources;
    sources.dataDir = data.path;
    sources.environment = std::move(environment);
    sources.assignments = std::move(sets);
    std::string error;
    App::Settings settings = App::Settings::Load(sources, error);
    EXPECT_EQ(error, "");
    return settings;
  }
  void FetchAndActivate(App::LocalServices& services) {
    auto& config = services.remote->DefaultRemoteConfig();
    auto fetch = config.FetchAsync(std::chrono::seconds(0));
    ASSERT_TRUE(StepUntil(engine, [&] { return fetch.IsCompleted(); }));
    auto activation = config.ActivateAsync();
    ASSERT_TRUE(StepUntil(engine, [&] { return activation.IsCompleted(); }));
    engine.RunFrames(1);
  }
  Platform::Engine engine;
  TempFolder data;
};

TEST_F(ConfigPrecedenceTest, RemoteValuesBeatTheFileAndLoseToTheEnvironmentAndTheCommandLine) {
  struct Case {
    std::string file;
    std::map<std::string, std::string> environment;
    std::vector<std::string> sets;
    std::string shown; // the line of --show-config
  };
  const std::vector<Case> cases{
      {"", {}, {}, "ads.duration = 2  (remote configuration)"},
      {"[ads]\nduration = 7\n", {}, {}, "ads.duration = 2  (remote configuration)"},
      {"",
       {{"ORVANEL_ADS_DURATION", "8"}},
       {},
       "ads.duration = 8  (environment ORVANEL_ADS_DURATION)"},
      {"", {}, {"ads.duration=9"}, "ads.duration = 9  (command line)"},
      {"[ads]\nduration = 7\n",
       {{"ORVANEL_ADS_DURATION", "8"}},
       {"ads.duration=9"},
       "ads.duration = 9  (command line)"},
  };
  Serve(R"({"ads.duration": 2})");
  {
    App::Settings settings = Load("", {}, {});
    auto services = App::MakeLocalServices(engine, settings, {data.path, Assets(), {}});
    FetchAndActivate(*services);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    App::Settings settings = Load(c.file, c.environment, c.sets);
    std::ostringstream out;
    ASSERT_EQ(App::ShowConfig(settings, data.path, Assets(), out), 0);
    std::string text = out.str();
    EXPECT_NE(text.find(c.shown + "\n"), std::string::npos) << text;
    bool remoteWins = c.shown.find("remote configuration") != std::string::npos;
    EXPECT_NE(text.find(remoteWins
                            ? "remote ads.duration = 2  (in force above)"
                            : "remote ads.duration = 2  (overridden by a higher source above)"),
              std::string::npos)
        << text;
    // The running game follows the same order, at launch and at a new activation.
    auto services = App::MakeLocalServices(engine, settings, {data.path, Assets(), {}});
    EXPECT_EQ(settings.Display("ads.duration") + "  (" + settings.Origin("ads.duration") + ")",
              c.shown.substr(std::string("ads.duration = ").size()));
    FetchAndActivate(*services);
    EXPECT_EQ(settings.Display("ads.duration") + "  (" + settings.Origin("ads.duration") + ")",
              c.shown.substr(std::string("ads.duration = ").size()));
  }
}

TEST_F(ConfigPrecedenceTest, AddressesLoseTheirUserInformationAndQueryInShowConfigAndTheLog) {
  struct Case {
    std::string setting;
    std::string value;
    std::string shown;
  };
  const std::vector<Case> cases{
      {"analytics.endpoint", "https://ann:hunter2@collect.example:8443/v1/events?token=abc#x",
       "https://***@collect.example:8443/v1/events?***"},
      {"remote_config.url", "http://cfg.example/remote.json?sig=s3cr3t",
       "http://cfg.example/remote.json?***"},
      {"pages.privacy", "https://orvanel.example/privacy", "https://orvanel.example/privacy"},
      {"pages.terms", "https://ann@orvanel.example", "https://***@orvanel.example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    App::Settings settings = Load("", {}, {c.setting + "=" + c.value});
    std::ostringstream out;
    ASSERT_EQ(App::ShowConfig(settings, data.path, Assets(), out), 0);
    EXPECT_NE(out.str().find(c.setting + " = \"" + c.shown + "\"  (command line)"),
              std::string::npos)
        << out.str();
    LogCapture log;
    Platform::Log::Error("Could not reach " + c.value + ".");
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Could not reach " + c.shown + "."});
  }
}

TEST_F(ConfigPrecedenceTest, AnActivatedRemoteAdUnitIsUsedByTheNextAdLoad) {
  Serve(R"({"ads.diamond_unit": "remote-unit-2"})");
  App::Settings settings = Load("", {}, {});
  auto services = App::MakeLocalServices(engine, settings, {data.path, Assets(), {}});
  App::BootScreenOptions options = App::BootOptionsFrom(*services, settings);
  auto ads = std::make_shared<FakeAds>();
  auto& rewarded = engine.Create<Ad::Rewarded>(
      Ad::RewardedOptions{ads, options.adUnitId, [] {}, options.currentAdUnit});
  FetchAndActivate(*services);
  rewarded.ShowDiamondAd(); // nothing loaded yet: it asks for the next ad at once
  EXPECT_EQ(ads->calls, (std::vector<std::string>{"LoadRewardedAd(house-diamond-1)",
                                                  "LoadRewardedAd(remote-unit-2)"}));
  rewarded.Destroy();
  engine.RunFrames(1);
}

TEST_F(ConfigPrecedenceTest, QuittingGivesUpARemoteConfigurationFetchUnderWay) {
  std::atomic<bool> released{false};
  std::atomic<bool> answered{false};
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/remote.json", [&](const httplib::Request&, httplib::Response& response) {
      for (int i = 0; i < 5000 && !released; ++i) {
        std::this_thread::sleep_for(2ms);
      }
      response.set_content("{}", "application/json");
      answered = true;
    });
  });
  App::Settings settings = Load("", {}, {"remote_config.url=" + server.Url("/remote.json")});
  auto services = App::MakeLocalServices(engine, settings, {data.path, Assets(), {}});
  auto fetch = services->remote->DefaultRemoteConfig().FetchAsync(std::chrono::seconds(0));
  std::this_thread::sleep_for(50ms);
  services.reset(); // the game quits
  engine.Tasks().WaitIdle();
  EXPECT_TRUE(fetch.IsCompleted());
  EXPECT_FALSE(answered) << "the fetch ended before the server answered";
  released = true;
}

} // namespace
} // namespace Orvanel::Testing
