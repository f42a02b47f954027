#pragma once
// The speaker's name plate: it fits its width to the laid-out widths of the listed children.
#include <vector>

#include "platform/sequence.hpp"
#include "platform/ui.hpp"

namespace Orvanel::UI {

class CharacterNamePanel : public Platform::Object {
public:
  std::vector<Platform::RectTransform*> sceneActionChilds;

  void SetWidth();
  Platform::Sequence SetWidthDelay();
};

} // namespace Orvanel::UI
