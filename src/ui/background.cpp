/*
 * Swaps the stage picture at once and spends the next 2.5 seconds covering the change, with either
 * a sway of the view or a fading copy of the old picture. Both ways take equally long, so a
 * caller's timing does not depend on the motion setting.
 */
#include "ui/background.hpp"

#include "platform/tween.hpp"
#include "ui/cross_fade.hpp"

namespace Orvanel {
namespace {
constexpr double OutSeconds = 1.0;
constexpr double BackSeconds = 1.5;
constexpr double SwaySeconds = OutSeconds + BackSeconds;
} // namespace

Platform::Sequence Background::SetBackground(std::shared_ptr<const Platform::Picture> sprite) {
  if (background->sprite == sprite) {
    co_return;
  }
  // Taken out before the new picture is stored, because the fade needs it. When it is null nothing
  // fades, but the wait still runs.
  std::shared_ptr<const Platform::Picture> old = std::move(background->sprite);
  background->sprite = std::move(sprite);
  if (reduceMotion) {
    if (old) {
      UI::FadingCopy::Over(*background, old, background->rectTransform().anchoredPosition.x, 1, 0);
    }
    co_await Platform::WaitSeconds(SwaySeconds);
    co_return;
  }
  co_await SetBackgroundAnimation();
}

Platform::Sequence Background::SetBackgroundAnimation() {
  auto& tweens = engine().Tweens();
  tweens.AnchorX(rectTransform(), -100, OutSeconds).SetEase(Platform::Ease::OutQuad);
  // Both tweens drive the same anchored X, so the way back starts only when the way out has had
  // its full time.
  co_await Platform::WaitSeconds(OutSeconds);
  tweens.AnchorX(rectTransform(), 0, BackSeconds).SetEase(Platform::Ease::OutBack);
  co_await Platform::WaitSeconds(BackSeconds);
}

} // namespace Orvanel
