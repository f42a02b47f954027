// The controller's life: creation, the first frame, Init with the first-launch bonus, the
// start-up display of the saved passage, and restarting the story.
#include <string>
#include <utility>

#include "flow/flow_text.hpp"
#include "flow/main_view_controller.hpp"
#include "flow/story_controller_link.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"
#include "services/analytics.hpp"
#include "story/level_engine.hpp"
#include "story/loader.hpp"
#include "ui/mediator.hpp"
#include "ui/screenplay.hpp"

namespace Orvanel::Story::ViewController::MainVC {

namespace {

using JSON::LevelType;
using JSON::SavedData;
using Platform::Log;

constexpr std::u16string_view StartPassage = u"Start";

} // namespace

MainViewController::MainViewController() {
  if (instance == nullptr) {
    instance = this;
    UI::SetStoryController(&InstanceStoryController());
  } else {
    Destroy(); // the first controller keeps its statistics and position
  }
  DontDestroyOnLoad();
}

MainViewController::~MainViewController() {
  if (instance == this) {
    instance = nullptr;
    UI::SetStoryController(nullptr);
  }
}

void MainViewController::Start() {
  if (firstFrameDone) {
    return; // Init ran it early: reading the store again would undo the first-launch bonus
  }
  firstFrameDone = true;
  ParseStory();
  if (SavedData::instance == nullptr) {
    return;
  }
  ReadSavedPosition();
  if (!storyError) {
    AskForStartPictures();
  }
}

std::pair<std::u16string, std::u16string> MainViewController::StartPictureKeys() const {
  SavedData& store = *SavedData::instance;
  if (!StoryNamesCast()) {
    return {};
  }
  return {GetBackgroundKey(store.Background()), GetCharacterKey(store.Character())};
}

// On the first frame the boot screen is still up: the pictures decode on the workers while the
// splash plays, and the game screen's first frame takes these loads, finished by then.
void MainViewController::AskForStartPictures() {
  startPictures.clear();
  auto [backgroundKey, characterKey] = StartPictureKeys();
  if (!backgroundKey.empty()) {
    startPictures.emplace_back(backgroundKey, engine().Assets().LoadPicture(backgroundKey));
  }
  if (!characterKey.empty() || StoryNamesCast()) {
    startPictures.emplace_back(characterKey, engine().Assets().LoadPicture(characterKey));
  }
}

void MainViewController::ParseStory() {
  if (SavedData::instance == nullptr) {
    storyError = "the saved-state store is missing, so the story cannot be kept";
    Log::Error("Story: " + *storyError);
    return;
  }
  if (JSON::LevelEngine::instance == nullptr) {
    storyError = StoryFileName() + ": there is no story engine to read it";
    Log::Error("Story: " + *storyError);
    return;
  }
  if (!JSON::LevelEngine::instance->SetUpText()) {
    storyError = JSON::LevelEngine::instance->lastError;
    if (storyError->empty()) {
      storyError = StoryFileName() + ": the story could not be read";
    }
    Log::Error("Story: " + *storyError);
    return;
  }
  if (LevelType::NextLevel(StartPassage) == nullptr) {
    storyError = StoryFileName() + ": the story has no passage named \"Start\"; add one, it is "
                                   "where every game begins";
    Log::Error("Story: " + *storyError);
  }
}

void MainViewController::Tell(const std::u16string& notice) {
  pendingNotices.push_back(notice);
  if (mediator != nullptr) {
    ShowNotices();
  }
}

void MainViewController::ShowNotices() {
  for (const std::u16string& notice : pendingNotices) {
    mediator->ShowNotice(notice);
  }
  pendingNotices.clear();
}

void MainViewController::Init() {
  if (Analytics::instance != nullptr) {
    Analytics::instance->MainVC();
  } else {
    Log::Error("Story: no analytics service, \"Main VC did load\" not sent");
  }
  Start(); // normally done on the first frame already; then this does nothing
  if (mediator != nullptr) {
    ShowSaveProblem();
    ShowNotices();
  }
  if (storyError) {
    startPictures.clear();
    ShowStoryError(); // nothing is granted or saved on top of a story that cannot be played
    return;
  }
  FirstStart();
  isReview = SavedData::instance->Review() == 1;
  running.Stop(); // a transition of an earlier screen must not drive this one
  BeginTransition();
  running = StartSequence(LoadLevel());
}

void MainViewController::FirstStart() {
  SavedData& store = *SavedData::instance;
  if (store.LaunchFirstTime() != 0) {
    return;
  }
  AddDiamonds(10);
  if (mediator != nullptr) {
    mediator->OpenFirstLaunchPanel();
  }
  // The bonus is saved with the flag that grants it only once: quitting before the first choice
  // must not lose it for good.
  SavedData::Group group(store);
  store.Diamonds(diamonds);
  store.LaunchFirstTime(1);
  if (!group.Commit()) {
    std::string reason = store.LastFailure();
    Log::Error("Story: the first-launch diamonds could not be saved (" +
               (reason.empty() ? std::string("the store did not take them") : reason) + ")");
    SaveFailed(reason.empty() ? std::string("the store did not take the save") : reason);
    firstLaunchPending = true; // the next save that lands keeps the bonus given
  } else {
    SaveLanded();
  }
}

Platform::Sequence MainViewController::LoadLevel() {
  SavedData& store = *SavedData::instance;
  std::u16string storedBackground = store.Background();
  // The keys asked for on the first frame: decoded by now, the pictures are there without a wait
  // and this frame shows them.
  std::pair<std::u16string, std::u16string> keys = StartPictureKeys();
  std::u16string backgroundKey = keys.first;
  std::u16string characterKey = keys.second;
  Platform::Sequence showBackground = SettingBackground(backgroundKey);
  co_await showBackground;

  backgroundName = storedBackground; // as stored: an "office" stays "office"
  Platform::Sequence showCharacter = SettingCharacter(characterKey);
  co_await showCharacter;
  startPictures.clear(); // on stage now, held by the views

  SetMainText();
  SetNameText();
  SetCells();
  if (mediator != nullptr) {
    mediator->RecordPassage();     // the passage the game resumed at is in the backlog once
    mediator->KeepBacklog();       // it is the saved position already
    mediator->BacklogLanded(true); // each write outside a group is its own transaction
  }
  co_await Platform::NextFrame(); // the views lay out their new content

  if (mediator != nullptr) {
    mediator->SetActionPanelHeight();
    mediator->SetCharacterNamePanelWidth();
    mediator->SetMoney(DecimalText(money));
    mediator->SetDiamonds(DecimalText(diamonds));
    mediator->SetAudience(DecimalText(audience));
  }
  AddSubscribers(0); // a stored value out of range is corrected here
  AddRating(0);
  loaded = true;
  EndTransition();
  ReachPassage(false); // a game left at an ending shows its card again
  if (observer.loaded) {
    observer.loaded();
  }
  RunAfterTransition();
}

void MainViewController::Restart() {
  if (storyError) {
    Log::Error("Story: restart ignored, the story is not loaded: " + *storyError);
    return;
  }
  if (!HasScreen()) {
    return;
  }
  if (transitionRunning) {
    // The change under way has been paid for: it is shown and saved first, then the story
    // starts over (once, however often it was confirmed meanwhile).
    if (!restartQueued) {
      restartQueued = true;
      AfterTransition([this] {
        restartQueued = false;
        Restart();
      });
    }
    return;
  }
  if (mediator->screenplay != nullptr) {
    mediator->screenplay->Dismiss(); // an option of the passage left behind is not offered
  }
  currentLevel = StartPassage;
  if (!SavedData::instance->RemoveData()) {
    std::string reason = SavedData::instance->LastFailure();
    Log::Error("Story: the saved progress could not be reset; the restart goes on in the game");
    SaveFailed(reason.empty() ? std::string("the store did not take the save") : reason);
    // The next save that lands resets the cast too, as the lost reset would have.
    pendingCast = {};
    pendingCast.background = u"start_apartment";
    pendingCast.office = u"";
    pendingCast.character = u"you";
    pendingCast.clothes = u"default";
    pendingCast.hires.fill(u"");
  }
  RestartRun();
  money = 0;
  rating = 0;
  audience = 0;
  subscribers = 0;
  AddMoney(0);
  AddAudience(0);
  AddSubscribers(0);
  AddRating(0);
  BeginTransition();
  running = StartSequence(SetLevel());
}

// The story cannot be played: say so on the screen, naming the file and the problem.
void MainViewController::ShowStoryError() {
  if (mediator == nullptr) {
    return;
  }
  mediator->SetName(u"Error");
  // Once the story has been on screen, the error comes from reading it again (--watch).
  const std::u16string headline =
      loaded ? u"The story could not be read again." : u"The story could not be started.";
  const std::u16string error = Platform::ToUtf16(*storyError);
  constexpr std::u16string_view Untouched = u"Your saved progress is untouched.";
  if (storyWatched && mediator->storyErrorCard != nullptr) {
    // The author is writing: the card over the game says what is wrong until the file is mended.
    mediator->ShowStoryError(u"The story does not load",
                             error + u"\n\nFix the file and save it: the game reads it "
                                     u"again as soon as it changes.");
    mediator->SetMainText(headline + u"\n\n" + std::u16string(Untouched));
  } else {
    mediator->SetMainText(headline + u"\n\n" + error + u"\n\n" + std::u16string(Untouched));
  }
  mediator->SetCells({}, nullptr);
  mediator->SetActionPanelHeight();
  mediator->SetCharacterNamePanelWidth();
}

} // namespace Orvanel::Story::ViewController::MainVC
