/*
 * Recomputes the card's height from its text on every update, so it shrinks as well as grows.
 */
#include "ui/card_fit.hpp"

#include <algorithm>
#include <cmath>

namespace Orvanel::UI {

void CardFit::Update() {
  if (card == nullptr || text == nullptr) {
    return;
  }
  const float needed = std::ceil(above + text->rectTransform().rect().height + below);
  card->rectTransform().sizeDelta.y = std::max(minimum, needed);
}

} // namespace Orvanel::UI
