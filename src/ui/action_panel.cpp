#include "ui/action_panel.hpp"

#include "platform/tween.hpp"

namespace Orvanel::UI {

namespace {
constexpr double FitSeconds = 0.2;
constexpr double DropSeconds = 0.5;
constexpr double AwaySeconds = 2.0;
constexpr float DroppedY = -2000;
} // namespace

void ActionPanel::SetHeigth() {
  StartSequence(SetHeightDelay());
}

Platform::Sequence ActionPanel::SetHeightDelay() {
  // The children's sizes are those laid out after the frame that set their content.
  co_await Platform::NextFrame();
  float width = rectTransform().sizeDelta.x;
  float height = 0;
  for (const auto* child : sceneActionChilds) {
    height += child->sizeDelta.y;
  }
  engine().Tweens().SizeDelta(rectTransform(), {width, height}, reduceMotion ? 0 : FitSeconds);
}

void ActionPanel::AnimPanel() {
  if (reduceMotion) {
    // No slide: the panel goes halfway through the drop and is back halfway through the return.
    engine()
        .Tweens()
        .AnchorY(rectTransform(), DroppedY, 0)
        .SetDelay(DropSeconds / 2)
        .OnComplete([this] {
          engine().Tweens().AnchorY(rectTransform(), 0, 0).SetDelay(DropSeconds + AwaySeconds);
        });
    return;
  }
  engine().Tweens().AnchorY(rectTransform(), DroppedY, DropSeconds).OnComplete([this] {
    engine().Tweens().AnchorY(rectTransform(), 0, DropSeconds).SetDelay(AwaySeconds);
  });
}

} // namespace Orvanel::UI
