#include "ui/background.hpp"

#include "platform/tween.hpp"

namespace Orvanel {

Platform::Sequence Background::SetBackground(std::shared_ptr<const Platform::Picture> sprite) {
  if (background->sprite == sprite) {
    co_return;
  }
  background->sprite = std::move(sprite);
  co_await SetBackgroundAnimation();
}

Platform::Sequence Background::SetBackgroundAnimation() {
  constexpr double OutSeconds = 1.0;
  constexpr double BackSeconds = 1.5;
  auto& tweens = engine().Tweens();
  tweens.AnchorX(rectTransform(), -100, OutSeconds).SetEase(Platform::Ease::OutQuad);
  co_await Platform::WaitSeconds(OutSeconds);
  tweens.AnchorX(rectTransform(), 0, BackSeconds).SetEase(Platform::Ease::OutBack);
  co_await Platform::WaitSeconds(BackSeconds);
}

} // namespace Orvanel
