#pragma once
// What the screen asks of the story controller: take the Mediator and start (Init), restart the
// story, move to a passage. In the game that is the controller's single instance, which registers
// itself here (ui sits below flow); tests of the views put a recorder in its place, so they run
// without a story loaded.
#include <string>

namespace Orvanel::UI {

class Mediator;

class IStoryController {
public:
  virtual ~IStoryController() = default;
  // Stores the Mediator in the controller, then calls its Init().
  virtual void Attach(Mediator& mediator) = 0;
  virtual void Restart() = 0;
  virtual void SetLevel(const std::u16string& levelName) = 0;
  // A passage change (or the start-up display) runs and has not saved yet.
  virtual bool PassageChanging() const { return false; }
};

// The controller the views talk to: the override when one is set, else the one the story
// controller registered (its single instance), else null (an error line is then the caller's
// business).
IStoryController* StoryController();
// The story controller registers itself while it is the single instance (null when it goes).
void SetStoryController(IStoryController* controller);
// Tests: put a fake in place (null restores the real controller).
void SetStoryControllerOverride(IStoryController* controller);

} // namespace Orvanel::UI
