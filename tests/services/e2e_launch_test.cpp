// Whole launches over the local services: the boot screen, the game screen and scripted play,
// from a fresh data folder.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/boot_screen.hpp"
#include "app/game_screen.hpp"
#include "app/save_commands.hpp"
#include "app/script_runner.hpp"
#include "app/service_commands.hpp"
#include "app/service_setup.hpp"
#include "app/settings.hpp"
#include "fakes.hpp"
#include "flow/debuger.hpp"
#include "flow/main_view_controller.hpp"
#include "local_fixtures.hpp"
#include "platform/assets.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"
#include "story/level_engine.hpp"
#include "story/loader.hpp"
#include "story/loader_info.hpp"

namespace Orvanel::Testing {
namespace {

using Platform::LogCapture;
using Strings = std::vector<std::string>;

const char* const Story = R"({"passages": [
  {"name": "Start", "text": "(set: $speaking_character = \"you\")Day one at the studio.",
   "links": [{"name": "Open the door", "link": "Office"}]},
  {"name": "Office", "text": "(set: $money = 10)The office is quiet.",
   "links": [{"name": "Back", "link": "Start"}]}
]})";

// Every key is a small picture that is there at once.
class SolidAssets : public Platform::IAssets {
public:
  Future<Platform::PictureLoad> LoadPicture(std::u16string_view key) override {
    auto picture = std::make_shared<Platform::Picture>();
    picture->key = Platform::ToUtf8(key);
    picture->width = 1;
    picture->height = 1;
    picture->rgba = {200, 200, 200, 255};
    return Future<Platform::PictureLoad>::FromValue({true, picture, ""});
  }
  std::filesystem::path Root() const override { return {}; }
};

// One launch of the game on a data folder, as the application wires it.
class GameLaunch {
public:
  GameLaunch(const std::filesystem::path& data, const Strings& sets) {
    App::SettingsSources sources;
    sources.dataDir = data;
    sources.assignments = sets;
    std::string error;
    settings = App::Settings::Load(sources, error);
    EXPECT_EQ(error, "");
    store = App::OpenSaveStore(data, error);
    EXPECT_TRUE(store.has_value()) << error;
    std::filesystem::path assets = std::filesystem::path(ORVANEL_SOURCE_DIR) / "assets";
    services = App::MakeLocalServices(engine, settings, {data, assets, {}});
    App::BootScreenOptions options = App::BootOptionsFrom(*services, settings);
    auto prefs = store->prefs;
    options.createStoryObjects = [prefs](Platform::Engine& e, Platform::Object&) {
      e.Create<Story::JSON::SavedData>(prefs);
      e.Create<Story::JSON::Loader>().SetText(Story, "story.json");
      e.Create<Story::JSON::Info::LoaderInfo>().SetText(R"({"passages": []})", "info.json");
      e.Create<Story::JSON::LevelEngine>();
      e.Create<Story::ViewController::MainVC::MainViewController>();
      e.Create<Debuger>();
    };
    engine.AddScene("Game", [this](Platform::Engine& e) {
      screen = App::BuildGameScreen(e, App::GameScreenOptions{});
      built = true;
    });
    App::AddBootScene(engine, options);
    engine.LoadScene(App::BootSceneKey);
  }

  // Plays the moves; returns the script's events, one JSON object each.
  std::vector<nlohmann::json> Play(const std::string& moves) {
    std::istringstream in(moves);
    std::ostringstream out;
    std::ostringstream errors;
    App::ScriptOptions options;
    options.errors = &errors;
    options.patienceSeconds = 60;
    int code = App::RunScript(
        engine, [this]() -> App::GameScreen* { return built ? &screen : nullptr; }, in, out,
        options);
    EXPECT_EQ(code, App::ScriptOk) << errors.str();
    std::vector<nlohmann::json> events;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      events.push_back(nlohmann::json::parse(line));
    }
    return events;
  }

  // Declared so that the services go before the engine, and the store (its lock) last.
  std::optional<App::SaveStore> store;
  App::Settings settings;
  Platform::Engine engine{Platform::Engine::Services{.assets = std::make_shared<SolidAssets>()}};
  std::unique_ptr<App::LocalServices> services;
  App::GameScreen screen;
  bool built = false;
};

Strings StoredEventNames(const std::filesystem::path& data) {
  std::ostringstream out;
  EXPECT_EQ(App::ShowEvents(data, out), 0);
  Strings names;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    names.push_back(nlohmann::json::parse(line)["name"].get<std::string>());
  }
  return names;
}

int DiamondsAt(const std::vector<nlohmann::json>& events, const std::string& event) {
  for (const auto& e : events) {
    if (e["event"] == event) {
      return e["diamonds"].get<int>();
    }
  }
  ADD_FAILURE() << "no " << event << " event";
  return -1;
}

int Count(const std::vector<nlohmann::json>& events, const std::string& event) {
  int n = 0;
  for (const auto& e : events) {
    n += e["event"] == event ? 1 : 0;
  }
  return n;
}

class EndToEnd : public ::testing::Test {
protected:
  TempFolder data;
};

