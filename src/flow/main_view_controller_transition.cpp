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
#include "story/external_links.hpp"
#include "ui/consequences.hpp"
#include "ui/mediator.hpp"
#include "ui/rating_format.hpp"
#include "ui/scene_actions.hpp"

namespace Orvanel::Story::ViewController::MainVC {

namespace {

using JSON::LevelType;
using JSON::SavedData;
using Platform::Log;

constexpr std::int32_t ReviewAtScene = 4;
// Fast enough that each wait or tween of a transition ends on the frame it starts: the longest
// (the background's 2.5 s) in a sixtieth of a second.
constexpr double SkippedSpeed = 1000;

// Passage names come from the story file: quoted, escaped and cut for the log.
std::string Quoted(std::u16string_view text) {
  return Log::Value(text);
}

} // namespace

// The caption of the passage on screen's first choice that leads to `levelName` ("" when none
// does: a developer's jump).
std::u16string MainViewController::CaptionTo(const std::u16string& levelName) const {
  if (const LevelType* passage = Current(); passage != nullptr) {
    for (const auto& link : passage->links) {
      if (link.link == levelName) {
        return link.name;
      }
    }
  }
  return {};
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
  // A web address leaves the story for the browser, as the terms page does: the passage stays.
  if (LevelType::NextLevel(levelName) == nullptr && IsExternalAddress(levelName)) {
    Log::Info("Story: passage " + Quoted(currentLevel) + " opens " + Quoted(levelName) +
              " in the browser");
    engine().Browser().OpenURL(Platform::ToUtf8(levelName));
    return;
  }
  // A dangling link is refused before it costs anything.
  if (LevelType::NextLevel(levelName) == nullptr) {
    Log::Error("Story: passage " + Quoted(currentLevel) + " links to " + Quoted(levelName) +
               ", which is not in the story; the choice is refused");
    Refuse(Refusal::Missing, levelName);
    return;
  }
  // Money is checked first. A refused choice costs nothing, so when the diamonds would refuse it
  // the money is not taken at all (rather than taken and given back).
  const LevelType* target = LevelType::NextLevel(levelName);
  if (Paid(money, target->money) && !Paid(diamonds, target->diamonds)) {
    TrySetDiamonds(levelName); // refuses, and opens the diamonds panel
    Refuse(Refusal::Diamonds, levelName);
    return;
  }
  if (!TrySetMoney(levelName)) {
    Refuse(Refusal::Money, levelName);
    return;
  }
  if (!TrySetDiamonds(levelName)) {
    Refuse(Refusal::Diamonds, levelName);
    return;
  }
  mediator->ChoiceTaken(CaptionTo(levelName));
  currentLevel = levelName;
  ChoiceAccepted();
  BeginTransition();
  running = StartSequence(SetLevel());
}

// The checks and payments follow the rules the author tool's playtests use (Paid).
bool MainViewController::TrySetMoney(const std::u16string& levelName) {
  const LevelType* target = LevelType::NextLevel(levelName);
  std::int32_t value = target != nullptr ? target->money : 0;
  if (!Paid(money, value)) {
    return false;
  }
  AddMoney(value);
  return true;
}

bool MainViewController::TrySetDiamonds(const std::u16string& levelName) {
  const LevelType* target = LevelType::NextLevel(levelName);
  std::int32_t value = target != nullptr ? target->diamonds : 0;
  if (!Paid(diamonds, value)) {
    if (mediator != nullptr) {
      mediator->OpenDiamondsShop();
    }
    return false;
  }
  AddDiamonds(value);
  return true;
}

void MainViewController::Refuse(Refusal refusal, const std::u16string& levelName) {
  ShowRefusal(refusal, levelName);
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
  mediator->RecordPassage();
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
  ReachPassage(true);
  if (saved && observer.saved) {
    observer.saved();
  } else if (!saved && observer.saveFailed) {
    observer.saveFailed(*saveProblem);
  }
  RunAfterTransition();
}

void MainViewController::AfterTransition(std::function<void()> action) {
  if (!action) {
    return;
  }
  if (transitionRunning) {
    afterTransition.push_back(std::move(action));
    return;
  }
  action();
}

// The last step of a change (or of the start-up display): what was confirmed meanwhile.
void MainViewController::RunAfterTransition() {
  while (!afterTransition.empty() && !transitionRunning) {
    std::function<void()> action = std::move(afterTransition.front());
    afterTransition.erase(afterTransition.begin());
    action();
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
  engine().SetSpeed(transitionSpeed);
  SetChoicesEnabled(false);
}

void MainViewController::EndTransition() {
  transitionRunning = false;
  engine().SetSpeed(1);
  SetChoicesEnabled(true);
}

bool MainViewController::SkipTransition() {
  if (!transitionRunning) {
    return false;
  }
  engine().SetSpeed(SkippedSpeed);
  return true;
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
  ShowCosts();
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
  std::int32_t before = money;
  money = SaturatingAdd(money, count);
  if (mediator != nullptr) {
    mediator->SetMoney(DecimalText(money));
  }
  ShowChange(UI::Counter::Money, double(money) - before);
  ShowPurse();
}

void MainViewController::AddDiamonds(std::int32_t count) {
  std::int32_t before = diamonds;
  diamonds = SaturatingAdd(diamonds, count);
  if (mediator != nullptr) {
    mediator->SetDiamonds(DecimalText(diamonds));
  }
  ShowChange(UI::Counter::Diamonds, double(diamonds) - before);
  ShowPurse();
}

void MainViewController::AddAudience(std::int32_t count) {
  std::int32_t before = audience;
  audience = SaturatingAdd(audience, count);
  if (mediator != nullptr) {
    mediator->SetAudience(DecimalText(audience));
  }
  ShowChange(UI::Counter::Audience, double(audience) - before);
}

void MainViewController::AddSubscribers(std::int32_t count) {
  std::int32_t before = subscribers;
  subscribers = std::max(0, SaturatingAdd(subscribers, count));
  if (mediator != nullptr) {
    mediator->SetSubscribers(DecimalText(subscribers));
  }
  // A stored value below 0 corrected on screen is no change the player made.
  if (count != 0) {
    ShowChange(UI::Counter::Subscribers, double(subscribers) - before);
  }
}

void MainViewController::AddRating(float count) {
  float before = rating;
  rating = AddedRating(rating, count); // a damaged stored value must not stick as "NaN"
  UI::Rgba colour = UI::RatingColors::Red;
  if (rating < 25) {
    colour = UI::RatingColors::Red;
  } else if (rating < 50) {
    colour = UI::RatingColors::Yellow;
  } else {
    colour = UI::RatingColors::Green;
  }
  if (mediator != nullptr) {
    mediator->SetRating(UI::FormatRating(rating), colour);
  }
  if (count != 0 && !std::isnan(before)) {
    ShowChange(UI::Counter::Rating, double(rating) - double(before));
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
