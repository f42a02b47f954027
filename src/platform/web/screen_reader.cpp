/*
 * Mirrors the canvas to the page as JSON: the texts a player sees, the buttons in reading order
 * and the index of the focused one. Update builds this view from the engine and sends it only when
 * it differs from the last one sent. The page answers with indexes into that button list, which
 * reach the game through Press and Focus. Both resolve an index through Listed, which builds the
 * list again and compares names with those Update kept. Until Update has run there are no names,
 * so neither does anything.
 */
#include "platform/web/screen_reader.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/focus.hpp"
#include "platform/speech.hpp"
#include "platform/text.hpp"

namespace {
EM_JS(void, orvanel_reader_update, (const char* json),
      { Orvanel.readerUpdate(UTF8ToString(json)); });
} // namespace

namespace Orvanel::Platform::Web {
namespace {

bool OnCanvas(const Rect& r) {
  return r.width > 0 && r.height > 0 && r.Intersects({0, 0, CanvasWidth, CanvasHeight});
}

bool InsideButton(const Object& o) {
  for (const Object* p = o.parent(); p != nullptr; p = p->parent()) {
    if (dynamic_cast<const Button*>(p) != nullptr) {
      return true;
    }
  }
  return false;
}

// An object counts as within itself, because the walk starts at `o` and not at its parent.
bool IsWithin(const Object& o, const Object& ancestor) {
  for (const Object* p = &o; p != nullptr; p = p->parent()) {
    if (p == &ancestor) {
      return true;
    }
  }
  return false;
}

struct Text {
  Rect rect;
  std::u16string text;
};

// A caption over a value, as the top bar's counters are ("MONEY" over "$ 2,000"), read as one
// text: the value is then never heard without what it counts.
std::vector<Text> WithCaptions(std::vector<Text> texts) {
  // A caption at y 10 with height 30 ends at 40. A value at y 50 leaves a gap of 10 and is joined
  // to it; one at y 70 leaves 30 and stays a text of its own. The gap may be as low as -1, so
  // rectangles that overlap slightly still pair.
  constexpr float Gap = 24;     // canvas units between a caption and its value
  constexpr float OneLine = 60; // a caption's height at most
  auto centre = [](const Rect& r) { return r.x + r.width / 2; };
  std::vector<Text> out;
  std::vector<bool> taken(texts.size(), false);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (taken[i]) {
      continue;
    }
    Text text = texts[i];
    // The texts come sorted by y, so a value can only follow its caption and the search starts at
    // i + 1. `text.rect` stays the caption's, and the break limits each caption to one value.
    for (std::size_t j = i + 1; j < texts.size() && text.rect.height <= OneLine; ++j) {
      const Rect& below = texts[j].rect;
      float gap = below.y - (text.rect.y + text.rect.height);
      if (!taken[j] && gap >= -1 && gap <= Gap &&
          std::abs(centre(below) - centre(text.rect)) <= Gap && below.height <= OneLine) {
        text.text += u" " + texts[j].text;
        taken[j] = true;
        break;
      }
    }
    out.push_back(std::move(text));
  }
  return out;
}

// The labels a player sees, in reading order (rows top to bottom, left to right): not those of
// buttons, not those a panel covers (a raycast target drawn later lies over their centre).
std::vector<Text> ShownTexts(Engine& engine) {
  std::vector<Object*> drawOrder;
  engine.Visit([&](Object& o) { drawOrder.push_back(&o); });
  // Visit order stands for draw order, so only objects after `index` can lie on top. Images inside
  // the label itself are exempt, and an image that reaches the label without containing its centre
  // doesn't hide it.
  auto covered = [&](std::size_t index) {
    const Object& o = *drawOrder[index];
    const Rect& r = o.rectTransform().drawnRect();
    Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    for (std::size_t j = index + 1; j < drawOrder.size(); ++j) {
      const auto* image = dynamic_cast<const Image*>(drawOrder[j]);
      if (image != nullptr && image->raycastTarget && !IsWithin(*image, o) &&
          image->rectTransform().drawnRect().Contains(centre)) {
        return true;
      }
    }
    return false;
  };
  std::vector<Text> texts;
  for (std::size_t index = 0; index < drawOrder.size(); ++index) {
    const auto* label = dynamic_cast<const Label*>(drawOrder[index]);
    if (label == nullptr || label->text.empty() || label->color.a == 0 ||
        !OnCanvas(label->rectTransform().drawnRect()) || InsideButton(*label) || covered(index)) {
      continue;
    }
    texts.push_back({label->rectTransform().drawnRect(), label->text});
  }
  std::stable_sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) {
    return a.rect.y != b.rect.y ? a.rect.y < b.rect.y : a.rect.x < b.rect.x;
  });
  return WithCaptions(std::move(texts));
}

