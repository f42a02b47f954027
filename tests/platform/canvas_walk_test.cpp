/*
 * Checks how a laid out tree of UI objects becomes painter calls and pixel positions. Most tests
 * place objects on the 1080 x 1920 canvas, run Layout, then pass the engine and a Letterbox view
 * to DrawTree, and a recording painter keeps the calls in order. Label lines are checked through
 * PlaceLabel instead, without a painter. Rects come from the last Layout, so it has to run between
 * placing objects and drawing them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/assets.hpp"
#include "platform/core/canvas_walk.hpp"
#include "platform/engine.hpp"
#include "platform/focus.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform::Core {
namespace {

// What a front end is handed, in order.
class Recording : public ICanvasPainter {
public:
  // Fills leave the name empty, and texts and backdrops leave the pixels empty, so only fills and
  // pictures can be checked for position.
  struct Call {
    std::string kind;
    Rect pixels;
    std::string name;
  };
  void Fill(const Rect& pixels, Color) override { calls.push_back({"fill", pixels, {}}); }
  void Picture(const Image& image, const Rect& pixels) override {
    calls.push_back({"picture", pixels, image.name});
  }
  void Text(const Label& label, const Viewport&) override {
    calls.push_back({"text", {}, label.name});
  }
  void Backdrop(const Image& image, const Viewport&) override {
    calls.push_back({"backdrop", {}, image.name});
  }
  std::vector<std::string> Kinds() const {
    std::vector<std::string> kinds;
    for (const Call& c : calls) {
      kinds.push_back(c.kind + (c.name.empty() ? "" : " " + c.name));
    }
    return kinds;
  }
  std::vector<Call> calls;
};

// Puts an object's top left corner at r, measured down from the canvas top. Anchors and pivot sit
// at the top left, where offsets count upwards, hence the minus sign: y 1000 becomes -1000. It
// holds for root objects; under a parent, r would be relative to that parent.
void Place(Object& o, Rect r) {
  RectTransform& t = o.rectTransform();
  t.SetAnchors({0, 1}, {0, 1});
  t.pivot = {0, 1};
  t.anchoredPosition = {r.x, -r.y};
  t.sizeDelta = {r.width, r.height};
}

std::shared_ptr<Picture> PictureOf(int width, int height) {
  auto picture = std::make_shared<Picture>();
  picture->width = width;
  picture->height = height;
  return picture;
}

TEST(CanvasWalk, LetterboxKeepsTheCanvasAspectCentred) {
  struct Case {
    float width, height;
    Viewport view;
  };
  // The scale is the smaller of width / 1080 and height / 1920. At 1280 x 800 it is 800 / 1920,
  // the canvas is 450 pixels wide, and (1280 - 450) / 2 leaves 415 on the left. An empty window
  // must give scale 1, not 0, or the way back to the canvas would divide by zero.
  for (Case c : {Case{1080, 1920, {1, 0, 0}}, Case{1280, 800, {800.0F / 1920, 415, 0}},
                 Case{540, 1920, {0.5F, 0, 480}}, Case{0, 0, {1, -540, -960}}}) {
    Viewport v = Letterbox(c.width, c.height);
    EXPECT_FLOAT_EQ(v.scale, c.view.scale) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(v.left, c.view.left);
    EXPECT_FLOAT_EQ(v.top, c.view.top);
    Vec2 back = v.ToCanvas({v.ToPixels({100, 200, 0, 0}).x, v.ToPixels({100, 200, 0, 0}).y});
    EXPECT_NEAR(back.x, 100, 1e-3);
    EXPECT_NEAR(back.y, 200, 1e-3);
  }
}

TEST(CanvasWalk, PaintsInDrawOrderWithTheRingOverTheFocusedButtonUnderItsCaption) {
  Engine engine;
  auto& backdrop = engine.Create<Image>();
  backdrop.name = "scene";
  backdrop.backdrop = true;
  backdrop.sprite = PictureOf(10, 10);
  backdrop.rectTransform().Stretch();
  auto& hidden = engine.Create<Image>();
  hidden.name = "clear";
  // This image, the one beyond the 1080 wide canvas and the label without text must each add no
  // call at all.
  hidden.color.a = 0;
  Place(hidden, {0, 0, 100, 100});
  auto& away = engine.Create<Image>();
  away.name = "off canvas";
  Place(away, {2000, 0, 100, 100});
  auto& button = engine.Create<Button>();
  button.name = "button";
  Place(button, {100, 1000, 400, 120});
  auto& caption = engine.CreateChild<Label>(button);
  caption.name = "caption";
  caption.text = u"Hire her";
  caption.rectTransform().Stretch();
  auto& silent = engine.Create<Label>();
  silent.name = "empty";
  Place(silent, {0, 0, 100, 100});
  engine.Layout();
  engine.Focus().Set(button);

  Recording painter;
  DrawTree(engine, Letterbox(1080, 1920), painter);
  std::vector<std::string> wanted = {"backdrop scene", "picture scene", "fill"};
  // Only the number of bands matters here, so an empty rect will do.
  for (std::size_t i = 0; i < FocusRingBands({}).size(); ++i) {
    wanted.emplace_back("fill");
  }
  wanted.emplace_back("text caption");
  EXPECT_EQ(painter.Kinds(), wanted);
  // The ring's bands are the focus ring's, in pixels.
  const auto bands = FocusRingBands(button.rectTransform().drawnRect());
  // Calls 0 to 2 are the backdrop, its picture and the button's fill, so 3 is the first band. At
  // 1080 x 1920 the scale is 1 without margins, so canvas units and pixels agree.
  EXPECT_FLOAT_EQ(painter.calls[3].pixels.x, bands[0].rect.x);
  EXPECT_FLOAT_EQ(painter.calls[3].pixels.width, bands[0].rect.width);

  engine.Focus().Hide();
  Recording unfocused;
  DrawTree(engine, Letterbox(1080, 1920), unfocused);
  EXPECT_EQ(unfocused.Kinds(),
            (std::vector<std::string>{"backdrop scene", "picture scene", "fill", "text caption"}));
}

TEST(CanvasWalk, APictureKeptToItsAspectIsCentredInItsRect) {
  struct Case {
    int width, height;
    bool keep;
    Rect pixels; // at half scale, letterboxed in 1080 x 960
  };
  // The view has scale 0.5 and a left margin of (1080 - 540) / 2 = 270, so the image's rect is 100
  // x 100 pixels at 270, 100. A 200 x 100 picture shrinks to 100 x 50 in it, with 25 left above
  // and below.
  for (Case c : {Case{200, 100, true, {270, 100 + 25, 100, 50}},
                 Case{100, 200, true, {270 + 25, 100, 50, 100}},
                 Case{200, 100, false, {270, 100, 100, 100}}}) {
    Engine engine;
    auto& image = engine.Create<Image>();
    image.sprite = PictureOf(c.width, c.height);
    image.preserveAspect = c.keep;
    Place(image, {0, 200, 200, 200});
    engine.Layout();
    Recording painter;
    DrawTree(engine, Letterbox(1080, 960), painter);
    ASSERT_EQ(painter.calls.size(), 1U);
    const Rect& r = painter.calls[0].pixels;
    EXPECT_FLOAT_EQ(r.x, c.pixels.x) << c.width << "x" << c.height << " " << c.keep;
    EXPECT_FLOAT_EQ(r.y, c.pixels.y);
    EXPECT_FLOAT_EQ(r.width, c.pixels.width);
    EXPECT_FLOAT_EQ(r.height, c.pixels.height);
  }
}

TEST(CanvasWalk, LabelLinesArePlacedAlignedAndScrolled) {
  Engine engine;
  auto& label = engine.Create<Label>();
  label.text = u"lines";
  label.fitPadding = 10;
  label.lineSpacing = 1.5F;
  Place(label, {100, 200, 520, 300});
  engine.Layout();
  const Viewport view = Letterbox(540, 960); // half scale
  LabelPlacement place = PlaceLabel(label, view, 6);
  // The box is in canvas units, 520 less 10 of padding on both sides, while left is in pixels:
  // (100 + 10) * 0.5 = 55.
  EXPECT_FLOAT_EQ(place.box, 500);
  EXPECT_FLOAT_EQ(place.pixelScale, 0.5F);
  EXPECT_FLOAT_EQ(place.left, 55);
  EXPECT_FLOAT_EQ(place.top, 105);
  EXPECT_EQ(place.from, 0U);
  EXPECT_EQ(place.to, 6U);
  EXPECT_FLOAT_EQ(place.LineLeft(100, TextAlign::Left), 55);
  // The line width is given in pixels: the box is 250 pixels wide, a line of 100 leaves 150, and
  // half of that is 75. LineTop takes its line height in canvas units and scales it.
  EXPECT_FLOAT_EQ(place.LineLeft(100, TextAlign::Center), 55 + 75);
  EXPECT_FLOAT_EQ(place.LineLeft(100, TextAlign::Right), 55 + 150);
  EXPECT_FLOAT_EQ(place.LineTop(2, 40, label.lineSpacing), 105 + 2 * 40 * 1.5F * 0.5F);

  // Scrolling inside its area: a window of maxLines from firstLine, the first at the top.
  label.maxLines = 3;
  label.lineCount = 6;
  label.firstLine = 2;
  place = PlaceLabel(label, view, 6);
  EXPECT_EQ(place.from, 2U);
  EXPECT_EQ(place.to, 5U);
  EXPECT_FLOAT_EQ(place.LineTop(2, 40, 1), 105);
  // A first line past the end is held at the line count, which gives an empty range instead of one
  // beyond the six lines.
  label.firstLine = 9;
  place = PlaceLabel(label, view, 6);
  EXPECT_EQ(place.from, 6U);
  EXPECT_EQ(place.to, 6U);

  // A scale tween draws it larger: the text grows with it around the pivot.
  label.maxLines = 0;
  label.rectTransform().scale = 2;
  engine.Layout();
  place = PlaceLabel(label, view, 6);
  // The view's 0.5 times the label's own 2. The box stays at 500 because it is measured before
  // scaling.
  EXPECT_FLOAT_EQ(place.pixelScale, 1);
  EXPECT_FLOAT_EQ(place.box, 500);
}

} // namespace
} // namespace Orvanel::Platform::Core
