/*
 * Builds and drives one launch of the game in memory, so that a test can write a short story, tap
 * choices and read back what the screen shows. Device holds the stores, so a second Launch on the
 * same Device starts from what the first one saved. Launch creates the engine's objects, runs one
 * frame, builds the game screen and steps the engine until nothing moves. Picture and review
 * requests answer with futures that already hold their value, so no real loading delays a frame.
 * The text and picture getters read the screen's widgets, not the controller's fields.
 */
#include "flow_world.hpp"

#include <nlohmann/json.hpp>

#include "platform/sqlite/sqlite_backlog_store.hpp"
#include "platform/sqlite/sqlite_endings_store.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"
#include "platform/text.hpp"
#include "save/endings_book.hpp"
#include "services/analytics.hpp"
#include "services/review.hpp"
#include "story/level_engine.hpp"
#include "story/loader.hpp"
#include "story/loader_info.hpp"
#include "ui/cell.hpp"
#include "ui/character.hpp"

namespace Orvanel::FlowTest {

std::pair<std::string, std::string> To(const std::string& target) {
  return {target, target};
}

std::string StoryJson(const std::vector<Passage>& passages) {
  nlohmann::json story;
  story["passages"] = nlohmann::json::array();
  for (const Passage& passage : passages) {
    // Starting from an explicit array keeps "links" an empty array, not null, for a passage
    // without choices.
    nlohmann::json links = nlohmann::json::array();
    for (const auto& [label, target] : passage.links) {
      links.push_back({{"name", label}, {"link", target}});
    }
    story["passages"].push_back({{"name", passage.name}, {"text", passage.body}, {"links", links}});
  }
  return story.dump();
}

Platform::Future<Platform::PictureLoad> InstantAssets::LoadPicture(std::u16string_view key) {
  std::string name = Platform::ToUtf8(key);
  // Recorded before the checks, so refused and repeated keys are listed too, in the order they
  // were asked for.
  requested.push_back(name);
  if (!Platform::IsValidAssetKey(key) || missing.count(name) != 0) {
    return Platform::Future<Platform::PictureLoad>::FromValue(
        Platform::PictureLoad{false, nullptr, "no picture \"" + name + "\""});
  }
  return Platform::Future<Platform::PictureLoad>::FromValue(
      Platform::PictureLoad{true, Picture(name), ""});
}

// Makes a one-pixel white picture on the first request and returns the same object afterwards. The
// key is stored in it, which is how BackgroundKey and PortraitKey can tell which picture a widget
// shows.
std::shared_ptr<const Platform::Picture> InstantAssets::Picture(const std::string& key) {
  auto& picture = pictures[key];
  if (picture == nullptr) {
    auto made = std::make_shared<Platform::Picture>();
    made->key = key;
    made->width = 1;
    made->height = 1;
    made->rgba = {255, 255, 255, 255};
    picture = made;
  }
  return picture;
}

namespace {

// Counts calls in the RecordingReviewApi that created it, so the totals add up across managers. It
// holds only a reference, so the API object must outlive it.
class RecordingReviewManager : public Platform::IReviewManager {
public:
  explicit RecordingReviewManager(RecordingReviewApi& api) : api(api) {}
  Platform::Future<Platform::ReviewRequest> RequestReviewFlow() override {
    ++api.requests;
    return Platform::Future<Platform::ReviewRequest>::FromValue(Platform::ReviewRequest{
        Platform::ReviewErrorCode::NoError, std::make_shared<Platform::ReviewFlowInfo>()});
  }
  Platform::Future<Platform::Done>
  LaunchReviewFlow(std::shared_ptr<const Platform::ReviewFlowInfo> /*info*/) override {
    ++api.launches;
    return Platform::Future<Platform::Done>::FromValue(Platform::Done{});
  }

private:
  RecordingReviewApi& api;
};

} // namespace

std::shared_ptr<Platform::IReviewManager> RecordingReviewApi::CreateManager() {
  return std::make_shared<RecordingReviewManager>(*this);
}

// The three stores share one in-memory database, so preferences, endings and backlog last as long
// as the Device and its stores, and no file is left behind.
Device::Device() {
  auto database = Platform::SqlitePreferences::OpenInMemory();
  prefs = database;
  endings = std::make_shared<Platform::SqliteEndingsStore>(database);
  screenOptions.backlog = std::make_shared<Platform::SqliteBacklogStore>(database);
}

void NotFirstLaunch(Device& device) {
  device.prefs->SetInt("launchFirstTime", 1);
}

Launch::Launch(Device& device, const std::string& storyJson, const std::string& storyPath,
               const std::string& infoJson)
    : engine(Platform::Engine::Services{.assets = device.pictures != nullptr ? device.pictures
                                                                             : device.assets,
                                        .font = device.font}) {
  store = &engine.Create<SavedData>(device.prefs);
  engine.Create<Save::EndingsBook>(device.endings);
  engine.Create<Story::JSON::Loader>().SetText(storyJson, storyPath);
  engine.Create<Story::JSON::Info::LoaderInfo>().SetText(infoJson, "info.json");
  engine.Create<Story::JSON::LevelEngine>();
  controller = &engine.Create<MainViewController>();
  debuger = &engine.Create<Debuger>();
  SavedData* saved = store;
  engine.Create<Analytics>(
      AnalyticsOptions{device.analytics, {}, [saved] { return saved->LaunchFirstTime(); }});
  // Asked through the controller at call time, so Review gets the current transition state, not
  // the one at construction.
  engine.Create<Review>(device.review, [this] { return controller->TransitionRunning(); });
  engine.Step(); // the controller's first frame comes before the game screen
  // Hooked up before the screen is built, so a save or refusal during the start-up display is
  // recorded as well.
  controller->observer.saved = [this] { ++saves; };
  controller->observer.refused = [this](Refusal refusal, const std::u16string& link) {
    refusals.emplace_back(refusal, link);
  };
  screen = App::BuildGameScreen(engine, device.screenOptions);
  debuger->Attach(screen.debugText);
  RunUntilIdle();
}

Launch::~Launch() = default;

// Checks before stepping, so an idle game costs no frame. A story error counts as started,
// otherwise a broken story would run to the limit of 60 * 60 = 3600 frames and fail the test.
void Launch::RunUntilIdle() {
  for (int frame = 0; frame < 60 * 60; ++frame) {
    bool started = controller->Loaded() || controller->StoryError();
    if (started && !controller->TransitionRunning() && !controller->WalkRunning()) {
      return;
    }
    engine.Step();
  }
  ADD_FAILURE() << "the story did not settle within a minute of game time";
}

std::vector<Cell*> Launch::VisibleChoices() const {
  std::vector<Cell*> visible;
  for (Cell* cell : screen.cells) {
    // A cell may be active itself yet hidden by a parent, so the whole hierarchy is asked.
    if (cell != nullptr && cell->activeInHierarchy()) {
      visible.push_back(cell);
    }
  }
  return visible;
}

// The index counts visible cells, not slots: with slots 0 and 2 showing, Choice(1) is slot 2.
Cell& Launch::Choice(std::size_t index) {
  std::vector<Cell*> visible = VisibleChoices();
  if (index >= visible.size()) {
    ADD_FAILURE() << "no choice " << index << " (" << visible.size() << " shown)";
    static Cell* none = nullptr;
    return *none;
  }
  return *visible[index];
}

void Launch::Choose(std::size_t index) {
  engine.Click(Choice(index));
  RunUntilIdle();
}

// Compares addresses, so it asks about this very button, not one that looks alike.
bool Launch::Reachable(const Platform::Button& button) {
  for (Platform::Button* reachable : engine.ReachableButtons()) {
    if (reachable == &button) {
      return true;
    }
  }
  return false;
}

bool Launch::PanelOpen(const std::string& name) const {
  for (const std::string& open : screen.OpenPanels()) {
    if (open == name) {
      return true;
    }
  }
  return false;
}

std::u16string Launch::MoneyText() const {
  return screen.moneyLabel->text;
}
std::u16string Launch::DiamondsText() const {
  return screen.diamondsLabel->text;
}
std::u16string Launch::AudienceText() const {
  return screen.audienceLabel->text;
}
std::u16string Launch::SubscribersText() const {
  return screen.subscribersLabel->text;
}
std::u16string Launch::RatingText() const {
  return screen.ratingLabel->text;
}
Platform::Color Launch::RatingColour() const {
  return screen.ratingLabel->color;
}
std::u16string Launch::NamePlate() const {
  return screen.nameText->text;
}
std::u16string Launch::MainText() const {
  return screen.mainText->text;
}

std::string Launch::BackgroundKey() const {
  const auto& sprite = screen.backgroundImage->sprite;
  return sprite != nullptr ? sprite->key : std::string();
}

// Looks at the left slot if it has moved past its hidden position, otherwise at the right one. A
// sprite left in a slot that is off screen is not reported.
std::string Launch::PortraitKey() const {
  const Platform::Image* slot = PortraitOnLeft() ? screen.leftPortrait : screen.rightPortrait;
  float x = slot->rectTransform().anchoredPosition.x;
  bool inView = PortraitOnLeft() ? x > Character::leftXPositionBehindScreen
                                 : x < Character::rightXPositionBehindScreen;
  return inView && slot->sprite != nullptr ? slot->sprite->key : std::string();
}

bool Launch::PortraitOnLeft() const {
  return screen.leftPortrait->rectTransform().anchoredPosition.x >
         Character::leftXPositionBehindScreen;
}

} // namespace Orvanel::FlowTest
