#pragma once
// How the reader likes the game to read: chosen in the settings panel, kept in the data folder
// and also settings of their own (ui.text_scale, ui.fast_transitions, ui.key_hints,
// ui.fullscreen, ui.show_costs). None of them changes what the story saves.
#include <array>

namespace Orvanel::UI {

struct ReaderSettings {
  double textScale = 1; // body and caption text: one of TextScales
  bool fastTransitions = false;
  bool keyHints = true;
  bool fullscreen = false;
  bool showCosts = true; // the price chips on the choices
  bool operator==(const ReaderSettings&) const = default;
};

// Small, normal, large.
inline constexpr std::array<double, 3> TextScales{0.9, 1.0, 1.25};

// Passage changes play this many times faster with fast transitions.
inline constexpr double FastTransitionSpeed = 3;

} // namespace Orvanel::UI
