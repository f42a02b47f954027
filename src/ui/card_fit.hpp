#pragma once
// A card that grows to hold its text. The card keeps its authored height unless the text (at the
// reader's size, font and spacing) needs more, so a long message never runs under the gift or
// the buttons below it. The card is centred, so it grows both ways.
#include "platform/ui.hpp"

namespace Orvanel::UI {

class CardFit : public Platform::Object {
public:
  Platform::Object* card = nullptr;
  Platform::Label* text = nullptr; // fits its own height
  float above = 0;                 // card top to the text's top
  float below = 0;                 // the text's bottom to the card's bottom, what stands there
  float minimum = 0;               // the authored height

  // Follows the text's height of the last layout pass: it settles on the next frame.
  void Update() override;
};

} // namespace Orvanel::UI
