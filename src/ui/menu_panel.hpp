#pragma once
// The game menu: restart the story, erase all progress (each behind a confirmation), the terms of
// use and the privacy policy, and the switch "Share anonymous usage data". Opening it is reported
// to analytics (while the player shares usage data).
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
  Platform::Button* shareUsage = nullptr; // its caption says whether it is on
  Platform::Button* close = nullptr;
  Mediator* mediator = nullptr;
  ConfirmationPanel* confirmation = nullptr;
  std::function<void()> eraseAllProgress; // the app's: wipe the store, restart
  // The app's consent switch: whether usage data is shared now, and the player's new answer.
  std::function<bool()> sharingUsageData;
  std::function<void(bool)> shareUsageData;

  // Call once the fields are set.
  void Wire();
  void Open();
  void Close();
  void Toggle();

private:
  void AskRestart();
  void AskErase();
  void ToggleSharing();
  void ShowSharing();
};

} // namespace Orvanel::UI
