/*
 * Adds a temporary image beside a view, under the same parent, and changes its alpha from the
 * engine's clock on each update. When the time is up it runs the callback, hides itself and asks
 * to be destroyed, so the caller need not clean up.
 */
#include "ui/cross_fade.hpp"

#include <algorithm>
#include <cmath>

namespace Orvanel::UI {

FadingCopy& FadingCopy::Over(Platform::Image& view, std::shared_ptr<const Platform::Picture> sprite,
                             float x, float from, float to, double seconds,
                             std::function<void()> done) {
  Platform::Object* parent = view.parent();
  auto& copy = parent->AddChild<FadingCopy>();
  copy.name = view.name + " (fading)";
  const Platform::RectTransform& r = view.rectTransform();
  Platform::RectTransform& c = copy.rectTransform();
  c.SetAnchors(r.anchorMin, r.anchorMax);
  c.pivot = r.pivot;
  c.anchoredPosition = {x, r.anchoredPosition.y};
  c.sizeDelta = r.sizeDelta;
  c.scale = r.scale;
  copy.sprite = std::move(sprite);
  copy.preserveAspect = view.preserveAspect;
  copy.from = from;
  copy.to = to;
  copy.start = copy.engine().Now();
  // At least one tick, because Update divides by the length.
  copy.length = std::max<Platform::Ticks>(1, Platform::SecondsToTicks(seconds));
  copy.done = std::move(done);
  // Sets the starting alpha now, so the copy is right even before its first Update.
  copy.Show(0);
  return copy;
}

void FadingCopy::Show(double fraction) {
  double alpha = from + (to - from) * std::clamp(fraction, 0.0, 1.0);
  color = Platform::Colors::White;
  color.a = static_cast<std::uint8_t>(std::lround(255 * alpha));
}

void FadingCopy::Update() {
  if (ended) {
    return;
  }
  double fraction = static_cast<double>(engine().Now() - start) / static_cast<double>(length);
  Show(fraction);
  if (fraction >= 1) {
    // Set before the callback, so that another Update cannot run it twice.
    ended = true;
    if (done) {
      done();
    }
    SetActive(false);
    Destroy();
  }
}

} // namespace Orvanel::UI
