#pragma once
// Keyboard focus: Tab and Shift+Tab, or the arrow keys, move a focus over the buttons a player can
// reach now (the topmost layer: nothing covers them), in reading order (rows top to bottom, left
// to right within a row); Enter or Space press the focused button. The engine owns one; front ends
// draw its ring.
//
// The focus follows the screen. A button that cannot be pressed for a moment (a passage change
// under way) keeps the focus, and Enter and Space leave it alone meanwhile. A button covered by a
// panel, hidden, moved off the canvas or destroyed loses it: the most recent button focused before
// that is still reachable gets it back (a panel closed), else the first button of the topmost layer
// (a panel opened). The ring shows from the first navigation key until the next pointer press.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform {

// The ring as front ends draw it, in canvas units: a light band inside a dark one around the
// button, seen on light and dark alike. Drawn over the button, under its caption and key hint.
struct RingBand {
  Rect rect;
  Color colour;
};
std::array<RingBand, 8> FocusRingBands(const Rect& button);

class KeyboardFocus {
public:
  explicit KeyboardFocus(Engine& engine) : engine(engine) {}

  // The button the ring is on, or null while no ring shows. It may be one that cannot be pressed
  // for a moment.
  Button* Ring() const { return visible ? focused : nullptr; }
  // The ring's button when it can be pressed now.
  Button* Pressable() const;
  bool Visible() const { return visible; }
  // Counts every change of the ring's button (for what follows it, such as a voice).
  std::uint64_t Changes() const { return changes; }

  // Next (+1) or previous (-1) in reading order, round at the ends; the first press of a hidden
  // ring shows it where the focus is. False when no button can take the focus.
  bool Move(int step);
  // Puts the focus on `button` and shows the ring.
  void Set(Button& button);
  // A pointer press: the ring hides until the next navigation key.
  void Hide() { visible = false; }

  // Tab, Shift+Tab and the arrows move the focus; true when they did.
  bool Navigate(Key key);
  // Enter and Space press the ring's button when it can be pressed and no uncovered button has
  // the key as its own shortcut (that button takes it); true when they did.
  bool Press(Key key);

  // Engine hooks: after each layout pass, and when an object goes.
  void Resolve();
  void Forget(const Object* object);

  // `buttons` sorted into reading order.
  static std::vector<Button*> ReadingOrder(std::vector<Button*> buttons);

private:
  struct Candidates {
    std::vector<Button*> reachable; // reading order
    std::vector<Button*> waiting;   // uncovered but not interactable now
  };
  Candidates Gather() const;
  static bool Has(const Candidates& now, const Button* button);
  static Button* Nearest(const std::vector<Button*>& reachable, Button* lost);
  void Focus(Button* button, const Candidates& now); // and remember it
  void Show(Button* button);                         // for the moment only

  Engine& engine;
  // The focus of each layer, bottom first: a button on a panel over the last one is pushed, a
  // move within the layer replaces it, a layer that goes is popped.
  std::vector<Button*> trail;
  Button* focused = nullptr;
  bool visible = false;
  std::uint64_t changes = 0;
};

} // namespace Orvanel::Platform
