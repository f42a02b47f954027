#include "platform/focus.hpp"

#include <algorithm>

#include "platform/ui.hpp"

namespace Orvanel::Platform {
namespace {

bool Contains(const std::vector<Button*>& list, const Button* button) {
  return std::find(list.begin(), list.end(), button) != list.end();
}

// Buttons side by side (their rects overlap by half the lower one's height or more) share a row.
bool SameRow(const Rect& a, const Rect& b) {
  float overlap = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return overlap > 0 && overlap >= 0.5F * std::min(a.height, b.height);
}

constexpr std::size_t TrailLength = 32;

// On the screen, whether or not something covers it.
bool IsShown(const Button& button) {
  const Rect& r = button.rectTransform().drawnRect();
  return button.activeInHierarchy() && !button.destroyRequested() && r.width > 0 && r.height > 0 &&
         r.Intersects({0, 0, CanvasWidth, CanvasHeight});
}

} // namespace

std::array<RingBand, 8> FocusRingBands(const Rect& button) {
  constexpr Color Outer{0, 0, 0, 255};
  constexpr Color Inner{255, 214, 10, 255};
  std::array<RingBand, 8> bands{};
  std::size_t next = 0;
  auto frameAround = [&](float out, float width, Color colour) {
    Rect r{button.x - out, button.y - out, button.width + 2 * out, button.height + 2 * out};
    bands.at(next++) = {{r.x, r.y, r.width, width}, colour};
    bands.at(next++) = {{r.x, r.y + r.height - width, r.width, width}, colour};
    bands.at(next++) = {{r.x, r.y, width, r.height}, colour};
    bands.at(next++) = {{r.x + r.width - width, r.y, width, r.height}, colour};
  };
  frameAround(16, 16, Outer);
  frameAround(11, 8, Inner);
  return bands;
}

std::vector<Button*> KeyboardFocus::ReadingOrder(std::vector<Button*> buttons) {
  auto rectOf = [](const Button* b) -> const Rect& { return b->rectTransform().drawnRect(); };
  std::stable_sort(buttons.begin(), buttons.end(), [&](const Button* a, const Button* b) {
    return rectOf(a).y + rectOf(a).height / 2 < rectOf(b).y + rectOf(b).height / 2;
  });
  // Rows: runs of buttons that share a row with the run's first one, each sorted left to right.
  for (std::size_t start = 0; start < buttons.size();) {
    std::size_t end = start + 1;
    while (end < buttons.size() && SameRow(rectOf(buttons[start]), rectOf(buttons[end]))) {
      ++end;
    }
    std::stable_sort(buttons.begin() + static_cast<std::ptrdiff_t>(start),
                     buttons.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](const Button* a, const Button* b) { return rectOf(a).x < rectOf(b).x; });
    start = end;
  }
  return buttons;
}

bool KeyboardFocus::Has(const Candidates& now, const Button* button) {
  return Contains(now.reachable, button) || Contains(now.waiting, button);
}

// The reachable button just before `lost` in reading order (where it stood when last laid out),
// or the first one.
Button* KeyboardFocus::Nearest(const std::vector<Button*>& reachable, Button* lost) {
  if (reachable.empty()) {
    return nullptr;
  }
  std::vector<Button*> merged = reachable;
  merged.push_back(lost);
  merged = ReadingOrder(std::move(merged));
  auto place = std::find(merged.begin(), merged.end(), lost) - merged.begin();
  return place > 0 ? merged[static_cast<std::size_t>(place - 1)] : reachable.front();
}

KeyboardFocus::Candidates KeyboardFocus::Gather() const {
  // The same rule as the engine's reachable buttons: the topmost raycast target at a button's
  // centre must be the button itself.
  std::vector<Image*> targets;
  engine.Visit([&](Object& o) {
    if (auto* image = dynamic_cast<Image*>(&o);
        image != nullptr && image->raycastTarget && !o.destroyRequested()) {
      targets.push_back(image);
    }
  });
  const Rect screen{0, 0, CanvasWidth, CanvasHeight};
  Candidates out;
  for (Image* target : targets) {
    auto* button = dynamic_cast<Button*>(target);
    if (button == nullptr) {
      continue;
    }
    const Rect& r = button->rectTransform().drawnRect();
    if (r.width <= 0 || r.height <= 0 || !r.Intersects(screen)) {
      continue;
    }
    Vec2 centre{std::clamp(r.x + r.width / 2, 0.0F, CanvasWidth - 1),
                std::clamp(r.y + r.height / 2, 0.0F, CanvasHeight - 1)};
    auto top = std::find_if(targets.rbegin(), targets.rend(), [&](const Image* t) {
      return t->rectTransform().drawnRect().Contains(centre);
    });
    if (top == targets.rend() || *top != button) {
      continue; // covered
    }
    (button->interactable ? out.reachable : out.waiting).push_back(button);
  }
  out.reachable = ReadingOrder(std::move(out.reachable));
  return out;
}

