/*
 * Keeps one action between question and answer: asking again replaces it, yes runs it, no drops
 * it.
 */
#include "ui/confirmation_panel.hpp"

namespace Orvanel::UI {

void ConfirmationPanel::Wire() {
  yes->AddClickHandler([this] { Confirm(); });
  no->AddClickHandler([this] { Cancel(); });
}

void ConfirmationPanel::Ask(const std::u16string& text, std::function<void()> onYes) {
  question->text = text;
  pending = std::move(onYes);
  SetActive(true);
}

void ConfirmationPanel::Confirm() {
  SetActive(false);
  // Taken out first, so that an action which itself calls Ask does not have its new question's
  // action cleared.
  auto action = std::move(pending);
  pending = nullptr;
  if (action) {
    action();
  }
}

void ConfirmationPanel::Cancel() {
  SetActive(false);
  pending = nullptr;
}

} // namespace Orvanel::UI
