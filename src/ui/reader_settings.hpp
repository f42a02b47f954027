#pragma once
// How the reader likes the game to read: chosen in the settings panel, kept in the data folder
// and also settings of their own (ui.text_scale, ui.fast_transitions, ui.key_hints,
// ui.fullscreen, ui.show_costs, ui.high_contrast, ui.line_spacing, ui.font, ui.reduce_motion,
// ui.voice, sound.music_volume, sound.sounds_volume, sound.mute). None of them changes what the
// story saves.
#include <array>
#include <string>

namespace Orvanel::UI {

struct ReaderSettings {
  double textScale = 1; // body and caption text: one of TextScales
  bool fastTransitions = false;
  bool keyHints = true;
  bool fullscreen = false;
  bool showCosts = true;        // the price chips on the choices
  bool highContrast = false;    // text and buttons at a contrast of 7:1 or more, panels opaque
  double lineSpacing = 1;       // one of LineSpacings
  std::string font = "bundled"; // one of Fonts
  bool reduceMotion = false;    // sway and slides become short cross-fades
  bool voice = false;           // the story read aloud
  int musicVolume = 60;         // percent, 0 to 100
  int soundsVolume = 80;        // percent, 0 to 100
  bool mute = false;            // nothing is heard, whatever the volumes
  bool operator==(const ReaderSettings&) const = default;
};

// Small, normal, large.
inline constexpr std::array<double, 3> TextScales{0.9, 1.0, 1.25};

inline constexpr std::array<double, 3> LineSpacings{1.0, 1.25, 1.5};

// The bundled sans serif, or OpenDyslexic (its letters weighted at the bottom).
inline constexpr std::array<const char*, 2> Fonts{"bundled", "opendyslexic"};

// The steps of a volume button in the settings panel (any percentage can be set in the file).
inline constexpr std::array<int, 5> VolumeSteps{0, 25, 50, 75, 100};

// Passage changes play this many times faster with fast transitions.
inline constexpr double FastTransitionSpeed = 3;

} // namespace Orvanel::UI
