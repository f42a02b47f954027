#include "ui/character.hpp"

#include "platform/tween.hpp"

namespace Orvanel {

using Platform::Ease;

namespace {
constexpr double SlideSeconds = 0.5;
}

Platform::Sequence Character::SetCharacterOutScreen(std::u16string type) {
  if (pastType == type) {
    co_return;
  }
  auto& tweens = engine().Tweens();
  tweens.AnchorX(left->rectTransform(), leftXPositionBehindScreen, SlideSeconds)
      .SetEase(Ease::InBack);
  tweens.AnchorX(right->rectTransform(), rightXPositionBehindScreen, SlideSeconds)
      .SetEase(Ease::InBack);
  co_await Platform::WaitSeconds(SlideSeconds);
}

Platform::Sequence
Character::SetCharacterInScreen(std::shared_ptr<const Platform::Picture> character,
                                std::u16string type) {
  StopSlots();
  pastType = type;
  auto& tweens = engine().Tweens();
  if (IsPlayer(type)) {
    SetSprite(*left, character);
    tweens.AnchorX(left->rectTransform(), leftXPositionInScreen, SlideSeconds)
        .SetEase(Ease::OutBack);
  } else {
    SetSprite(*right, character);
    tweens.AnchorX(right->rectTransform(), rightXPositionInScreen, SlideSeconds)
        .SetEase(Ease::OutBack);
  }
  co_await Platform::WaitSeconds(SlideSeconds);
}

void Character::SetCharacter(std::shared_ptr<const Platform::Picture> character,
                             std::u16string type) {
  StopSlots();
  auto& tweens = engine().Tweens();
  // The selected slot leaves with its old picture and comes back with the new one.
  Platform::Image* selected = IsPlayer(type) ? left : right;
  Platform::Image* other = IsPlayer(type) ? right : left;
  float selectedOut = IsPlayer(type) ? leftXPositionBehindScreen : rightXPositionBehindScreen;
  float otherOut = IsPlayer(type) ? rightXPositionBehindScreen : leftXPositionBehindScreen;
  tweens.AnchorX(selected->rectTransform(), selectedOut, SlideSeconds)
      .SetEase(Ease::InBack)
      .OnComplete([this, selected, character, type] {
        SetSprite(*selected, character);
        AnimationIn(type);
      });
  tweens.AnchorX(other->rectTransform(), otherOut, SlideSeconds).SetEase(Ease::InBack);
  pastType = type;
}

void Character::AnimationIn(const std::u16string& type) {
  auto& tweens = engine().Tweens();
  if (IsPlayer(type)) {
    tweens.AnchorX(left->rectTransform(), leftXPositionInScreen, SlideSeconds)
        .SetEase(Ease::OutBack);
  } else {
    tweens.AnchorX(right->rectTransform(), rightXPositionInScreen, SlideSeconds)
        .SetEase(Ease::OutBack);
  }
}

void Character::SetSprite(Platform::Image& image, std::shared_ptr<const Platform::Picture> sprite) {
  image.sprite = std::move(sprite);
}

void Character::StopSlots() {
  engine().Tweens().Kill(right->rectTransform());
  engine().Tweens().Kill(left->rectTransform());
}

} // namespace Orvanel
