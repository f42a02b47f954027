#include "ui/story_controller_link.hpp"

#include "flow/main_view_controller.hpp"

namespace Orvanel::UI {

namespace {

using Story::ViewController::MainVC::MainViewController;

class InstanceController : public IStoryController {
public:
  void Attach(Mediator& mediator) override {
    MainViewController::instance->mediator = &mediator;
    MainViewController::instance->Init();
  }
  void Restart() override { MainViewController::instance->Restart(); }
  void SetLevel(const std::u16string& levelName) override {
    MainViewController::instance->SetLevel(levelName);
  }
  bool PassageChanging() const override {
    return MainViewController::instance != nullptr &&
           MainViewController::instance->TransitionRunning();
  }
};

IStoryController* overrideController = nullptr;

} // namespace

IStoryController* StoryController() {
  if (overrideController != nullptr) {
    return overrideController;
  }
  if (MainViewController::instance == nullptr) {
    return nullptr;
  }
  static InstanceController forwarding;
  return &forwarding;
}

void SetStoryControllerOverride(IStoryController* controller) {
  overrideController = controller;
}

} // namespace Orvanel::UI
