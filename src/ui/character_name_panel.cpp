#include "ui/character_name_panel.hpp"

#include "platform/tween.hpp"

namespace Orvanel::UI {

void CharacterNamePanel::SetWidth() {
  StartSequence(SetWidthDelay());
}

Platform::Sequence CharacterNamePanel::SetWidthDelay() {
  co_await Platform::NextFrame();
  float height = rectTransform().sizeDelta.y;
  float width = 0;
  for (const auto* child : sceneActionChilds) {
    width += child->rect().width; // laid out, not the size delta: children may stretch
  }
  engine().Tweens().SizeDelta(rectTransform(), {width, height}, 0.2);
}

} // namespace Orvanel::UI
