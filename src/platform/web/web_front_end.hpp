#pragma once
// The page's front end: the UI tree drawn on an HTML canvas (2D context) at the device's pixel
// ratio, the 9:16 canvas letterboxed in the page as in the desktop window; taps from the mouse,
// touch or pen (a press that moves further than 40 canvas units is a drag, not a tap; a touch
// hides the key hints), the keys, and the page hidden or shown. Text is drawn and measured by
// the canvas in the bundled face or OpenDyslexic.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/frontend.hpp"
#include "platform/ui.hpp"
#include "platform/web/screen_reader.hpp"

namespace Orvanel::Platform::Web {

// Wraps text as the desktop window does (words, then characters of a word too long for a line),
// with the widths the canvas measures.
class CanvasFontMeasure : public IFontMeasure {
public:
  struct Layout {
    std::vector<std::u16string> lines;
    std::vector<float> widths;
    float lineHeight = 0;
    TextSize size;
  };

  // A face's line height and ascent, in ems (its ascender and descender over its units).
  struct Face {
    float lineSkipEm;
    float ascentEm;
  };
  static constexpr Face BundledFace{1.1640625F, 0.928F};
  static constexpr Face DyslexicFace{1.75F, 1.25F};

  TextSize Measure(std::u16string_view text, float fontSize, float wrapWidth,
                   bool bold = false) const override;
  const Layout& Lines(std::u16string_view text, float fontSize, float wrapWidth, bool bold) const;
  // Text is measured anew in this face (the page draws in it).
  void Use(const Face& face);
  const Face& CurrentFace() const { return face; }

private:
  Face face = BundledFace;
  mutable std::unordered_map<std::u16string, Layout> cache;
};

class WebFrontEnd : public IFrontEnd {
public:
  // `canvasId` is the id of the page's canvas element.
  explicit WebFrontEnd(std::string canvasId);
  ~WebFrontEnd() override;

  std::string_view Name() const override { return "web"; }
  void PollInput(Engine& engine) override;
  void Render(Engine& engine) override;
  bool RealTime() const override { return true; }
  std::shared_ptr<const IFontMeasure> FontMeasure() const override { return font; }
  // The page cannot write files: the browser takes pictures of it. Always false, with a line.
  bool Screenshot(Engine& engine, const std::filesystem::path& file) override;

private:
  struct Command;
  struct Viewport {
    float scale = 1;
    float left = 0;
    float top = 0;
  };
  Viewport CurrentViewport() const;
  // The face the game asks for (engine.Screen().font), once the page has loaded it.
  void FollowFont(Engine& engine);
  void RecordImage(const Image& image, const Viewport& view);
  void RecordLabel(const Label& label, const Viewport& view);
  // Over the focused button, under its caption, as the window draws it.
  void RecordFocusRing(const Rect& button, const Viewport& view);

  std::string canvasId;
  std::shared_ptr<CanvasFontMeasure> font;
  std::vector<Command> commands;
  std::vector<Command> shown;
  ScreenReaderLayer reader;
  std::string fontShown = "bundled";
  bool visible = true;
};

// Opens pages in a new tab. The bundled pages (file: addresses inside the assets folder) open
// from the page's own folder; other addresses only when they are http or https.
class WebBrowser : public IBrowser {
public:
  explicit WebBrowser(std::string assetsRoot) : assetsRoot(std::move(assetsRoot)) {}
  void OpenURL(const std::string& address) override;

private:
  std::string assetsRoot; // "/assets"
};

} // namespace Orvanel::Platform::Web
