#pragma once
// A small world for the story controller's tests: a device (preferences, pictures, services)
// that outlives launches, and one launch of the game on it with the real game screen, driven on
// the virtual clock. Pictures load at once (every key is a picture, unless it is named missing),
// so that frame counts are exact.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/game_screen.hpp"
#include "flow/debuger.hpp"
#include "flow/main_view_controller.hpp"
#include "platform/analytics_client.hpp"
#include "platform/assets.hpp"
#include "platform/endings_store.hpp"
#include "platform/engine.hpp"
#include "platform/prefs.hpp"
#include "platform/review.hpp"
#include "platform/ui.hpp"
#include "save/saved_data.hpp"
#include "ui/action_panel.hpp"
#include "ui/background.hpp"
#include "ui/cell.hpp"
#include "ui/character.hpp"
#include "ui/screenplay.hpp"

namespace Orvanel::FlowTest {

using Assets::Scripts::Story::ViewController::Cell;
using Story::JSON::SavedData;
using Story::ViewController::MainVC::MainViewController;
using Story::ViewController::MainVC::Refusal;

// One passage of a test story: its body (macros and prose) and its choices (label, target).
struct Passage {
  std::string name;
  std::string body;
  std::vector<std::pair<std::string, std::string>> links;
};

// A choice labelled with the name of its target.
std::pair<std::string, std::string> To(const std::string& target);

std::string StoryJson(const std::vector<Passage>& passages);

// Every key is a picture that loads at once, except those in `missing`.
class InstantAssets : public Platform::IAssets {
public:
  Platform::Future<Platform::PictureLoad> LoadPicture(std::u16string_view key) override;
  std::filesystem::path Root() const override { return {}; }
  std::shared_ptr<const Platform::Picture> Picture(const std::string& key);

  std::set<std::string> missing;
  std::vector<std::string> requested;

private:
  std::map<std::string, std::shared_ptr<const Platform::Picture>> pictures;
};

class RecordingAnalytics : public Platform::IAnalyticsClient {
public:
  void SetServerUrl(const std::string&) override {}
  void SetLogging(bool) override {}
  void SetAutomaticSessionEvents(bool) override {}
  void Initialize(const std::string&) override {}
  void LogEvent(std::string_view name) override { events.emplace_back(name); }
  std::vector<std::string> events;
};

class RecordingReviewApi : public Platform::IReviewApi {
public:
  std::shared_ptr<Platform::IReviewManager> CreateManager() override;
  int requests = 0;
  int launches = 0;
};

// What stays on the device between launches.
struct Device {
  Device();
  std::shared_ptr<Platform::IPreferences> prefs;
  std::shared_ptr<InstantAssets> assets = std::make_shared<InstantAssets>();
  // The pictures the engine loads from: `assets` unless set (files, for end-to-end runs).
  std::shared_ptr<Platform::IAssets> pictures;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<RecordingReviewApi> review = std::make_shared<RecordingReviewApi>();
  // The endings found, in their own tables of the same database.
  std::shared_ptr<Platform::IEndingsStore> endings;
  // How each launch authors its game screen.
  App::GameScreenOptions screenOptions;
  // How text is measured (null: the engine's fixed-width measure).
  std::shared_ptr<const Platform::IFontMeasure> font;
};

// Marks the device as launched before, so that no first-launch bonus or panel gets in the way.
void NotFirstLaunch(Device& device);

// One launch: the persistent objects, the first frame, then the game screen and its start-up
// display of the saved passage.
class Launch {
public:
  Launch(Device& device, const std::string& storyJson, const std::string& storyPath = "story.json",
         const std::string& infoJson = "{\"passages\": []}");
  ~Launch();
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  // Steps until no transition runs (and the start-up display has ended).
  void RunUntilIdle();
  void Frames(int count) { engine.RunFrames(count); }
  // The N-th visible choice (from 0).
  Cell& Choice(std::size_t index);
  std::vector<Cell*> VisibleChoices() const;
  // Taps a choice and lets the transition run to its end.
  void Choose(std::size_t index);
  bool Reachable(const Platform::Button& button);
  bool PanelOpen(const std::string& name) const;

  // What the counters show.
  std::u16string MoneyText() const;
  std::u16string DiamondsText() const;
  std::u16string AudienceText() const;
  std::u16string SubscribersText() const;
  std::u16string RatingText() const;
  Platform::Color RatingColour() const;
  std::u16string NamePlate() const;
  std::u16string MainText() const;
  std::string BackgroundKey() const; // the picture on the background view
  std::string PortraitKey() const;   // the picture in the slot in view ("" when none)
  bool PortraitOnLeft() const;

  Platform::Engine engine;
  SavedData* store = nullptr;
  MainViewController* controller = nullptr;
  Debuger* debuger = nullptr;
  App::GameScreen screen;
  int saves = 0; // transitions saved during this launch
  std::vector<std::pair<Refusal, std::u16string>> refusals;
};

} // namespace Orvanel::FlowTest
