#pragma once
// A yes/no question over the screen; "yes" runs the action it was asked with.
#include <functional>
#include <string>

#include "platform/ui.hpp"

namespace Orvanel::UI {

class ConfirmationPanel : public Platform::Object {
public:
  Platform::Label* question = nullptr;
  Platform::Button* yes = nullptr;
  Platform::Button* no = nullptr;

  // Call once the fields are set.
  void Wire();
  void Ask(const std::u16string& text, std::function<void()> onYes);
  void Confirm();
  void Cancel();

private:
  std::function<void()> pending;
};

} // namespace Orvanel::UI
