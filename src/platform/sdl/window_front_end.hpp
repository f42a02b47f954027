#pragma once
// The window front end over SDL2: a resizable window with the 1080 x 1920 canvas letterboxed
// into it; mouse, touch and keys become engine input; pictures, colour fills and labels are drawn
// with the renderer SDL picks (the software one when SDL_RENDER_DRIVER=software, which makes
// screenshots deterministic). Keys of the window itself: F11 toggles fullscreen, Ctrl+Q quits as
// closing the window does.
//
// What it implements of IFrontEnd: all of it. Render paints the drawing core's walk
// (platform/core/canvas_walk.hpp: fills, pictures, the backdrop, labels, the focus ring) into a
// draw list; FontMeasure breaks lines with platform/core/text_layout.hpp over SDL_ttf's widths;
// Screenshot writes a PNG of the window.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/frontend.hpp"
#include "platform/sdl/font_measure.hpp"

namespace Orvanel::Platform::Sdl {

struct WindowOptions {
  FontFiles fonts;
  FontFiles dyslexicFonts; // the font "opendyslexic" of the engine's display
  std::string title = "Orvanel";
  int width = 0; // window size in pixels; 0: the canvas scaled to fit the display
  int height = 0;
  bool fullscreen = false; // covers the desktop; F11 toggles it
};

class WindowFrontEnd : public IFrontEnd {
public:
  // Null with `error` saying why when there is no display or no window can be opened; the
  // caller falls back to the terminal. SDL_VIDEODRIVER set in the environment (dummy, offscreen)
  // counts as a display.
  static std::unique_ptr<WindowFrontEnd> Open(const WindowOptions& options, std::string& error);
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  std::string_view Name() const override { return "window"; }
  void PollInput(Engine& engine) override;
  void Render(Engine& engine) override;
  bool RealTime() const override { return true; }
  std::shared_ptr<const IFontMeasure> FontMeasure() const override;
  bool Screenshot(Engine& engine, const std::filesystem::path& file) override;

  // The canvas point under a window pixel (for tests of the letterbox).
  Vec2 WindowToCanvas(Vec2 windowPixel) const;
  // Frames Render has drawn and presented: one that would show what the window already shows is
  // skipped (a player reading a passage costs no drawing).
  std::uint64_t FramesDrawn() const;
  // The next Render draws the frame even if the window shows it already.
  void RedrawNextFrame();

  struct Impl;

private:
  explicit WindowFrontEnd(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl;
};

} // namespace Orvanel::Platform::Sdl
