#pragma once
// The UI toolkit: image views, text labels, buttons and a vertical layout group, all objects of
// the engine's tree, and the browser opener. Front ends draw these; they hold no game logic.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform {

struct Picture;

struct Color {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  std::uint8_t a = 255;
  bool operator==(const Color&) const = default;
};

namespace Colors {
inline constexpr Color White{255, 255, 255, 255};
inline constexpr Color Black{0, 0, 0, 255};
inline constexpr Color Clear{0, 0, 0, 0};
} // namespace Colors

// Shows a picture (scaled into its rect) or, with no picture, fills its rect with `color`.
class Image : public Object {
public:
  std::shared_ptr<const Picture> sprite;
  Color color = Colors::White;
  bool preserveAspect = false;
  bool raycastTarget = false; // covers what lies beneath it from pointer input
  // The scene's picture: a window wider than the canvas also shows it, darkened, over the whole
  // window behind the canvas instead of bare bars at the sides.
  bool backdrop = false;
};

enum class TextAlign { Left, Center, Right };

class Label : public Object {
public:
  std::u16string text;
  Color color = Colors::Black;
  float fontSize = 40;
  bool bold = false;
  TextAlign align = TextAlign::Left;
  bool wrap = true;
  float lineSpacing = 1; // line height as a multiple of the font's own
  // Sizing to the text through the font's measure, in the layout pass: the height follows the
  // wrapped text at the rect's width; the width follows the unwrapped text (plus padding).
  bool fitHeight = false;
  bool fitWidth = false;
  float fitPadding = 0;
  // Scrolling inside its own area: with maxLines > 0 a fitted label is at most that many lines
  // high and shows its wrapped lines from firstLine on. The layout pass sets lineCount (all the
  // wrapped lines) and lineHeight.
  int maxLines = 0;
  int firstLine = 0;
  mutable int lineCount = 0;
  mutable float lineHeight = 0;
  // Story prose: the text is read as markup (platform/markup.hpp) wherever it is shown, measured
  // or spoken; the text itself stays as written.
  bool markup = false;
  // The words shown: the text itself, or the words its markup shows.
  std::u16string_view Shown() const;

  // The measure of the last layout pass, reused while text, size, face and width stay the same.
  struct MeasureCache {
    std::u16string text;
    float fontSize = -1;
    float wrapWidth = -1;
    bool bold = false;
    TextSize size;
  };
  mutable MeasureCache measured;

private:
  mutable std::u16string shownOf;
  mutable std::u16string shown;
};

class Button : public Image {
public:
  Button() { raycastTarget = true; }
  bool interactable = true;
  Key shortcut = Key::None; // the key that taps it (window and terminal)
  int AddClickHandler(std::function<void()> handler);
  void RemoveClickHandler(int id);
  void ClearClickHandlers();
  void InvokeClick(); // runs the handlers (Engine::Click checks reachability first)
  // The caption: the text of its first label, for the terminal and scripted play.
  virtual std::u16string Caption() const;

private:
  std::vector<std::pair<int, std::function<void()>>> handlers;
  int nextId = 1;
};

// Stacks its active children from the top while enabled; disabled, it leaves them where they are.
class VerticalLayoutGroup : public Object {
public:
  bool enabled = true;
  float paddingTop = 0;
  float paddingBottom = 0;
  float paddingLeft = 0;
  float paddingRight = 0;
  float spacing = 0;
  bool fitHeight = false; // its own height follows the stacked children
};

// Opens an address in the device's browser.
class IBrowser {
public:
  virtual ~IBrowser() = default;
  virtual void OpenURL(const std::string& address) = 0;
  // Opens it and tells how that went, once known: empty when it opened, else why not (the
  // opener may take a while to answer). By default OpenURL, taken as opened.
  virtual Future<std::string> Open(const std::string& address) {
    OpenURL(address);
    return Future<std::string>::FromValue("");
  }
};

// Headless: records what would have been opened; `failure`, when set, is how it fails.
class RecordingBrowser : public IBrowser {
public:
  void OpenURL(const std::string& address) override { Open(address); }
  Future<std::string> Open(const std::string& address) override;
  std::vector<std::string> opened;
  std::string failure;
};

// Desktop: the system's opener (xdg-open); it fails when the opener cannot be run or exits with
// a status other than 0 (no browser, no handler for the address).
class SystemBrowser : public IBrowser {
public:
  void OpenURL(const std::string& address) override { Open(address); }
  Future<std::string> Open(const std::string& address) override;
};

// A measure for tests and the headless front end when no font is loaded: every code unit is
// 0.5 em wide, lines are 1.25 em high.
class FixedWidthMeasure : public IFontMeasure {
public:
  TextSize Measure(std::u16string_view text, float fontSize, float wrapWidth,
                   bool bold = false) const override;
};

} // namespace Orvanel::Platform