// The buttons a player can press now in reading order, and the ring's button when it waits (a
// passage change under way): the page's focus stays on it meanwhile.
std::vector<Button*> ShownButtons(Engine& engine) {
  std::vector<Button*> buttons = engine.ReachableButtons();
  // The ring's button is added only when the reachable ones lack it, so it is never listed twice.
  // It goes in before the ordering, which gives it its usual place.
  if (Button* ring = engine.Focus().Ring();
      ring != nullptr && std::find(buttons.begin(), buttons.end(), ring) == buttons.end()) {
    buttons.push_back(ring);
  }
  return KeyboardFocus::ReadingOrder(std::move(buttons));
}

} // namespace

void ScreenReaderLayer::Update(Engine& engine) {
  nlohmann::json view;
  nlohmann::json& texts = view["texts"] = nlohmann::json::array();
  for (const Text& text : ShownTexts(engine)) {
    texts.push_back(ToUtf8(text.text));
  }
  nlohmann::json& buttons = view["buttons"] = nlohmann::json::array();
  std::vector<Button*> shown = ShownButtons(engine);
  // Asked for again because `shown` may also hold the ring's waiting button: that one is listed
  // with `pressable` false.
  std::vector<Button*> reachable = engine.ReachableButtons();
  const Button* ring = engine.Focus().Ring();
  // `names` is refilled in step with the JSON array, so an index from the page means the same
  // button in both.
  names.clear();
  int focus = -1;
  for (Button* button : shown) {
    names.push_back(SpokenName(*button));
    if (button == ring) {
      // Read before the button is pushed, the size is the button's own index: with two buttons
      // already listed, the focus is 2. It stays -1 when the ring is on none.
      focus = static_cast<int>(buttons.size());
    }
    std::string key = KeyName(button->shortcut);
    buttons.push_back(
        {{"name", ToUtf8(names.back())},
         {"key", key},
         {"pressable", std::find(reachable.begin(), reachable.end(), button) != reachable.end()}});
  }
  view["focus"] = focus;
  // With `replace`, invalid UTF-8 in a label or name becomes a replacement character; the default
  // handler would throw.
  std::string json = view.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (json != sent) {
    sent = std::move(json);
    orvanel_reader_update(sent.c_str());
  }
}

// The screen may have changed since the page got its list, so the index must fit both lists and
// the name at that place must still match. If button 2 was "Save" and is now "Load", the result is
// null and the press or focus is dropped.
Button* ScreenReaderLayer::Listed(Engine& engine, int index) const {
  std::vector<Button*> shown = ShownButtons(engine);
  if (index < 0 || static_cast<std::size_t>(index) >= shown.size() ||
      static_cast<std::size_t>(index) >= names.size()) {
    return nullptr;
  }
  Button* button = shown[static_cast<std::size_t>(index)];
  return SpokenName(*button) == names[static_cast<std::size_t>(index)] ? button : nullptr;
}

void ScreenReaderLayer::Press(Engine& engine, int index) {
  if (Button* button = Listed(engine, index)) {
    // The ring is already on the button when the click runs.
    engine.Focus().Set(*button);
    engine.Click(*button);
  }
}

void ScreenReaderLayer::Focus(Engine& engine, int index) {
  if (Button* button = Listed(engine, index);
      button != nullptr && button != engine.Focus().Ring()) {
    engine.Focus().Set(*button);
  }
}

} // namespace Orvanel::Platform::Web
