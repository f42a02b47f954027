/*
 * Connects the settings, the local services and the two scenes of a run. The constructor fills in
 * default paths, makes the services and registers the scenes; Start then loads the boot scene,
 * which calls CreateStoryObjects, and BuildGame later builds the screen around those objects. The
 * screen reaches back through callbacks, to keep the reader's settings or erase all progress.
 * Scenes and callbacks hold `this` or the services' raw pointer, so the launch must outlive their
 * use.
 */
#include "app/game_launch.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#include "app/boot_screen.hpp"
#include "app/jump_box.hpp"
#include "app/service_setup.hpp"
#include "app/story_watch.hpp"
#include "flow/debuger.hpp"
#include "flow/main_view_controller.hpp"
#include "platform/local/service_files.hpp"
#include "platform/log.hpp"
#include "save/endings_book.hpp"
#include "save/saved_data.hpp"
#include "story/level_engine.hpp"
#include "story/loader.hpp"
#include "story/loader_info.hpp"
#include "ui/history_panel.hpp"

namespace Orvanel::App {

using Story::ViewController::MainVC::MainViewController;

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; "C" and "POSIX" say nothing about a culture.
std::string CultureOf(const char* value) {
  // std::getenv returns null for a variable that is not set.
  if (value == nullptr) {
    return {};
  }
  std::string text(value);
  // The cut comes before the comparison, so "C.UTF-8" counts as "C" as well. Without a dot or an
  // at sign the whole text is kept.
  text = text.substr(0, text.find_first_of(".@"));
  if (text == "C" || text == "POSIX") {
    return {};
  }
  return text;
}

} // namespace

// A locale from the settings is returned exactly as written; only the environment's values are cut
// down by CultureOf.
std::string LocaleFrom(const Settings& settings) {
  std::string chosen = settings.GetString("locale");
  if (!chosen.empty()) {
    return chosen;
  }
  // A variable that names no culture is passed over instead of ending the search: LC_ALL=C with
  // LANG=de_DE.UTF-8 gives "de_DE".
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
  // `this->` is needed: the plain name means the parameter, which has already been moved from.
  if (this->request.story.empty()) {
    this->request.story = this->request.assets / "story.json";
  }
  if (this->request.info.empty()) {
    this->request.info = this->request.assets / "info.json";
  }
  // Set before any scene loads, so that the boot screen already follows the setting.
  engine.Screen().fullscreen = settings.GetBool("ui.fullscreen");
  services =
      MakeLocalServices(engine, settings, {this->request.dataFolder, this->request.assets, {}});
  BootScreenOptions boot = BootOptionsFrom(*services, settings);
  boot.createStoryObjects = [this](Platform::Engine& e, Platform::Object&) {
    CreateStoryObjects(e);
  };
  engine.AddScene("Game", [this](Platform::Engine& e) { BuildGame(e); });
  AddBootScene(engine, std::move(boot));
}

// Defined here because the header only declares LocalServices, and the unique_ptr needs the
// complete type to delete it.
GameLaunch::~GameLaunch() = default;

void GameLaunch::Start() {
  engine.LoadScene(BootSceneKey);
}

// The order counts: the saved data, the endings and both loaded files come before the level engine
// and the controller, and the controller before the messages handed to it.
void GameLaunch::CreateStoryObjects(Platform::Engine& e) {
  e.Create<Story::JSON::SavedData>(prefs);
  e.Create<Save::EndingsBook>(request.endings != nullptr
                                  ? request.endings
                                  : std::make_shared<Platform::MemoryEndingsStore>());
  // A story that cannot be read is reported by the controller's error screen, naming the file.
  auto& loader = e.Create<Story::JSON::Loader>();
  // Mebibytes to bytes: 8 becomes 8388608. The cast comes before the shift, so that 4096 or more
  // does not overflow 32 bits. Each loader gets its limit before it reads its file.
  const auto maxBytes = static_cast<std::uint64_t>(settings.GetInt("story.max_mib")) << 20;
  loader.maxBytes = maxBytes;
  loader.LoadFile(request.story);
  auto& book = e.Create<Story::JSON::Info::LoaderInfo>();
  book.maxBytes = maxBytes;
  book.LoadFile(request.info);
  e.Create<Story::JSON::LevelEngine>();
  auto& controller = e.Create<MainViewController>();
  // The speed at launch; KeepReaderSettings changes it the same way when the player switches the
  // setting.
  controller.transitionSpeed = Reader().fastTransitions ? UI::FastTransitionSpeed : 1;
  controller.storyWatched = request.watch;
  if (!request.saveProblem.empty()) {
    controller.StoreNotWritable(request.saveProblem);
  }
  for (const std::u16string& notice : request.notices) {
    controller.Tell(notice);
  }
  e.Create<Debuger>();
  // The watcher gets the paths as the constructor completed them, so the default files are watched
  // too.
  if (request.watch) {
    e.Create<StoryWatch>(request.story, request.info);
  }
}

