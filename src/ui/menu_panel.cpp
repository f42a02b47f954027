/*
 * Turns clicks in the menu into requests. Restart and erase pass through the confirmation panel,
 * which receives the work as a callback. The terms and privacy buttons go straight to the
 * mediator, while erasing and the sharing switch call functions supplied by the app.
 */
#include "ui/menu_panel.hpp"

#include "platform/log.hpp"
#include "ui/confirmation_panel.hpp"
#include "ui/mediator.hpp"

namespace Orvanel::UI {

// Of the buttons, only shareUsage may be null. The handlers capture this and read mediator at the
// click, so both must still be valid then.
void MenuPanel::Wire() {
  restart->AddClickHandler([this] { AskRestart(); });
  erase->AddClickHandler([this] { AskErase(); });
  terms->AddClickHandler([this] { mediator->OpenTerms(); });
  privacy->AddClickHandler([this] { mediator->OpenPrivacy(); });
  close->AddClickHandler([this] { Close(); });
  if (shareUsage != nullptr) {
    shareUsage->AddClickHandler([this] { ToggleSharing(); });
  }
}

void MenuPanel::Open() {
  // An open menu returns here, so one opening is reported to analytics once.
  if (activeSelf()) {
    return;
  }
  SetActive(true);
  ShowSharing();
  mediator->OpenMenuAnalytic();
}

void MenuPanel::Close() {
  SetActive(false);
}

void MenuPanel::Toggle() {
  if (activeSelf()) {
    Close();
  } else {
    Open();
  }
}

void MenuPanel::AskRestart() {
  confirmation->Ask(u"Restart the story from the beginning? You keep your diamonds.", [this] {
    Close();
    mediator->RestartGame();
  });
}

void MenuPanel::AskErase() {
  confirmation->Ask(u"Erase all progress? Your place in the story, your statistics, your "
                    u"diamonds and the endings you found are lost for good.",
                    [this] {
                      Close();
                      if (eraseAllProgress) {
                        eraseAllProgress();
                      } else {
                        Platform::Log::Error("Erasing progress is not available here.");
                      }
                    });
}

} // namespace Orvanel::UI

namespace Orvanel::UI {

void MenuPanel::ToggleSharing() {
  if (!sharingUsageData || !shareUsageData) {
    Platform::Log::Error("The usage data switch is not available here.");
    return;
  }
  // Off takes effect at once: nothing more is recorded and what was kept is deleted.
  shareUsageData(!sharingUsageData());
  // Reads the state back from the app instead of assuming the new answer was taken.
  ShowSharing();
}

void MenuPanel::ShowSharing() {
  if (shareUsage == nullptr) {
    return;
  }
  // Without the app's function the caption says off. Only the first label among the button's
  // children is written.
  bool on = sharingUsageData && sharingUsageData();
  for (const auto& child : shareUsage->children()) {
    if (auto* label = dynamic_cast<Platform::Label*>(child.get())) {
      label->text = on ? u"Share anonymous usage data: on" : u"Share anonymous usage data: off";
      return;
    }
  }
}

} // namespace Orvanel::UI
