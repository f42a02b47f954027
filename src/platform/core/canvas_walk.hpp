#pragma once
// The one walk of the UI tree that every drawing front end shares (the window over SDL, the page
// over the canvas): where the canvas sits in the output, which objects are drawn and in what
// order, where a picture kept to its aspect goes, where a label's lines stand, and the focus ring
// over the focused button. A front end only paints what the walk hands it.
#include <cstddef>

#include "platform/engine.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform::Core {

// Where the canvas sits in the output (pixels): letterboxed, centred, aspect kept.
struct Viewport {
  float scale = 1;
  float left = 0;
  float top = 0;

  Rect ToPixels(const Rect& r) const {
    return {left + r.x * scale, top + r.y * scale, r.width * scale, r.height * scale};
  }
  Vec2 ToCanvas(Vec2 pixel) const { return {(pixel.x - left) / scale, (pixel.y - top) / scale}; }
};

Viewport Letterbox(float outputWidth, float outputHeight);
// Whether a rect shows on the canvas at all, and whether a point is on it.
bool OnCanvas(const Rect& r);
bool InsideCanvas(Vec2 p);

// Where a label's lines go, in output pixels.
struct LabelPlacement {
  float box = 0;        // the width the layout wrapped at, in layout units
  float pixelScale = 1; // output pixels per layout unit (the viewport's and the label's scale)
  float left = 0;       // of the text's box
  float top = 0;
  // The lines shown: a label that scrolls inside its area shows a window of them.
  std::size_t from = 0;
  std::size_t to = 0;

  // The left edge of a line `width` pixels wide, as the label aligns it.
  float LineLeft(float width, TextAlign align) const;
  // The top of line `i` (from `from` on) for lines `lineHeight` layout units apart.
  float LineTop(std::size_t i, float lineHeight, float lineSpacing) const;
};

// `lineCount`: the lines the label's text was laid out in.
LabelPlacement PlaceLabel(const Label& label, const Viewport& view, std::size_t lineCount);

// What a front end paints the walk with; rects in output pixels.
class ICanvasPainter {
public:
  virtual ~ICanvasPainter() = default;
  virtual void Fill(const Rect& pixels, Color colour) = 0;
  // A picture into `pixels` (kept to its aspect when the image says so), tinted by its colour.
  virtual void Picture(const Image& image, const Rect& pixels) = 0;
  // A label with shown text and some colour.
  virtual void Text(const Label& label, const Viewport& view) = 0;
  // The scene's picture behind the whole output (where it is wider than the canvas); none by
  // default.
  virtual void Backdrop(const Image& /*image*/, const Viewport& /*view*/) {}
};

// Every label is measured again at the next layout pass: the font it was measured in changed.
void MeasureLabelsAgain(Engine& engine);

// Paints the tree as the last frame laid it out, in draw order.
void DrawTree(Engine& engine, const Viewport& view, ICanvasPainter& painter);

} // namespace Orvanel::Platform::Core
