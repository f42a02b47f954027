#pragma once
// Building blocks of the full-screen overlays the local services draw on top of the game (the
// house ad and the rating dialog): positions are from the canvas centre, y up.
#include <string>

#include "platform/ui.hpp"

namespace Orvanel::Platform::Local {

inline void PlaceCentred(Object& object, Vec2 position, Vec2 size) {
  auto& rect = object.rectTransform();
  rect.anchorMin = rect.anchorMax = rect.pivot = {0.5F, 0.5F};
  rect.anchoredPosition = position;
  rect.sizeDelta = size;
}

inline Label& AddText(Object& parent, std::u16string text, float fontSize, Vec2 position, Vec2 size,
                      Color color, bool bold = false) {
  auto& label = parent.AddChild<Label>();
  label.text = std::move(text);
  label.fontSize = fontSize;
  label.color = color;
  label.bold = bold;
  label.align = TextAlign::Center;
  PlaceCentred(label, position, size);
  return label;
}

inline Button& AddButton(Object& parent, std::u16string caption, Vec2 position, Vec2 size,
                         Key shortcut, Color fill, Color text) {
  auto& button = parent.AddChild<Button>();
  button.color = fill;
  button.shortcut = shortcut;
  PlaceCentred(button, position, size);
  auto& label = button.AddChild<Label>();
  label.text = std::move(caption);
  label.fontSize = 44;
  label.color = text;
  label.align = TextAlign::Center;
  label.wrap = false;
  // One line tall and centred: the caption sits in the middle of the button.
  PlaceCentred(label, {0, 0}, {size.x - 20, label.fontSize * 1.25F});
  return button;
}

// A full-screen root image that takes every tap, drawn above everything made before it, and
// kept when a scene is loaded underneath it.
inline void MakeFullScreenCover(Image& cover, Color color) {
  cover.color = color;
  cover.raycastTarget = true;
  cover.rectTransform().Stretch();
  cover.DontDestroyOnLoad();
}

} // namespace Orvanel::Platform::Local
