/*
 * Declares a page that is filled in one call, while the picture load behind it runs as a sequence.
 */
#pragma once
// An option page: picture, description, location and price.
#include <string>

#include "platform/sequence.hpp"
#include "platform/ui.hpp"

namespace Orvanel::UI {

class ScreenplayPanel : public Platform::Object {
public:
  // Set all four before calling SetPanel: the sequence writes through them without a null check.
  Platform::Image* image = nullptr;
  Platform::Label* description = nullptr;
  Platform::Label* location = nullptr;
  Platform::Label* price = nullptr;

  void SetPanel(const std::u16string& imageKey, const std::u16string& descriptionText,
                const std::u16string& locationText, const std::u16string& priceText);

private:
  Platform::Sequence StartSetPanel(std::u16string imageKey, std::u16string descriptionText,
                                   std::u16string locationText, std::u16string priceText);
};

} // namespace Orvanel::UI
