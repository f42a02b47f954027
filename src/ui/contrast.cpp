/*
 * Converts colour channels to linear light, weighs them into a luminance and compares two
 * luminances as a ratio. The high-contrast functions use that ratio to find the smallest blend, in
 * steps of one percent, that makes text stand out on the surface or a button's backing stand out
 * under its caption. No state is kept between calls.
 */
#include "ui/contrast.hpp"

#include <algorithm>
#include <cmath>

namespace Orvanel::UI {
namespace {

double Linear(std::uint8_t channel) {
  double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t Mix(std::uint8_t from, std::uint8_t to, double t) {
  return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
}

Platform::Color Toward(Platform::Color c, Platform::Color target, double t) {
  return {Mix(c.r, target.r, t), Mix(c.g, target.g, t), Mix(c.b, target.b, t), 255};
}

// The least step towards `target` that reaches the ratio against `against` (a margin above it, so
// that rounding never takes it below).
Platform::Color Reach(Platform::Color c, Platform::Color target, Platform::Color against) {
  constexpr double Wanted = HighContrastRatio + 0.1;
  for (int step = 0; step <= 100; ++step) {
    // Step 0 tests the colour itself, so one that already stands out keeps its channels and only
    // becomes opaque.
    Platform::Color mixed = Toward(c, target, step / 100.0);
    if (ContrastRatio(mixed, against) >= Wanted) {
      return mixed;
    }
  }
  return target;
}

} // namespace

double RelativeLuminance(Platform::Color c) {
  return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

double ContrastRatio(Platform::Color a, Platform::Color b) {
  double la = RelativeLuminance(a);
  double lb = RelativeLuminance(b);
  // Taking the larger luminance on top makes the argument order irrelevant: black and white give
  // 1.05 / 0.05 = 21 either way.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace HighContrast {

Platform::Color Text(Platform::Color c) {
  return Reach(c, Platform::Colors::White, Surface);
}

Platform::Color Fill(Platform::Color c) {
  return Reach(c, Platform::Colors::Black, Caption);
}

} // namespace HighContrast

} // namespace Orvanel::UI
