/*
 * Answers whether play input must wait, from the story controller's passage change and the
 * screenplay picker; a missing controller, mediator or picker blocks nothing.
 */
#include "ui/input_gate.hpp"

#include "ui/mediator.hpp"
#include "ui/screenplay.hpp"
#include "ui/story_controller_link.hpp"

namespace Orvanel::UI {

bool PassageChanging() {
  const IStoryController* controller = StoryController();
  return controller != nullptr && controller->PassageChanging();
}

bool ChoicesBlocked(const Mediator* mediator) {
  if (PassageChanging()) {
    return true;
  }
  return mediator != nullptr && mediator->screenplay != nullptr && mediator->screenplay->Up();
}

} // namespace Orvanel::UI
