// Developer aids: the walk through every passage, the jump to a named passage, and the grants.
#include <memory>
#include <string>

#include "flow/flow_text.hpp"
#include "flow/main_view_controller.hpp"
#include "flow/saturating.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"
#include "ui/mediator.hpp"

namespace Orvanel::Story::ViewController::MainVC {

namespace {

using JSON::LevelType;
using JSON::SavedData;

constexpr std::int32_t WalkMoney = 100000000;
constexpr std::int32_t WalkDiamonds = 100000;

} // namespace

void MainViewController::StartDebug() {
  money = SaturatingAdd(money, WalkMoney);
  if (mediator != nullptr) {
    mediator->SetMoney(DecimalText(money));
  }
  diamonds = SaturatingAdd(diamonds, WalkDiamonds);
  if (mediator != nullptr) {
    mediator->SetDiamonds(DecimalText(diamonds));
  }
  walk.Stop(); // one walk at a time
  walk = StartSequence(GameDebug());
}

void MainViewController::AddMoney_1000000() {
  money = SaturatingAdd(money, 1000000);
  if (mediator != nullptr) {
    mediator->SetMoney(DecimalText(money));
  }
}

void MainViewController::AddDiamonds_10000() {
  diamonds = SaturatingAdd(diamonds, 10000);
  if (mediator != nullptr) {
    mediator->SetDiamonds(DecimalText(diamonds));
  }
}

// Each passage's transition runs to its end before the walk moves on, so no two transitions
// share the stage.
Platform::Sequence MainViewController::GameDebug() {
  // The table the walk started with, even if the story is parsed again meanwhile.
  std::shared_ptr<const JSON::LevelTable> table =
      SavedData::instance != nullptr ? SavedData::instance->levels : nullptr;
  for (std::size_t index = 0; table != nullptr && index < table->size(); ++index) {
    while (transitionRunning) {
      co_await Platform::NextFrame();
    }
    const std::optional<std::u16string>& name = (*table)[index].name;
    DebugSetLevel(name.value_or(std::u16string()));
    while (transitionRunning) {
      co_await Platform::NextFrame();
    }
    co_await Platform::WaitSeconds(0.2);
  }
}

void MainViewController::DebugSetLevel(const std::u16string& level) {
  if (storyError || transitionRunning || !HasScreen()) {
    return;
  }
  if (LevelType::NextLevel(level) == nullptr) {
    // Pointing currentLevel at nothing would leave every later step without a passage.
    Platform::Log::Error("Story: no passage " + Platform::Log::Value(level) + " to jump to");
    Refuse(Refusal::Missing, level);
    return;
  }
  currentLevel = level; // also when the costs refuse it, as a jump should
  SetLevel(level);
}

} // namespace Orvanel::Story::ViewController::MainVC