// Runs when the scene "Game" is built, and gathers what the screen needs into options, with
// callbacks for what only the launch can do.
void GameLaunch::BuildGame(Platform::Engine& e) {
  GameScreenOptions options;
  options.devMode = settings.GetBool("game.dev");
  options.termsAddress = PageAddress(settings, "pages.terms", request.assets);
  options.privacyAddress = PageAddress(settings, "pages.privacy", request.assets);
  options.locale = LocaleFrom(settings);
  options.eraseAllProgress = [this] { EraseAllProgress(); };
  options.reader = Reader();
  options.backlog = request.backlog;
  options.speech = request.speech;
  options.audio = request.audio;
  options.keepReaderSettings = [this](const UI::ReaderSettings& chosen) {
    return KeepReaderSettings(chosen);
  };
  // The callbacks below hold a plain pointer, which is good for as long as this launch owns the
  // services.
  LocalServices* local = services.get();
  options.sharingUsageData = [local] { return local->SharingUsageData(); };
  options.shareUsageData = [local](bool share) { local->ShareUsageData(share); };
  screen = BuildGameScreen(e, options);
  if (options.devMode) {
    e.Create<JumpBox>();
  }
  // Set only after `screen` is assigned. BuildGameScreen registers the mediator before it returns,
  // so passages may already show while Screen() still gives null.
  built = true;
  // The text of the developer view belongs to this scene, while the Debuger was made during the
  // boot; here the two meet.
  if (Debuger::instance != nullptr) {
    Debuger::instance->Attach(screen.debugText);
  }
}

UI::ReaderSettings GameLaunch::Reader() const {
  UI::ReaderSettings reader;
  reader.textScale = settings.GetDouble("ui.text_scale");
  reader.fastTransitions = settings.GetBool("ui.fast_transitions");
  reader.keyHints = settings.GetBool("ui.key_hints");
  reader.fullscreen = settings.GetBool("ui.fullscreen");
  reader.showCosts = settings.GetBool("ui.show_costs");
  reader.highContrast = settings.GetBool("ui.high_contrast");
  reader.lineSpacing = settings.GetDouble("ui.line_spacing");
  reader.font = settings.GetString("ui.font");
  // An unknown name is logged and replaced by the first font, so the rest of the game gets only
  // names from the list.
  if (std::find(UI::Fonts.begin(), UI::Fonts.end(), reader.font) == UI::Fonts.end()) {
    Platform::Log::Error("ui.font: no font called '" + reader.font + "' (bundled or " +
                         "opendyslexic); the bundled one is used");
    reader.font = UI::Fonts.front();
  }
  reader.reduceMotion = settings.GetBool("ui.reduce_motion");
  reader.voice = settings.GetBool("ui.voice");
  reader.musicVolume = static_cast<int>(settings.GetInt("sound.music_volume"));
  reader.soundsVolume = static_cast<int>(settings.GetInt("sound.sounds_volume"));
  reader.mute = settings.GetBool("sound.mute");
  return reader;
}

