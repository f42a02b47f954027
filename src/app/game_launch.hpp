#pragma once
// One run of the whole game on an engine: the local services made from the settings, the boot
// scene (services, the persistent story objects, the splash) and the game scene. The application
// and the end-to-end tests launch the game through it, so both play the same wiring.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_screen.hpp"
#include "app/settings.hpp"
#include "platform/endings_store.hpp"
#include "platform/engine.hpp"
#include "platform/prefs.hpp"

namespace Orvanel::App {

struct LocalServices;

struct GameLaunchRequest {
  std::filesystem::path dataFolder;
  std::filesystem::path assets;
  std::filesystem::path story; // empty: assets/story.json
  std::filesystem::path info;  // empty: assets/info.json
  bool watch = false;          // read both again when they change on disk
  // Told once on the screen when the game starts (a damaged store set aside).
  std::vector<std::u16string> notices;
  // Why the store cannot be written, or empty: the game says that nothing is being saved.
  std::string saveProblem;
  // The game's own tables beside the story's saved keys (the endings found, the backlog), in the
  // store's database on the desktop; null: kept in memory for this run.
  std::shared_ptr<Platform::IEndingsStore> endings;
  std::shared_ptr<Platform::IBacklogStore> backlog;
  std::shared_ptr<Platform::ISpeech> speech; // the voice (ui.voice, key V); null: none
  std::shared_ptr<Platform::IAudio> audio;   // music and sounds; null: heard nowhere
};

// The culture of the numbers the player sees: the setting, else the environment's (LC_ALL,
// LC_NUMERIC, LANG), else en_US.
std::string LocaleFrom(const Settings& settings);

class GameLaunch {
public:
  // `settings` must outlive the launch: an activated remote configuration writes into it.
  GameLaunch(Platform::Engine& engine, Settings& settings,
             std::shared_ptr<Platform::IPreferences> prefs, GameLaunchRequest request);
  // Before the engine goes: the services draw in it.
  ~GameLaunch();
  GameLaunch(const GameLaunch&) = delete;
  GameLaunch& operator=(const GameLaunch&) = delete;

  // Loads the boot scene; "Game" follows when the boot sequence is done.
  void Start();
  // The game screen once the scene "Game" is built, else null.
  GameScreen* Screen() { return built ? &screen : nullptr; }

private:
  void CreateStoryObjects(Platform::Engine& engine);
  void BuildGame(Platform::Engine& engine);
  void EraseAllProgress();
  UI::ReaderSettings Reader() const;
  std::string KeepReaderSettings(const UI::ReaderSettings& chosen);

  Platform::Engine& engine;
  Settings& settings;
  std::shared_ptr<Platform::IPreferences> prefs;
  GameLaunchRequest request;
  std::unique_ptr<LocalServices> services;
  GameScreen screen;
  bool built = false;
  bool eraseQueued = false; // confirmed during a passage change: erased once it has saved
};

} // namespace Orvanel::App
