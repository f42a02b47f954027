#pragma once
// The game menu: restart the story, erase all progress (each behind a confirmation), the terms of
// use and the privacy policy. Opening it is reported to analytics.
#include <functional>

#include "platform/ui.hpp"

namespace Orvanel::UI {

class Mediator;
class ConfirmationPanel;

class MenuPanel : public Platform::Object {
public:
  Platform::Button* restart = nullptr;
  Platform::Button* erase = nullptr;
  Platform::Button* terms = nullptr;
  Platform::Button* privacy = nullptr;
  Platform::Button* close = nullptr;
  Mediator* mediator = nullptr;
  ConfirmationPanel* confirmation = nullptr;
  std::function<void()> eraseAllProgress; // the app's: wipe the store, restart

  // Call once the fields are set.
  void Wire();
  void Open();
  void Close();
  void Toggle();

private:
  void AskRestart();
  void AskErase();
};

} // namespace Orvanel::UI
