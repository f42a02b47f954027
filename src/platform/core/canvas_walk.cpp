/*
 * Fits the fixed-size canvas into an output of whatever size and hands what shows on it to a
 * painter, in tree order. DrawTree walks the engine's active objects, drops those off the canvas,
 * and turns drawn rects into pixels with the Viewport that Letterbox yields. Labels go to the
 * painter whole, with PlaceLabel to tell it where the lines stand. The walk reads the rects stored
 * by the last layout, so a frame must have been stepped first.
 */
#include "platform/core/canvas_walk.hpp"

#include <algorithm>

#include "platform/assets.hpp"
#include "platform/focus.hpp"

namespace Orvanel::Platform::Core {

// The tighter direction sets the scale and the spare room is halved. An output twice the canvas's
// width and three times its height gets scale 2 and half a canvas height free above and below.
Viewport Letterbox(float outputWidth, float outputHeight) {
  float scale = std::min(outputWidth / CanvasWidth, outputHeight / CanvasHeight);
  // An output without area would give scale 0, and ToCanvas divides by the scale.
  if (scale <= 0) {
    scale = 1;
  }
  return {scale, (outputWidth - CanvasWidth * scale) / 2,
          (outputHeight - CanvasHeight * scale) / 2};
}

bool OnCanvas(const Rect& r) {
  return r.width > 0 && r.height > 0 && r.Intersects({0, 0, CanvasWidth, CanvasHeight});
}

bool InsideCanvas(Vec2 p) {
  return p.x >= 0 && p.x < CanvasWidth && p.y >= 0 && p.y < CanvasHeight;
}

float LabelPlacement::LineLeft(float width, TextAlign align) const {
  const float boxPixels = box * pixelScale;
  if (align == TextAlign::Center) {
    return left + (boxPixels - width) / 2;
  }
  return align == TextAlign::Right ? left + boxPixels - width : left;
}

// `i` must not be below `from`: the subtraction is unsigned and would wrap to a huge offset.
float LabelPlacement::LineTop(std::size_t i, float lineHeight, float lineSpacing) const {
  return top + static_cast<float>(i - from) * lineHeight * lineSpacing * pixelScale;
}

LabelPlacement PlaceLabel(const Label& label, const Viewport& view, std::size_t lineCount) {
  const Rect& laid = label.rectTransform().rect();
  const Rect& drawn = label.rectTransform().drawnRect();
  // A scale tween draws the rect larger than it was laid out: the text grows with it.
  const float objectScale = laid.width > 0 ? drawn.width / laid.width
                                           : (laid.height > 0 ? drawn.height / laid.height : 1);
  const float pad = label.fitPadding;
  LabelPlacement place;
  place.box = laid.width - 2 * pad;
  place.pixelScale = view.scale * objectScale;
  place.left = view.left + (drawn.x + pad * objectScale) * view.scale;
  place.top = view.top + (drawn.y + pad * objectScale) * view.scale;
  place.to = lineCount;
  if (label.maxLines > 0 && label.lineCount > label.maxLines) {
    place.from = std::min(static_cast<std::size_t>(std::max(0, label.firstLine)), lineCount);
    place.to = std::min(lineCount, place.from + static_cast<std::size_t>(label.maxLines));
  }
  return place;
}

namespace {

void DrawImage(const Image& image, const Viewport& view, ICanvasPainter& painter) {
  const Color& c = image.color;
  if (c.a == 0) {
    return;
  }
  Rect dst = view.ToPixels(image.rectTransform().drawnRect());
  if (!image.sprite) {
    painter.Fill(dst, c);
    return;
  }
  const Picture& picture = *image.sprite;
  if (picture.width <= 0 || picture.height <= 0) {
    return;
  }
  if (image.preserveAspect) {
    // The smaller ratio keeps the whole picture inside: 200x100 in a 100x100 rect gives fit 0.5,
    // so 100x50, moved down by 25.
    const float fit = std::min(dst.width / static_cast<float>(picture.width),
                               dst.height / static_cast<float>(picture.height));
    const float w = static_cast<float>(picture.width) * fit;
    const float h = static_cast<float>(picture.height) * fit;
    dst = {dst.x + (dst.width - w) / 2, dst.y + (dst.height - h) / 2, w, h};
  }
  painter.Picture(image, dst);
}

} // namespace

void MeasureLabelsAgain(Engine& engine) {
  engine.Visit([](Object& o) {
    if (auto* label = dynamic_cast<Label*>(&o)) {
      // No real font size is negative, so the comparison in the layout's label cache fails and the
      // text is measured anew.
      label->measured.fontSize = -1;
    }
  });
}

void DrawTree(Engine& engine, const Viewport& view, ICanvasPainter& painter) {
  // What the visit needs, held in one place: a visitor that captures a single reference is kept
  // inside the std::function, so an idle frame allocates nothing.
  struct Visit {
    ICanvasPainter& painter;
    Viewport view;
    const Image* focused;
  } visit{painter, view, engine.Focus().Ring()};
  engine.Visit([&visit](Object& o) {
    // This skips the object alone: the walk still goes on to its children, which may lie on the
    // canvas.
    if (!OnCanvas(o.rectTransform().drawnRect())) {
      return;
    }
    if (const auto* label = dynamic_cast<const Label*>(&o)) {
      if (!label->Shown().empty() && label->color.a != 0) {
        visit.painter.Text(*label, visit.view);
      }
    } else if (const auto* image = dynamic_cast<const Image*>(&o)) {
      if (image->backdrop) {
        visit.painter.Backdrop(*image, visit.view);
      }
      DrawImage(*image, visit.view, visit.painter);
      // Over the button, under its caption and key hint.
      if (image == visit.focused) {
        for (const RingBand& band : FocusRingBands(image->rectTransform().drawnRect())) {
          visit.painter.Fill(visit.view.ToPixels(band.rect), band.colour);
        }
      }
    }
  });
}

} // namespace Orvanel::Platform::Core
