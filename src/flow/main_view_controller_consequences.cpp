// What a choice costs and what it did, shown as it happens: the prices of the choices on screen,
// the reason a choice was refused, the change of each counter, and the ending card with the
// run's summary once a passage without links is on screen. The endings found and the run's
// record are kept by the EndingsBook, apart from the story's saved keys.
#include <algorithm>
#include <cstdint>

#include "flow/main_view_controller.hpp"
#include "save/endings_book.hpp"
#include "save/saved_data.hpp"
#include "ui/consequences.hpp"
#include "ui/ending_card.hpp"
#include "ui/mediator.hpp"
#include "ui/scene_actions.hpp"

namespace Orvanel::Story::ViewController::MainVC {

namespace {

using JSON::LevelType;
using JSON::SavedData;
using Save::EndingsBook;

} // namespace

void MainViewController::ShowCosts() {
  if (mediator == nullptr || mediator->consequences == nullptr) {
    return;
  }
  std::vector<UI::ChoiceCost> costs;
  if (const LevelType* passage = Current(); passage != nullptr) {
    for (const JSON::Links& link : passage->links) {
      const LevelType* target = LevelType::NextLevel(link.link);
      costs.push_back(target != nullptr ? UI::CostOf(target->money, target->diamonds)
                                        : UI::ChoiceCost{});
    }
  }
  mediator->consequences->ClearRefusal();
  mediator->consequences->SetPurse(money, diamonds);
  mediator->consequences->SetCosts(costs);
  if (mediator->endingCard != nullptr) {
    mediator->endingCard->Hide();
  }
}

void MainViewController::ShowPurse() {
  if (mediator != nullptr && mediator->consequences != nullptr) {
    mediator->consequences->SetPurse(money, diamonds);
  }
}

void MainViewController::ShowChange(UI::Counter counter, double change) {
  if (mediator != nullptr && mediator->consequences != nullptr && change != 0) {
    mediator->consequences->ShowDelta(counter, change);
  }
}

void MainViewController::ShowRefusal(Refusal refusal, const std::u16string& levelName) {
  if (mediator == nullptr || mediator->consequences == nullptr) {
    return;
  }
  std::u16string line(UI::ClosedRoadText);
  if (const LevelType* target = LevelType::NextLevel(levelName); target != nullptr) {
    if (refusal == Refusal::Money) {
      line = UI::NeedMoreText(UI::Counter::Money, -(std::int64_t{money} + target->money));
    } else if (refusal == Refusal::Diamonds) {
      line = UI::NeedMoreText(UI::Counter::Diamonds, -(std::int64_t{diamonds} + target->diamonds));
    }
  }
  mediator->consequences->ShowRefusal(line, levelName);
}

void MainViewController::ChoiceAccepted() {
  if (EndingsBook::instance != nullptr) {
    EndingsBook::instance->CountChoice();
  }
  if (mediator != nullptr && mediator->consequences != nullptr) {
    mediator->consequences->ClearRefusal();
  }
}

// A passage is on screen: after a transition it counts as read; without links it is an ending.
void MainViewController::ReachPassage(bool afterTransition) {
  EndingsBook* book = EndingsBook::instance;
  if (book != nullptr && afterTransition) {
    book->CountPassage();
  }
  const LevelType* passage = Current();
  if (passage == nullptr || !passage->links.empty()) {
    return;
  }
  UI::EndingSummary ending;
  ending.title = currentLevel;
  ending.money = money;
  ending.audience = audience;
  ending.subscribers = subscribers;
  ending.rating = rating;
  if (book != nullptr) {
    book->RecordEnding(currentLevel);
    book->SaveRun();
    EndingsBook::Run run = book->CurrentRun();
    ending.passages = run.passages;
    ending.choices = run.choices;
    ending.milliseconds = run.milliseconds;
    if (SavedData::instance != nullptr && SavedData::instance->levels != nullptr) {
      auto entries = book->Entries(*SavedData::instance->levels);
      ending.total = entries.size();
      ending.found = static_cast<std::size_t>(std::count_if(
          entries.begin(), entries.end(), [](const auto& entry) { return entry.found; }));
    }
  }
  if (mediator != nullptr && mediator->endingCard != nullptr) {
    mediator->endingCard->Show(ending);
  }
}

void MainViewController::RestartRun() {
  if (EndingsBook::instance != nullptr) {
    EndingsBook::instance->StartRun();
  }
  if (mediator != nullptr && mediator->endingCard != nullptr) {
    mediator->endingCard->Hide();
  }
  if (mediator != nullptr && mediator->consequences != nullptr) {
    mediator->consequences->ClearRefusal();
  }
}

} // namespace Orvanel::Story::ViewController::MainVC
