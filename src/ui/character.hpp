#pragma once
// The two portrait slots of the stage. The player ("you") stands left, everyone else right;
// portraits slide in from the edges and out to them. Only a slot's anchored X moves.
#include <memory>
#include <optional>
#include <string>

#include "platform/sequence.hpp"
#include "platform/ui.hpp"

namespace Orvanel {

class Character : public Platform::Object {
public:
  Platform::Image* right = nullptr;
  Platform::Image* left = nullptr;
  // The portrait key shown last; no value at first, which differs from every key.
  std::optional<std::u16string> pastType;
  // Reduced motion: portraits fade in and out where they stand instead of sliding; they end
  // where the slides end, at the same time or sooner.
  bool reduceMotion = false;

  static constexpr float rightXPositionBehindScreen = 1000;
  static constexpr float leftXPositionBehindScreen = -1000;
  static constexpr float rightXPositionInScreen = 50;
  static constexpr float leftXPositionInScreen = -50;

  // Clears the stage unless `type` is the portrait already there.
  Platform::Sequence SetCharacterOutScreen(std::u16string type);
  // Puts `character` into the slot for `type` and slides it into view.
  Platform::Sequence SetCharacterInScreen(std::shared_ptr<const Platform::Picture> character,
                                          std::u16string type);
  // Swaps portraits in one go; the slides run on by themselves.
  void SetCharacter(std::shared_ptr<const Platform::Picture> character, std::u16string type);
  void AnimationIn(const std::u16string& type);
  static void SetSprite(Platform::Image& image, std::shared_ptr<const Platform::Picture> sprite);

  static bool IsPlayer(const std::u16string& type) { return type == u"you"; }

private:
  void StopSlots();
  void FadeOut(Platform::Image& slot, float outX);
  void FadeIn(Platform::Image& slot, float inX);
};

} // namespace Orvanel
