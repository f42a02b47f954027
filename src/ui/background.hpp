#pragma once
// The background picture of the stage. A new picture arrives with a short sideways sway of the
// view itself (its own rectangle's anchored X: 0 -> -100 -> 0).
#include <memory>

#include "platform/sequence.hpp"
#include "platform/ui.hpp"

namespace Orvanel {

class Background : public Platform::Object {
public:
  Platform::Image* background = nullptr;
  // Reduced motion: no sway; the old picture fades out over the new one, and the sequence takes
  // as long as the sway.
  bool reduceMotion = false;

  // Shows `sprite`; the very picture already shown ends at once, without a sway.
  Platform::Sequence SetBackground(std::shared_ptr<const Platform::Picture> sprite);
  // The sway: 1 s out to -100 (out-quad), 1.5 s back to 0 (out-back).
  Platform::Sequence SetBackgroundAnimation();
};

} // namespace Orvanel