TEST_F(EndToEnd, FirstLaunchReportsItselfAndTheSecondDoesNot) {
  {
    LogCapture log;
    GameLaunch launch(data.path, {});
    launch.Play("state\n");
    EXPECT_TRUE(log.Contains("Adapter: HouseAds is initialized."));
    // Nobody waits for the activation: it may end after the game has started.
    EXPECT_TRUE(StepUntil(launch.engine, [&] {
      return log.Contains("Remote data loaded and ready for use. Last fetch time ");
    }));
    EXPECT_EQ(launch.engine.ActiveScene(), "Game");
  }
  EXPECT_EQ(StoredEventNames(data.path),
            (Strings{"session_start", "App Launched First Time", "App Launched", "App Activated",
                     "Main VC did load", "session_end"}));
  {
    GameLaunch launch(data.path, {});
    launch.Play("state\n");
  }
  Strings names = StoredEventNames(data.path);
  ASSERT_EQ(names.size(), 11U);
  EXPECT_EQ(Strings(names.begin() + 6, names.end()),
            (Strings{"session_start", "App Launched", "App Activated", "Main VC did load",
                     "session_end"}))
      << "no first-launch event the second time";
}

TEST_F(EndToEnd, AnOfflineFetchIsLoggedAndTheGameStillStarts) {
  std::string url;
  {
    LoopbackServer gone([](httplib::Server&) {});
    url = gone.Url("/config.json");
  } // nothing listens there any more
  LogCapture log;
  GameLaunch launch(data.path, {"remote_config.url=" + url});
  auto events = launch.Play("state\n");
  EXPECT_EQ(Count(events, "start"), 1);
  EXPECT_TRUE(log.Contains("FetchComplete was unsuccessful\nLastFetchStatus: Failure"));
  EXPECT_FALSE(log.Contains("ready for use"));
}

// A server that answers one byte at a time, never finishing, or not at all: the fetch gives up at
// remote_config.timeout in all, and boot goes on as after any failed fetch.
TEST_F(EndToEnd, AHangingOrDrippingServerIsCutOffByTheFetchTimeout) {
  std::atomic<bool> leave{false};
  LoopbackServer slow([&leave](httplib::Server& s) {
    s.Get("/drip.json", [&leave](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider(
          "application/json", [&leave](std::size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 200 && !leave; ++i) { // at most 10 s, one byte per 50 ms
              if (!sink.write(" ", 1)) {
                return false;
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return false;
          });
    });
    s.Get("/hang.json", [&leave](const httplib::Request&, httplib::Response& response) {
      for (int i = 0; i < 200 && !leave; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      response.set_content("{}", "application/json");
    });
  });
  for (const char* path : {"/drip.json", "/hang.json"}) {
    LogCapture log;
    {
      GameLaunch launch(data.path,
                        {"remote_config.url=" + slow.Url(path), "remote_config.timeout=0.3"});
      auto events = launch.Play("state\n");
      EXPECT_EQ(Count(events, "start"), 1) << path;
    }
    EXPECT_TRUE(log.Contains("Timeout was reached")) << path;
    EXPECT_TRUE(log.Contains("FetchComplete was unsuccessful\nLastFetchStatus: Failure")) << path;
  }
  leave = true;
}

TEST_F(EndToEnd, TheScriptedFreeDiamondAddsExactlyOne) {
  { GameLaunch(data.path, {}).Play("close\n"); } // the first launch and its panel
  LogCapture log;
  GameLaunch launch(data.path, {});
  auto events = launch.Play("diamonds\nfree\nwait 6\nstate\n");
  EXPECT_EQ(Count(events, "reward"), 1);
  EXPECT_EQ(DiamondsAt(events, "state"), DiamondsAt(events, "start") + 1);
  EXPECT_TRUE(log.Contains("Showing diamond rewarded ad."));
  EXPECT_TRUE(log.Contains("Rewarded ad full screen content closed."));
}

TEST_F(EndToEnd, WithoutFillTheFreeDiamondIsNotReadyAndAddsNone) {
  { GameLaunch(data.path, {}).Play("close\n"); }
  LogCapture log;
  GameLaunch launch(data.path, {"ads.fill_rate=0"});
  auto events = launch.Play("diamonds\nfree\nwait 6\nstate\n");
  EXPECT_EQ(Count(events, "reward"), 0);
  EXPECT_EQ(DiamondsAt(events, "state"), DiamondsAt(events, "start"));
  EXPECT_TRUE(log.Contains("Rewarded ad is not ready yet."));
  EXPECT_TRUE(log.Contains("Rewarded ad failed to load an ad with error : No fill"));
}

TEST_F(EndToEnd, WithAnEndpointTheEventsAreUploadedAndNoKeyOrTokenIsLogged) {
  const std::string key = "a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5";
  std::mutex mutex;
  Strings received;
  std::set<std::string> keys;
  LoopbackServer collector([&](httplib::Server& s) {
    s.Post("/collect", [&](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex);
      keys.insert(request.get_header_value("X-Api-Key"));
      auto body = nlohmann::json::parse(request.body);
      for (const auto& e : body["events"]) {
        received.push_back(e["name"].get<std::string>());
      }
      response.status = 200;
    });
  });
  LogCapture log;
  {
    GameLaunch launch(
        data.path, {"analytics.endpoint=" + collector.Url("/collect"), "analytics.api_key=" + key});
    launch.Play("state\n");
    ASSERT_TRUE(StepUntil(launch.engine, [&] {
      std::lock_guard lock(mutex);
      return std::find(received.begin(), received.end(), "Main VC did load") != received.end();
    }));
  }
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(keys, std::set<std::string>{key});
  }
  EXPECT_TRUE(log.Contains("Installation token obtained."));
  std::regex secretLike("[0-9a-f]{32,}");
  for (const auto& line : log.Texts()) {
    EXPECT_EQ(line.find(key), std::string::npos) << line;
    EXPECT_FALSE(std::regex_search(line, secretLike)) << "a key or token in: " << line;
  }
}

} // namespace
} // namespace Orvanel::Testing
