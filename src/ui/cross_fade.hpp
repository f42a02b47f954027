#pragma once
// Reduced motion: a picture that fades in or out in place instead of moving. A fade is a copy of
// the picture drawn over its view, on top of the view's siblings, that goes when it ends.
#include <functional>
#include <memory>

#include "platform/ui.hpp"

namespace Orvanel::UI {

// Short enough to stay inside the slide or sway it stands for.
inline constexpr double CrossFadeSeconds = 0.3;

class FadingCopy : public Platform::Image {
public:
  // Draws `sprite` where `view` would stand at anchored X `x`, from alpha `from` to `to` (0 to 1)
  // over `seconds` of game time; then runs `done` and goes.
  static FadingCopy& Over(Platform::Image& view, std::shared_ptr<const Platform::Picture> sprite,
                          float x, float from, float to, double seconds = CrossFadeSeconds,
                          std::function<void()> done = {});
  void Update() override;

private:
  void Show(double fraction);
  Platform::Ticks start = 0;
  Platform::Ticks length = 1;
  float from = 1;
  float to = 0;
  std::function<void()> done;
  bool ended = false;
};

} // namespace Orvanel::UI
