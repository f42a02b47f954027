// Live reload while writing: the story read again, the passage on screen shown again from its
// new text. Nothing is applied or saved: the statistics stay as they are.
#include <string>
#include <utility>

#include "flow/main_view_controller.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"
#include "story/level_engine.hpp"
#include "story/loader.hpp"
#include "ui/mediator.hpp"

namespace Orvanel::Story::ViewController::MainVC {

namespace {

using JSON::LevelType;
using Platform::Log;

constexpr std::u16string_view StartPassage = u"Start";

} // namespace

bool MainViewController::ReloadStory() {
  if (JSON::LevelEngine::instance == nullptr || JSON::SavedData::instance == nullptr) {
    return true;
  }
  if (transitionRunning) {
    return false; // a transition reads its passage step by step and saves at its end: wait
  }
  // The previous table stays when the new text does not load: the error is shown over it.
  if (!JSON::LevelEngine::instance->SetUpText()) {
    storyError = JSON::LevelEngine::instance->lastError;
  } else if (LevelType::NextLevel(StartPassage) == nullptr) {
    storyError = (JSON::Loader::instance != nullptr ? JSON::Loader::instance->storyPath
                                                    : std::string("the story")) +
                 ": the story has no passage named \"Start\"; add one, it is where every game "
                 "begins";
  } else {
    storyError.reset();
    if (mediator != nullptr) {
      mediator->HideStoryError();
    }
  }
  if (storyError) {
    Log::Error("Story: reloaded, but it cannot be played: " + *storyError);
    ShowStoryError();
    Reloaded({});
    return true;
  }
  std::string notice;
  if (lostOnReload && LevelType::NextLevel(*lostOnReload) != nullptr) {
    // The story is back as it was (a file seen half written, then whole): so is the passage.
    currentLevel = *std::exchange(lostOnReload, std::nullopt);
  } else if (LevelType::NextLevel(currentLevel) == nullptr) {
    notice = "The passage \"" + Platform::ToUtf8(currentLevel) +
             "\" is no longer in the story: back at \"Start\".";
    if (!lostOnReload) {
      lostOnReload = currentLevel; // still the saved one: nothing is saved until a choice
    }
    currentLevel = StartPassage;
    Tell(Platform::ToUtf16(notice)); // on the notice card, over "Start" shown again
  }
  Log::Info("Story: reloaded" + (notice.empty() ? std::string() : "; " + notice));
  if (!loaded) {
    // The story could not be played since the start: it begins now, as Init would have begun it.
    FirstStart();
    isReview = JSON::SavedData::instance->Review() == 1;
    BeginTransition();
    running = StartSequence(ShowFirstTime(std::move(notice)));
    return true;
  }
  BeginTransition();
  running = StartSequence(ShowAgain(std::move(notice)));
  return true;
}

Platform::Sequence MainViewController::ShowAgain(std::string notice) {
  std::u16string backgroundKey = GetBackgroundKey(u"");
  std::u16string characterKey = GetCharacterKey(u"");
  if (!backgroundKey.empty() && backgroundKey != backgroundName) {
    backgroundName = backgroundKey;
    Platform::Sequence showBackground = SettingBackground(backgroundKey);
    co_await showBackground;
  }
  SetMainText();
  SetNameText();
  SetCells();
  co_await Platform::NextFrame(); // the views lay out their new content
  if (mediator != nullptr) {
    mediator->SetActionPanelHeight();
    mediator->SetCharacterNamePanelWidth();
  }
  Platform::Sequence showCharacter = SettingCharacter(characterKey);
  co_await showCharacter;
  EndTransition();
  Reloaded(notice);
}

Platform::Sequence MainViewController::ShowFirstTime(std::string notice) {
  Platform::Sequence show = LoadLevel();
  co_await show;
  Reloaded(notice);
}

void MainViewController::Reloaded(const std::string& notice) {
  if (observer.reloaded) {
    observer.reloaded(notice);
  }
}

} // namespace Orvanel::Story::ViewController::MainVC
