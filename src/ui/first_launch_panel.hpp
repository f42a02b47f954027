#pragma once
// Shown once, on the very first launch: the welcome with the 10 starting diamonds.
#include "platform/ui.hpp"

namespace Orvanel::UI {

class FirstLaunchPanel : public Platform::Object {
public:
  Platform::Label* message = nullptr;
  Platform::Button* close = nullptr;

  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
};

} // namespace Orvanel::UI