// A choice of the settings panel: in force at once, and kept in the data folder for the next
// launch. "" when kept, else why not (the choice still holds for this launch).
std::string GameLaunch::KeepReaderSettings(const UI::ReaderSettings& chosen) {
  // The choices take effect before anything is written, so a failed write does not undo them.
  if (auto* controller = MainViewController::instance) {
    controller->transitionSpeed = chosen.fastTransitions ? UI::FastTransitionSpeed : 1;
  }
  engine.Screen().fullscreen = chosen.fullscreen;
  auto number = [](double value) {
    std::array<char, 32> digits{};
    // std::to_chars ignores the locale: 1.25 is written "1.25" even where the player's numbers use
    // a comma, as TOML needs. It writes the shortest digits that read back as the same value,
    // which fit easily in 32 characters.
    auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return std::string(digits.data(), written.ptr);
  };
  auto flag = [](bool on) { return on ? "true" : "false"; };
  std::string text = "# The choices of the settings panel. The game writes this file.\n[ui]\n";
  text += "text_scale = " + number(chosen.textScale) + "\n";
  // The std::string is needed on the left because `flag` returns a plain character pointer, and
  // two of those cannot be added.
  text += std::string("fast_transitions = ") + flag(chosen.fastTransitions) + "\n";
  text += std::string("key_hints = ") + flag(chosen.keyHints) + "\n";
  text += std::string("fullscreen = ") + flag(chosen.fullscreen) + "\n";
  text += std::string("show_costs = ") + flag(chosen.showCosts) + "\n";
  text += std::string("high_contrast = ") + flag(chosen.highContrast) + "\n";
  text += "line_spacing = " + number(chosen.lineSpacing) + "\n";
  // One of a fixed list of names: nothing to escape in a TOML string.
  bool known = std::find(UI::Fonts.begin(), UI::Fonts.end(), chosen.font) != UI::Fonts.end();
  text += std::string("font = \"") + (known ? chosen.font : UI::Fonts.front()) + "\"\n";
  text += std::string("reduce_motion = ") + flag(chosen.reduceMotion) + "\n";
  text += std::string("voice = ") + flag(chosen.voice) + "\n";
  // In TOML every key belongs to the last header above it, so a new [ui] key must be added before
  // this line.
  text += "[sound]\n";
  // Kept within 0 to 100: 130 is written as 100 and -5 as 0.
  text += "music_volume = " + std::to_string(std::clamp(chosen.musicVolume, 0, 100)) + "\n";
  text += "sounds_volume = " + std::to_string(std::clamp(chosen.soundsVolume, 0, 100)) + "\n";
  text += std::string("mute = ") + flag(chosen.mute) + "\n";
  std::filesystem::path file = request.dataFolder / ReaderChoicesFile;
  // The whole file is replaced each time, so each setting has to be written above or its choice is
  // lost at the next launch.
  std::string error = Platform::Local::WriteFileAtomically(file, text);
  if (!error.empty()) {
    Platform::Log::Error("The settings could not be kept in " + file.string() + ": " + error);
    // The settings panel receives this text as the result of its `changed` callback.
    return "Not kept for the next time: " + error;
  }
  return {};
}

// Clears the saved data, the endings found and the backlog as one group, and restarts the story
// only if all of it worked. Before the boot scene has made the store and the controller there is
// nothing to do.
void GameLaunch::EraseAllProgress() {
  auto* store = Story::JSON::SavedData::instance;
  auto* controller = MainViewController::instance;
  if (store == nullptr || controller == nullptr) {
    return;
  }
  if (controller->TransitionRunning()) {
    // Its save would land on top of the erased store: erase once it has saved (once, however
    // often it was confirmed meanwhile).
    if (!eraseQueued) {
      // The flag makes repeated confirmations wait as one. It is cleared before the method runs
      // again, so that if another passage change is under way by then, the erase can queue once
      // more.
      eraseQueued = true;
      controller->AfterTransition([this] {
        eraseQueued = false;
        EraseAllProgress();
      });
    }
    return;
  }
  // The endings found belong to the progress: they go in the same transaction.
  Story::JSON::SavedData::Group group(*store);
  bool erased = store->RemoveAllData();
  if (auto* book = Save::EndingsBook::instance; book != nullptr) {
    // Erase() stands left of the && so that it runs even when an earlier step has failed; the
    // backlog's Clear() below does the same.
    erased = book->Erase() && erased;
  }
  if (built && screen.history != nullptr) {
    erased = screen.history->Clear() && erased; // the backlog too
  }
  // Commit is reached only when every part succeeded. Otherwise the method leaves without it, and
  // the controller plays on with its diamonds and passage unchanged.
  if (!erased || !group.Commit()) {
    Platform::Log::Error("The saved progress could not be erased.");
    return;
  }
  Platform::Log::Info("All saved progress was erased.");
  controller->diamonds = 0;
  controller->AddDiamonds(0);
  // Restarting comes after the commit, so that the new run begins on the emptied store.
  controller->Restart();
}

} // namespace Orvanel::App
