#pragma once
// The story controller. (Skeleton of the members other subsystems call; the flow owns the rest.)
#include <string>

#include "platform/engine.hpp"

namespace Orvanel::UI {
class Mediator;
}

namespace Orvanel::Story::ViewController::MainVC {

class MainViewController : public Platform::Object {
public:
  static inline MainViewController* instance = nullptr;

  // Set by the game screen's Mediator when it is created.
  UI::Mediator* mediator = nullptr;

  void Init();
  void Restart();
  void SetLevel(const std::u16string& levelName);
  void AdDiamondPaid();
};

} // namespace Orvanel::Story::ViewController::MainVC
