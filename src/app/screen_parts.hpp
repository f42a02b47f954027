#pragma once
// What the authored screens are made of: the colour scheme and the few helpers that create and
// place views. The game screen and its consequence views share them.
#include <string>

#include "platform/engine.hpp"
#include "platform/ui.hpp"

namespace Orvanel::App::ScreenParts {

// The colour scheme: deep navy surfaces, warm gold accents, blue and teal choices.
namespace Palette {
using Platform::Color;
inline constexpr Color Backdrop{6, 8, 16, 170};
inline constexpr Color Bar{14, 18, 30, 225};
inline constexpr Color Sheet{16, 20, 34, 246};
inline constexpr Color Card{26, 31, 50, 250};
inline constexpr Color Picker{12, 14, 24, 255};
inline constexpr Color Stage{38, 44, 62, 255};
inline constexpr Color Text{236, 236, 242, 255};
inline constexpr Color Muted{160, 168, 192, 255};
inline constexpr Color Gold{236, 184, 64, 255};
inline constexpr Color Ink{28, 22, 12, 255};
inline constexpr Color Diamond{120, 214, 255, 255};
inline constexpr Color Quiet{72, 80, 104, 255};
inline constexpr Color Go{40, 156, 90, 255};
inline constexpr Color Danger{176, 58, 58, 255};
inline constexpr Color Accent{58, 96, 190, 255};
inline constexpr Color Debug{255, 226, 120, 255};
inline constexpr Color Hint{6, 8, 16, 220};
inline constexpr Color Refused{255, 128, 120, 255};
} // namespace Palette

template <class T> T& Named(Platform::Object& parent, const char* name) {
  auto& made = parent.AddChild<T>();
  static_cast<Platform::Object&>(made).name = name; // some views have a field called name
  return made;
}

template <class T> T& NamedRoot(Platform::Engine& engine, const char* name) {
  auto& made = engine.Create<T>();
  static_cast<Platform::Object&>(made).name = name; // some views have a field called name
  return made;
}

inline void Place(Platform::Object& o, Platform::Vec2 anchor, Platform::Vec2 pivot,
                  Platform::Vec2 position, Platform::Vec2 size) {
  auto& r = o.rectTransform();
  r.SetAnchors(anchor, anchor);
  r.pivot = pivot;
  r.anchoredPosition = position;
  r.sizeDelta = size;
}

inline Platform::Image& Fill(Platform::Object& parent, const char* name, Platform::Color color,
                             bool blocksTaps = false) {
  auto& image = Named<Platform::Image>(parent, name);
  image.rectTransform().Stretch();
  image.color = color;
  image.raycastTarget = blocksTaps;
  return image;
}

inline Platform::Label& Text(Platform::Object& parent, const char* name, std::u16string text,
                             float size, Platform::Color color,
                             Platform::TextAlign align = Platform::TextAlign::Left,
                             bool bold = false) {
  auto& label = Named<Platform::Label>(parent, name);
  label.text = std::move(text);
  label.fontSize = size;
  label.color = color;
  label.align = align;
  label.bold = bold;
  return label;
}

// A button with its caption centred (its first label) and, on the game screen being built, the
// badge of its key.
Platform::Button& MakeButton(Platform::Object& parent, const char* name, std::u16string caption,
                             Platform::Color color, Platform::Key shortcut, float fontSize = 40);

} // namespace Orvanel::App::ScreenParts
