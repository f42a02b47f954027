#pragma once
// The page's front end: the UI tree drawn on an HTML canvas (2D context) at the device's pixel
// ratio, the 9:16 canvas letterboxed in the page as in the desktop window; taps from the mouse,
// touch or pen (a press that moves further than 40 canvas units is a drag, not a tap), the keys,
// and the page hidden or shown. Text is drawn and measured by the canvas in the bundled font.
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

  TextSize Measure(std::u16string_view text, float fontSize, float wrapWidth,
                   bool bold = false) const override;
  const Layout& Lines(std::u16string_view text, float fontSize, float wrapWidth, bool bold) const;

private:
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
  void RecordImage(const Image& image, const Viewport& view);
  void RecordLabel(const Label& label, const Viewport& view);
  // Over the focused button, under its caption, as the window draws it.
  void RecordFocusRing(const Rect& button, const Viewport& view);

  std::string canvasId;
  std::shared_ptr<CanvasFontMeasure> font;
  std::vector<Command> commands;
  std::vector<Command> shown;
  ScreenReaderLayer reader;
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
