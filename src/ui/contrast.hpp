#pragma once
// High contrast: colours of text and buttons pushed, keeping their hue, to a contrast ratio of at
// least 7:1 (relative luminance as the web's accessibility guidelines define it).
#include "platform/ui.hpp"

namespace Orvanel::UI {

inline constexpr double HighContrastRatio = 7;

double RelativeLuminance(Platform::Color c);
// (lighter + 0.05) / (darker + 0.05), from 1 to 21.
double ContrastRatio(Platform::Color a, Platform::Color b);

namespace HighContrast {
inline constexpr Platform::Color Surface = Platform::Colors::Black; // every panel, opaque
inline constexpr Platform::Color Caption = Platform::Colors::White; // text on buttons
// Text on a surface: the colour lightened towards white until it stands out against it.
Platform::Color Text(Platform::Color c);
// A button's backing: the colour darkened towards black until its caption stands out on it.
Platform::Color Fill(Platform::Color c);
} // namespace HighContrast

} // namespace Orvanel::UI
