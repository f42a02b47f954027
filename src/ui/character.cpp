/*
 * Moves two portrait slots between a place on the stage and one beyond the edge, by slides or,
 * with reduced motion, by fading copies. A change runs either as SetCharacterOutScreen followed by
 * SetCharacterInScreen, each waited for, or as one SetCharacter call whose tweens chain
 * themselves. All of them go by pastType, which the two methods that bring a portrait in set at
 * the start.
 */
#include "ui/character.hpp"

#include "platform/tween.hpp"
#include "ui/cross_fade.hpp"

namespace Orvanel {

using Platform::Ease;

namespace {
constexpr double SlideSeconds = 0.5;
}

Platform::Sequence Character::SetCharacterOutScreen(std::u16string type) {
  // A repeated key leaves both slots alone and ends without a wait. An empty pastType equals no
  // key, so the first call always goes on.
  if (pastType == type) {
    co_return;
  }
  if (reduceMotion) {
    FadeOut(*left, leftXPositionBehindScreen);
    FadeOut(*right, rightXPositionBehindScreen);
    co_await Platform::WaitSeconds(SlideSeconds);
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
  // Ends slides still under way, which would otherwise go on writing the X that the new motion is
  // about to drive.
  StopSlots();
  pastType = type;
  if (reduceMotion) {
    Platform::Image& slot = IsPlayer(type) ? *left : *right;
    SetSprite(slot, character);
    FadeIn(slot, IsPlayer(type) ? leftXPositionInScreen : rightXPositionInScreen);
    co_await Platform::WaitSeconds(SlideSeconds);
    co_return;
  }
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
  if (reduceMotion) {
    FadeOut(*other, otherOut);
    // Must come before SetSprite: the fading copy takes the picture the slot holds now, and
    // afterwards that would be the new one.
    FadeOut(*selected, selectedOut);
    SetSprite(*selected, character);
    FadeIn(*selected, IsPlayer(type) ? leftXPositionInScreen : rightXPositionInScreen);
    pastType = type;
    return;
  }
  // The picture changes only once the slot is out of view. For "you" the left slot goes from -50
  // to -1000 in 0.5 s, takes the new picture and is back at -50 after about 1 s. The lambda's own
  // copies of the picture and key last until then.
  tweens.AnchorX(selected->rectTransform(), selectedOut, SlideSeconds)
      .SetEase(Ease::InBack)
      .OnComplete([this, selected, character, type] {
        SetSprite(*selected, character);
        AnimationIn(type);
      });
  tweens.AnchorX(other->rectTransform(), otherOut, SlideSeconds).SetEase(Ease::InBack);
  // Set now rather than when the slides land, so SetCharacterOutScreen with this key leaves the
  // running swap alone.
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

// The slot leaves at once; a copy of what it showed fades where it stood.
void Character::FadeOut(Platform::Image& slot, float outX) {
  engine().Tweens().Kill(slot.rectTransform());
  float x = slot.rectTransform().anchoredPosition.x;
  // An empty slot, or one already parked at outX, showed nothing, so no copy is made for it.
  if (slot.sprite && x != outX) {
    UI::FadingCopy::Over(slot, slot.sprite, x, 1, 0);
  }
  slot.rectTransform().anchoredPosition.x = outX;
}

// A copy of the slot's picture fades in where the slot will stand, which it then does.
void Character::FadeIn(Platform::Image& slot, float inX) {
  Platform::Image* view = &slot;
  // The slot itself moves only in the closing callback; until then the copy alone stands at inX.
  UI::FadingCopy::Over(slot, slot.sprite, inX, 0, 1, UI::CrossFadeSeconds,
                       [view, inX] { view->rectTransform().anchoredPosition.x = inX; });
}

void Character::StopSlots() {
  engine().Tweens().Kill(right->rectTransform());
  engine().Tweens().Kill(left->rectTransform());
}

} // namespace Orvanel
