/*
 * Fills an option page after its picture has loaded, so the old texts stay up during the wait.
 */
#include "ui/screenplay_panel.hpp"

#include "platform/assets.hpp"

namespace Orvanel::UI {

void ScreenplayPanel::SetPanel(const std::u16string& imageKey,
                               const std::u16string& descriptionText,
                               const std::u16string& locationText,
                               const std::u16string& priceText) {
  StartSequence(StartSetPanel(imageKey, descriptionText, locationText, priceText));
}

// The strings are taken by value because the coroutine still needs them after SetPanel has
// returned.
Platform::Sequence ScreenplayPanel::StartSetPanel(std::u16string imageKey,
                                                  std::u16string descriptionText,
                                                  std::u16string locationText,
                                                  std::u16string priceText) {
  auto load = engine().Assets().LoadPicture(imageKey);
  co_await load;
  // A failed load leaves the previous sprite in place; the texts are replaced either way.
  if (!load.IsFaulted() && load.Result().ok) {
    image->sprite = load.Result().picture;
  }
  description->text = std::move(descriptionText);
  location->text = std::move(locationText);
  price->text = std::move(priceText);
}

} // namespace Orvanel::UI
