// The story's main loop: accepting a choice against its costs, the transition sequence that
// changes the stage and shows the next passage, the five statistic operations, and the review
// request at the fourth transition of a launch.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "flow/flow_text.hpp"
#include "flow/main_view_controller.hpp"
#include "flow/saturating.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"
#include "services/review.hpp"
#include "ui/mediator.hpp"
#include "ui/rating_format.hpp"
#include "ui/scene_actions.hpp"

namespace Orvanel::Story::ViewController::MainVC {

namespace {

using JSON::LevelType;
using JSON::SavedData;
using Platform::Log;

constexpr std::int32_t ReviewAtScene = 4;

// Passage names come from the story file: quoted, escaped and cut for the log.
std::string Quoted(std::u16string_view text) {
  return Log::Value(text);
}

} // namespace

const char* RefusalName(Refusal refusal) {
  switch (refusal) {
  case Refusal::Money:
    return "money";
  case Refusal::Diamonds:
    return "diamonds";
  case Refusal::Missing:
    return "missing";
  }
  return "unknown";
}

const LevelType* MainViewController::Current() const {
  return LevelType::NextLevel(currentLevel);
}

// Passages are shown through the game screen; before it exists there is nothing to move.
bool MainViewController::HasScreen() const {
  if (mediator == nullptr) {
    Log::Error("Story: the game screen is not there yet; the story does not move");
    return false;
  }
  return true;
}

void MainViewController::SetLevel(const std::u16string& levelName) {
  if (storyError || transitionRunning || !HasScreen()) {
    return; // one transition at a time: a tap during one is not a choice
  }
  // A dangling link is refused before it costs anything.
  if (LevelType::NextLevel(levelName) == nullptr) {
    Log::Error("Story: passage " + Quoted(currentLevel) + " links to " + Quoted(levelName) +
               ", which is not in the story; the choice is refused");
    Refuse(Refusal::Missing, levelName);
    return;
  }
  std::int32_t moneyBefore = money;
  if (!TrySetMoney(levelName)) {
    Refuse(Refusal::Money, levelName);
    return;
  }
  if (!TrySetDiamonds(levelName)) {
    // A refused choice costs nothing: the money it took is given back.
    money = moneyBefore;
    if (mediator != nullptr) {
      mediator->SetMoney(DecimalText(money));
    }
    Refuse(Refusal::Diamonds, levelName);
    return;
  }
  currentLevel = levelName;
  BeginTransition();
  running = StartSequence(SetLevel());
}

bool MainViewController::TrySetMoney(const std::u16string& levelName) {
  const LevelType* target = LevelType::NextLevel(levelName);
  std::int32_t value = target != nullptr ? target->money : 0;
  if (std::int64_t{money} + value < 0) {
    return false;
  }
  AddMoney(value);
  return true;
}

bool MainViewController::TrySetDiamonds(const std::u16string& levelName) {
  const LevelType* target = LevelType::NextLevel(levelName);
  std::int32_t value = target != nullptr ? target->diamonds : 0;
  if (std::int64_t{diamonds} + value < 0) {
    if (mediator != nullptr) {
      mediator->OpenDiamondsShop();
    }
    return false;
  }
  AddDiamonds(value);
  return true;
}

void MainViewController::Refuse(Refusal refusal, const std::u16string& levelName) {
  if (observer.refused) {
    observer.refused(refusal, levelName);
  }
}

Platform::Sequence MainViewController::SetLevel() {
  std::u16string backgroundKey = GetBackgroundKey(u"");
  std::u16string characterKey = GetCharacterKey(u"");
  bool backgroundChanges = !backgroundKey.empty() && backgroundKey != backgroundName;

  if (backgroundChanges) {
    backgroundName = backgroundKey;
    mediator->AnimActionPanel();
    Platform::Sequence clearStage = mediator->SetCharacterOutScreen(u"empty");
    co_await clearStage;
    Platform::Sequence showBackground = SettingBackground(backgroundKey);
    co_await showBackground;
    co_await Platform::WaitSeconds(2.5); // as long as the background's sway
  } else {
    Platform::Sequence clearStage = mediator->SetCharacterOutScreen(characterKey);
    co_await clearStage;
    Platform::Sequence showBackground = SettingBackground(backgroundKey);
    co_await showBackground;
  }

  SetMainText();
  SetNameText();
  SetCells();
  SetAudience();
  SetSubscribers();
  SetRating();
  co_await Platform::NextFrame(); // the views lay out their new content

  mediator->SetActionPanelHeight();
  mediator->SetCharacterNamePanelWidth();
  Platform::Sequence showCharacter = SettingCharacter(characterKey);
  co_await showCharacter;

  if (const LevelType* shown = Current(); shown != nullptr) {
    level = *shown;
  }
  bool saved = SaveLevel();
  CountScene();
  EndTransition();
  if (saved && observer.saved) {
    observer.saved();
  } else if (!saved && observer.saveFailed) {
    observer.saveFailed(*saveProblem);
  }
}

void MainViewController::CountScene() {
  scenesCount = SaturatingAdd(scenesCount, 1);
  if (scenesCount != ReviewAtScene || isReview) {
    return;
  }
  SavedData::instance->Review(1);
  isReview = true;
  if (Review::instance == nullptr) {
    Log::Error("Story: no review service; the review prompt is not shown");
    return;
  }
  Review::instance->StartReviewInfo();
}

void MainViewController::BeginTransition() {
  transitionRunning = true;
  SetChoicesEnabled(false);
}

void MainViewController::EndTransition() {
  transitionRunning = false;
  SetChoicesEnabled(true);
}

void MainViewController::SetMainText() {
  if (const LevelType* passage = Current(); passage != nullptr && mediator != nullptr) {
    mediator->SetMainText(passage->text);
  }
}

void MainViewController::SetCells() {
  if (const LevelType* passage = Current(); passage != nullptr && mediator != nullptr) {
    mediator->SetCells(passage->links, &passage->info_link);
  }
}

void MainViewController::SetAudience() {
  if (const LevelType* passage = Current(); passage != nullptr) {
    AddAudience(passage->audience);
  }
}

void MainViewController::SetSubscribers() {
  if (const LevelType* passage = Current(); passage != nullptr) {
    AddSubscribers(passage->subscribers);
  }
}

void MainViewController::SetRating() {
  if (const LevelType* passage = Current(); passage != nullptr) {
    AddRating(passage->rating);
  }
}

void MainViewController::AddMoney(std::int32_t count) {
  money = SaturatingAdd(money, count);
  if (mediator != nullptr) {
    mediator->SetMoney(DecimalText(money));
  }
}

void MainViewController::AddDiamonds(std::int32_t count) {
  diamonds = SaturatingAdd(diamonds, count);
  if (mediator != nullptr) {
    mediator->SetDiamonds(DecimalText(diamonds));
  }
}

void MainViewController::AddAudience(std::int32_t count) {
  audience = SaturatingAdd(audience, count);
  if (mediator != nullptr) {
    mediator->SetAudience(DecimalText(audience));
  }
}

void MainViewController::AddSubscribers(std::int32_t count) {
  subscribers = std::max(0, SaturatingAdd(subscribers, count));
  if (mediator != nullptr) {
    mediator->SetSubscribers(DecimalText(subscribers));
  }
}

void MainViewController::AddRating(float count) {
  rating = rating + count;
  if (std::isnan(rating)) {
    rating = 0; // a damaged stored value must not stick on screen as "NaN"
  }
  UI::Rgba colour = UI::RatingColors::Red;
  if (rating < 0) {
    rating = 0;
  } else if (rating < 25) {
    colour = UI::RatingColors::Red;
  } else if (rating < 50) {
    colour = UI::RatingColors::Yellow;
  } else {
    if (rating > 100) {
      rating = 100;
    }
    colour = UI::RatingColors::Green;
  }
  if (mediator != nullptr) {
    mediator->SetRating(UI::FormatRating(rating), colour);
  }
}

void MainViewController::AdDiamondPaid() {
  AddDiamonds(1);
  // A reward the player watched an ad for is kept even if they quit before the next passage.
  // While a transition runs, its own save carries it, together with the costs it has taken.
  if (!transitionRunning && !storyError && SavedData::instance != nullptr) {
    SavedData::instance->Diamonds(diamonds);
  }
  if (observer.rewarded) {
    observer.rewarded();
  }
}

void MainViewController::ButtonTap() {
  if (storyError || transitionRunning || !HasScreen()) {
    return;
  }
  const LevelType* passage = Current();
  if (passage == nullptr || passage->links.empty()) {
    Log::Error("Story: passage " + Quoted(currentLevel) + " has no link to follow");
    return;
  }
  const std::u16string target = passage->links.front().link;
  if (LevelType::NextLevel(target) == nullptr) {
    Log::Error("Story: passage " + Quoted(currentLevel) + " links to " + Quoted(target) +
               ", which is not in the story; not followed");
    Refuse(Refusal::Missing, target);
    return;
  }
  currentLevel = target;
  StartSequence(SettingBackground(GetBackgroundKey(u"")));
  StartSequence(SettingCharacter(GetCharacterKey(u"")));
  SetMainText();
}

// Choice buttons do not take taps while a transition runs: a picker opened from the old
// passage's buttons could otherwise move the story on from the new one.
void MainViewController::SetChoicesEnabled(bool enabled) {
  if (mediator == nullptr || mediator->sceneActions == nullptr) {
    return;
  }
  for (auto* cell : mediator->sceneActions->cellsButtons) {
    if (cell != nullptr) {
      cell->interactable = enabled;
    }
  }
}

} // namespace Orvanel::Story::ViewController::MainVC