Button* KeyboardFocus::Pressable() const {
  Button* ring = Ring();
  return ring != nullptr && ring->interactable && IsShown(*ring) ? ring : nullptr;
}

void KeyboardFocus::Show(Button* button) {
  if (button != focused) {
    focused = button;
    ++changes;
  }
}

void KeyboardFocus::Focus(Button* button, const Candidates& now) {
  Show(button);
  // Within a layer the trail keeps one entry; a button on a panel over the last one is a new one.
  bool covered = !trail.empty() && IsShown(*trail.back()) && !Has(now, trail.back());
  if (trail.empty() || covered) {
    trail.push_back(button);
  } else {
    trail.back() = button;
  }
  if (trail.size() > TrailLength) {
    trail.erase(trail.begin());
  }
}

void KeyboardFocus::Resolve() {
  Candidates now = Gather();
  while (!trail.empty()) {
    Button* top = trail.back();
    if (Has(now, top)) {
      Show(top); // reachable, or back after a moment it could not be pressed
      return;
    }
    if (IsShown(*top)) {
      break; // covered: a panel is on top of it, the focus belongs there
    }
    if (top->activeInHierarchy() && !top->destroyRequested()) {
      // Off the canvas (a panel sliding away, the choices dropping during a passage change): the
      // layer beneath takes the focus back when it is there or covered, else the focus waits.
      if (trail.size() > 1 && IsShown(*trail[trail.size() - 2])) {
        trail.pop_back();
        continue;
      }
      Show(top);
      return;
    }
    // Hidden or destroyed (a panel closed, a choice fewer): the layer beneath, or the button
    // before it in reading order.
    trail.pop_back();
    if (trail.empty()) {
      if (Button* near = Nearest(now.reachable, top); near != nullptr) {
        trail.push_back(near);
        Show(near);
        return;
      }
    }
  }
  // For now only: while a panel covers the trail's last button, the first button on top holds
  // the ring until that button is back or the player moves the ring.
  Show(visible && !now.reachable.empty() ? now.reachable.front() : nullptr);
}

bool KeyboardFocus::Move(int step) {
  Candidates now = Gather();
  if (now.reachable.empty()) {
    return false;
  }
  if (!visible) {
    visible = true;
    Resolve();
    ++changes; // the ring appears: what follows it hears of it
    return true;
  }
  Resolve();
  const std::vector<Button*>& list = now.reachable;
  auto n = static_cast<std::ptrdiff_t>(list.size());
  std::ptrdiff_t next = 0;
  if (auto at = std::find(list.begin(), list.end(), focused); at != list.end()) {
    next = ((at - list.begin()) + step % n + n) % n;
  } else if (focused != nullptr) {
    // Waiting to be pressable again: step from where it stands in reading order.
    std::vector<Button*> merged = list;
    merged.push_back(focused);
    merged = ReadingOrder(std::move(merged));
    auto place = std::find(merged.begin(), merged.end(), focused) - merged.begin();
    next = step > 0 ? place % n : (place - 1 + n) % n;
  } else {
    next = step > 0 ? 0 : n - 1;
  }
  Focus(list[static_cast<std::size_t>(next)], now);
  return true;
}

void KeyboardFocus::Set(Button& button) {
  visible = true;
  Focus(&button, Gather());
}

bool KeyboardFocus::Navigate(Key key) {
  switch (key) {
  case Key::Tab:
  case Key::Down:
  case Key::Right:
    return Move(1);
  case Key::BackTab:
  case Key::Up:
  case Key::Left:
    return Move(-1);
  default:
    return false;
  }
}

bool KeyboardFocus::Press(Key key) {
  if ((key != Key::Enter && key != KeyOf(' ')) || !visible) {
    return false;
  }
  Resolve(); // a click earlier in this frame may have covered it
  // A button whose badge shows this key takes it, wherever the ring is: what the screen shows
  // is what the key does. Only a key no uncovered button claims presses the ring.
  Candidates now = Gather();
  auto claims = [key](const Button* b) { return b->shortcut == key; };
  if (std::any_of(now.reachable.begin(), now.reachable.end(), claims) ||
      std::any_of(now.waiting.begin(), now.waiting.end(), claims)) {
    return false;
  }
  Button* button = Pressable();
  return button != nullptr && engine.Click(*button);
}

void KeyboardFocus::Forget(const Object* object) {
  // Compared as objects: `object` may be any kind, and is already being taken apart.
  std::erase_if(trail, [object](const Button* b) { return b == object; });
  if (focused == object) {
    focused = nullptr;
    ++changes;
  }
}

} // namespace Orvanel::Platform
