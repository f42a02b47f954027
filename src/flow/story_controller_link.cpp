/*
 * Forwards the views' calls to the main controller through one static object. It holds no state
 * and looks the instance up at each call, so the reference handed out stays usable when the
 * instance changes.
 */
#include "flow/story_controller_link.hpp"

#include "flow/main_view_controller.hpp"

namespace Orvanel::Story::ViewController::MainVC {

namespace {

class InstanceController : public UI::IStoryController {
public:
  void Attach(UI::Mediator& mediator) override {
    // The mediator is set before Init runs.
    MainViewController::instance->mediator = &mediator;
    MainViewController::instance->Init();
  }
  void Restart() override { MainViewController::instance->Restart(); }
  void SetLevel(const std::u16string& levelName) override {
    MainViewController::instance->SetLevel(levelName);
  }
  // Without an instance this answers false; the other calls need one.
  bool PassageChanging() const override {
    return MainViewController::instance != nullptr &&
           MainViewController::instance->TransitionRunning();
  }
};

} // namespace

UI::IStoryController& InstanceStoryController() {
  static InstanceController forwarding;
  return forwarding;
}

} // namespace Orvanel::Story::ViewController::MainVC
