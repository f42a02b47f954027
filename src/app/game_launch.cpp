#include "app/game_launch.hpp"

#include <cstdlib>

#include "app/boot_screen.hpp"
#include "app/service_setup.hpp"
#include "flow/debuger.hpp"
#include "flow/main_view_controller.hpp"
#include "platform/log.hpp"
#include "save/saved_data.hpp"
#include "story/level_engine.hpp"
#include "story/loader.hpp"
#include "story/loader_info.hpp"

namespace Orvanel::App {

using Story::ViewController::MainVC::MainViewController;

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; "C" and "POSIX" say nothing about a culture.
std::string CultureOf(const char* value) {
  if (value == nullptr) {
    return {};
  }
  std::string text(value);
  text = text.substr(0, text.find_first_of(".@"));
  if (text == "C" || text == "POSIX") {
    return {};
  }
  return text;
}

} // namespace

std::string LocaleFrom(const Settings& settings) {
  std::string chosen = settings.GetString("locale");
  if (!chosen.empty()) {
    return chosen;
  }
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    std::string culture = CultureOf(std::getenv(variable)); // NOLINT(concurrency-mt-unsafe)
    if (!culture.empty()) {
      return culture;
    }
  }
  return "en_US";
}

GameLaunch::GameLaunch(Platform::Engine& engine, Settings& settings,
                       std::shared_ptr<Platform::IPreferences> prefs, GameLaunchRequest request)
    : engine(engine), settings(settings), prefs(std::move(prefs)), request(std::move(request)) {
  if (this->request.story.empty()) {
    this->request.story = this->request.assets / "story.json";
  }
  if (this->request.info.empty()) {
    this->request.info = this->request.assets / "info.json";
  }
  services =
      MakeLocalServices(engine, settings, {this->request.dataFolder, this->request.assets, {}});
  BootScreenOptions boot = BootOptionsFrom(*services, settings);
  boot.createStoryObjects = [this](Platform::Engine& e, Platform::Object&) {
    CreateStoryObjects(e);
  };
  engine.AddScene("Game", [this](Platform::Engine& e) { BuildGame(e); });
  AddBootScene(engine, std::move(boot));
}

GameLaunch::~GameLaunch() = default;

void GameLaunch::Start() {
  engine.LoadScene(BootSceneKey);
}

void GameLaunch::CreateStoryObjects(Platform::Engine& e) {
  e.Create<Story::JSON::SavedData>(prefs);
  // A story that cannot be read is reported by the controller's error screen, naming the file.
  e.Create<Story::JSON::Loader>().LoadFile(request.story);
  e.Create<Story::JSON::Info::LoaderInfo>().LoadFile(request.info);
  e.Create<Story::JSON::LevelEngine>();
  auto& controller = e.Create<MainViewController>();
  if (!request.saveProblem.empty()) {
    controller.StoreNotWritable(request.saveProblem);
  }
  for (const std::u16string& notice : request.notices) {
    controller.Tell(notice);
  }
  e.Create<Debuger>();
}

void GameLaunch::BuildGame(Platform::Engine& e) {
  GameScreenOptions options;
  options.devMode = settings.GetBool("game.dev");
  options.termsAddress = PageAddress(settings, "pages.terms", request.assets);
  options.privacyAddress = PageAddress(settings, "pages.privacy", request.assets);
  options.locale = LocaleFrom(settings);
  options.eraseAllProgress = [this] { EraseAllProgress(); };
  screen = BuildGameScreen(e, options);
  built = true;
  if (Debuger::instance != nullptr) {
    Debuger::instance->Attach(screen.debugText);
  }
}

void GameLaunch::EraseAllProgress() {
  auto* store = Story::JSON::SavedData::instance;
  auto* controller = MainViewController::instance;
  if (store == nullptr || controller == nullptr) {
    return;
  }
  if (!store->RemoveAllData()) {
    Platform::Log::Error("The saved progress could not be erased.");
    return;
  }
  Platform::Log::Info("All saved progress was erased.");
  controller->diamonds = 0;
  controller->AddDiamonds(0);
  controller->Restart();
}

} // namespace Orvanel::App
