#pragma once
// The panel that holds the passage's choices. It fits its height to the listed children and can
// drop off the screen and come back when the scene changes.
#include <vector>

#include "platform/sequence.hpp"
#include "platform/ui.hpp"

namespace Orvanel::UI {

class ActionPanel : public Platform::Object {
public:
  // The rectangles whose size-delta heights add up to the panel's height, hidden ones included.
  std::vector<Platform::RectTransform*> sceneActionChilds;

  void SetHeigth();
  Platform::Sequence SetHeightDelay();
  void AnimPanel();
  // Reduced motion: the drop is a cut out and a cut back instead of two slides, inside the same
  // times (away from 0.5 to 2.5 seconds after the call, back from 3 seconds on); the panel takes
  // its new height at once instead of growing to it.
  bool reduceMotion = false;
};

} // namespace Orvanel::UI
