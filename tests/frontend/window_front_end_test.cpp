// The window front end under SDL's dummy video driver with the software renderer: what it draws
// (read back from its screenshots) and how SDL input reaches the engine.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "app/sample_screen.hpp"
#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/focus.hpp"
#include "platform/log.hpp"
#include "platform/sdl/picture_textures.hpp"
#include "platform/sdl/window_front_end.hpp"
#include "platform/ui.hpp"
#include "temp_folder.hpp"

namespace Orvanel::Platform {
namespace {

// A window of 600 x 960 shows the canvas at half size with 30-pixel bars left and right.
constexpr int WindowWidth = 600;
// The canvas is 1080 x 1920, so the height gives a scale of 960 / 1920 = 0.5. The canvas is then
// 540 pixels wide, leaving (600 - 540) / 2 = 30 on each side.
constexpr int WindowHeight = 960;
constexpr float Bar = 30;

// Places a root's rectangle at a canvas rect (origin top-left), pivot in the middle.
void PlaceAt(Object& o, Rect r) {
  auto& t = o.rectTransform();
  t.SetAnchors({0, 1}, {0, 1});
  t.pivot = {0.5F, 0.5F};
  t.sizeDelta = {r.width, r.height};
  // The offset goes to the rect's centre: {400, 800, 280, 160} gives (540, -880). With the pivot
  // there, scaling shrinks an object around its middle.
  t.anchoredPosition = {r.x + r.width / 2, -(r.y + r.height / 2)};
}

// Pixels are given row by row from the top left, and there must be width times height of them;
// nothing here checks that. Each picture gets the same key, so a scene with several of them cannot
// tell them apart by key.
std::shared_ptr<const Picture> MakePicture(int width, int height, std::vector<Color> pixels) {
  auto picture = std::make_shared<Picture>();
  picture->key = "made";
  picture->width = width;
  picture->height = height;
  for (Color c : pixels) {
    picture->rgba.insert(picture->rgba.end(), {c.r, c.g, c.b, c.a});
  }
  return picture;
}

Color PixelAt(const Picture& p, int x, int y) {
  // Four bytes a pixel, rows without padding. The coordinates must lie inside the picture, as no
  // bounds are checked.
  const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
  return {px[0], px[1], px[2], px[3]};
}

// Each channel is compared on its own and alpha is left out. The differences are taken as int, so
// a darker first colour does not wrap around.
bool Near(Color a, Color b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(Color c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Far enough from the black of the bars for a probe to tell empty canvas from letterbox.
constexpr Color Background{10, 20, 30, 255};
constexpr Color Red{255, 0, 0, 255};
constexpr Color Green{0, 255, 0, 255};
constexpr Color Blue{0, 0, 255, 255};
constexpr Color White = Colors::White;

class WindowFrontEndTest : public ::testing::Test {
protected:
  // Runs once, before the first SetUp opens a window, because SDL reads these variables when it
  // picks its drivers.
  static void SetUpTestSuite() {
    // Deterministic and sanitizer-clean, whatever the machine has.
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
  }

  void SetUp() override {
    Sdl::WindowOptions options;
    options.fonts = Sdl::FindFonts(ORVANEL_SOURCE_DIR "/assets/fonts");
    options.dyslexicFonts = Sdl::FindDyslexicFonts(ORVANEL_SOURCE_DIR "/assets/fonts");
    options.width = WindowWidth;
    options.height = WindowHeight;
    std::string error;
    window = Sdl::WindowFrontEnd::Open(options, error);
    ASSERT_NE(window, nullptr) << error;
    Engine::Services services;
    // The engine measures text with the window's fonts, so the window has to be opened first and
    // must outlive the engine.
    services.font = window->FontMeasure();
    services.workerThreads = 1;
    engine = std::make_unique<Engine>(services);
    // Created before anything a test adds, so it lies behind all of it and fills the canvas with a
    // known colour.
    auto& background = engine->Create<Image>();
    background.rectTransform().Stretch();
    background.color = Background;
  }

  void TearDown() override {
    // The engine goes first, as it holds the font measure that came from the window.
    engine.reset();
    window.reset();
  }

  // Goes through a real PNG file and back, so the tests see what a saved screenshot holds. It lays
  // out but does not step the engine, so no time passes. The result can be null if saving or
  // loading failed.
  std::shared_ptr<const Picture> Shot() {
    engine->Layout();
    auto file = folder / "shot.png";
    EXPECT_TRUE(window->Screenshot(*engine, file));
    PictureLoad load = DecodePicture(file, "shot");
    EXPECT_TRUE(load.ok) << load.error;
    return load.picture;
  }

  // Window pixel of a canvas point.
  static Vec2 Pixel(Vec2 canvas) { return {Bar + canvas.x / 2, canvas.y / 2}; }

  // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
  // number on error. The event waits in the queue until the next PollInput.
  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  void PushMouse(Uint32 type, Vec2 windowPixel) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = 0;
    e.button.x = static_cast<int>(windowPixel.x);
    e.button.y = static_cast<int>(windowPixel.y);
    Push(e);
  }

  void PushFinger(Uint32 type, Vec2 windowPixel) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 7;
    // SDL gives touch positions as fractions of the window, not pixels: (300, 440) becomes 0.5 and
    // about 0.458.
    e.tfinger.x = windowPixel.x / WindowWidth;
    e.tfinger.y = windowPixel.y / WindowHeight;
    Push(e);
  }

  void PushKey(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = 0;
    Push(e);
  }

  void PushWindowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    Push(e);
  }

  // One frame as the run loop does it: input, then the engine's frame.
  void Frame() {
    // Nothing is rendered here; tests that look at drawing call Render or Shot themselves.
    window->PollInput(*engine);
    engine->Step();
  }

  Button& MakeButton(Rect r, int* clicks) {
    auto& button = engine->Create<Button>();
    PlaceAt(button, r);
    // The handler keeps the pointer, so the counter has to outlive the button's last click.
    button.AddClickHandler([clicks] { ++*clicks; });
    // Gives the button its rectangle at once, so that a click pushed before the first frame can
    // hit it.
    engine->Layout();
    return button;
  }

  // Declared first and so destroyed last, after the window and engine that write into it.
  Testing::TempFolder folder;
  std::unique_ptr<Sdl::WindowFrontEnd> window;
  std::unique_ptr<Engine> engine;
};

TEST_F(WindowFrontEndTest, LetterboxesTheCanvasAndDrawsPicturesFillsAndTints) {
  auto& quadrants = engine->Create<Image>();
  // Two by two pixels, row by row: red and green on top, blue and white below.
  quadrants.sprite = MakePicture(2, 2, {Red, Green, Blue, White});
  PlaceAt(quadrants, {100, 100, 400, 400});

  auto& paper = engine->Create<Image>();
  PlaceAt(paper, {600, 100, 400, 400});
  auto& glaze = paper.AddChild<Image>();
  glaze.rectTransform().Stretch();
  // An alpha of 128 is about half: over white, red and green fall to 255 * 127 / 255 = 127 while
  // blue stays at 255.
  glaze.color = {0, 0, 255, 128};

  auto& tinted = engine->Create<Image>();
  tinted.sprite = MakePicture(1, 1, {White});
  tinted.color = Red;
  PlaceAt(tinted, {100, 600, 200, 200});

  auto& halved = engine->Create<Image>();
  halved.color = Green;
  PlaceAt(halved, {600, 600, 400, 400});
  // Scaled around its centre (800, 800), it covers 700 to 900 each way. The probe at (640, 640) is
  // inside the full rect but outside the scaled one.
  halved.rectTransform().scale = 0.5F;

  auto& overhang = engine->Create<Image>(); // half of it lies left of the canvas
  overhang.color = Green;
  // Spans x -300 to 100. Only 0 to 100 may show; the rest would land in the left bar, and the
  // probe at window pixel (10, 650) checks that it is cut off there.
  PlaceAt(overhang, {-300, 1200, 400, 200});

  auto& away = engine->Create<Image>(); // wholly off the canvas: not drawn at all
  away.color = Red;
  PlaceAt(away, {-500, 1500, 400, 200});

  auto shot = Shot();
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(shot->width, WindowWidth);
  ASSERT_EQ(shot->height, WindowHeight);

  struct Probe {
    const char* what;
    Vec2 canvas; // or a window pixel, when `window` is set
    Color expected;
    bool window = false;
  };
  // The quadrant probes sit 40 units in from the outer corners, away from the middle, where
  // stretching a 2 x 2 picture may blend its colours.
  const std::vector<Probe> probes{
      {"left bar", {5, 480}, Colors::Black, true},
      {"right bar", {595, 480}, Colors::Black, true},
      {"canvas background", {540, 40}, Background},
      {"top-left quadrant", {140, 140}, Red},
      {"top-right quadrant", {460, 140}, Green},
      {"bottom-left quadrant", {140, 460}, Blue},
      {"bottom-right quadrant", {460, 460}, White},
      {"half-transparent blue over white", {800, 300}, {127, 127, 255, 255}},
      {"white picture tinted red", {200, 700}, Red},
      {"scaled to half, centre", {800, 800}, Green},
      {"scaled to half, outside the half", {640, 640}, Background},
      {"overhang, on the canvas", {50, 1300}, Green},
      {"overhang, not into the bar", {10, 650}, Colors::Black, true},
      {"off-canvas object", {40, 1600}, Background},
  };
  for (const Probe& p : probes) {
    // Canvas points are halved and moved past the bar: (800, 300) is read at window pixel (430,
    // 150). The bars lie outside the canvas, so their probes are already in window pixels.
    Vec2 pixel = p.window ? p.canvas : Pixel(p.canvas);
    Color got = PixelAt(*shot, static_cast<int>(pixel.x), static_cast<int>(pixel.y));
    EXPECT_TRUE(Near(got, p.expected))
        << p.what << ": " << Describe(got) << " expected " << Describe(p.expected);
  }
}

TEST_F(WindowFrontEndTest, TheScenesPictureFillsTheBarsBesideTheCanvasVeiled) {
  auto& scene = engine->Create<Image>();
  scene.sprite = MakePicture(1, 1, {{200, 100, 50, 255}});
  scene.backdrop = true;
  // Stretching fills the canvas only. Whatever shows in the bars is put there by the window for a
  // backdrop.
  scene.rectTransform().Stretch();
  auto shot = Shot();
  ASSERT_NE(shot, nullptr);
  for (int x : {5, 595}) {
    Color bar = PixelAt(*shot, x, 480);
    // Darker than the picture, its hue kept.
    EXPECT_TRUE(Near(bar, {66, 33, 16, 255}, 4)) << x << ": " << Describe(bar);
  }
  Vec2 inside = Pixel({540, 960});
  EXPECT_TRUE(Near(PixelAt(*shot, static_cast<int>(inside.x), static_cast<int>(inside.y)),
                   {200, 100, 50, 255}));

  scene.sprite.reset(); // no picture: bare bars
  shot = Shot();
  EXPECT_TRUE(Near(PixelAt(*shot, 5, 480), Colors::Black));
}

// Smooth gradients, so stretching filters differ little; `alphaRamp`: transparent on the left,
// opaque on the right.
std::shared_ptr<const Picture> Gradient(int width, int height, bool alphaRamp) {
  std::vector<Color> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The colour ramps divide by the width and height and stop just short of 255. The alpha ramp
      // divides by width - 1, so its last column is fully opaque; it needs a width of at least 2.
      pixels.push_back({static_cast<std::uint8_t>(x * 255 / width),
                        static_cast<std::uint8_t>(y * 255 / height), 140,
                        static_cast<std::uint8_t>(alphaRamp ? x * 255 / (width - 1) : 255)});
    }
  }
  return MakePicture(width, height, pixels);
}

struct Difference {
  int most = 0;   // the largest difference of a channel
  int pixels = 0; // pixels that differ at all
};

Difference Compare(const Picture& a, const Picture& b) {
  Difference d;
  // Steps a pixel at a time and stops at the shorter picture, so sizes that differ are not
  // reported as such. Alpha is not compared.
  for (std::size_t i = 0; i + 3 < std::min(a.rgba.size(), b.rgba.size()); i += 4) {
    int most = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      most = std::max(most, std::abs(a.rgba[i + c] - b.rgba[i + c]));
    }
    d.most = std::max(d.most, most);
    d.pixels += most > 0 ? 1 : 0;
  }
  return d;
}

TEST_F(WindowFrontEndTest, PicturesAtASteadySizeLookAsTheyDidStretched) {
  // The copies are scaled with the renderer's own filter to the pixels the pictures cover, so
  // the frame is the same, whether opaque, translucent, tinted, faded or fitted.
  auto& stage = engine->Create<Image>(); // larger than the canvas on every side
  stage.sprite = Gradient(90, 160, false);
  // Reaches from -110 to 1190 across and from -200 to 2120 down, so each edge is clipped by the
  // canvas.
  PlaceAt(stage, {-110, -200, 1300, 2320});
  auto& inside = engine->Create<Image>();
  inside.sprite = Gradient(50, 30, false);
  // Odd numbers give edges at half pixels: x 101 lands at 80.5 and y 303 at 151.5, where rounding
  // differently in the two ways of drawing would show.
  PlaceAt(inside, {101, 303, 499, 333});
  auto& cutOut = engine->Create<Image>();
  cutOut.sprite = Gradient(60, 90, true);
  // The 60 x 90 picture keeps its 2 to 3 shape and fits as 400 x 600 within the 400 x 900 rect.
  cutOut.preserveAspect = true;
  PlaceAt(cutOut, {600, 700, 400, 900});
  auto& tinted = engine->Create<Image>();
  tinted.sprite = Gradient(40, 40, false);
  tinted.color = {255, 200, 120, 255};
  PlaceAt(tinted, {100, 800, 400, 400});
  auto& faded = engine->Create<Image>();
  faded.sprite = Gradient(40, 40, false);
  faded.color = {255, 255, 255, 128};
  PlaceAt(faded, {100, 1300, 400, 400});
  // Taken before the sizes have been steady for long enough, so this is the picture as stretched
  // while drawing.
  auto stretched = Shot();
  // Runs past the number of passes after which a size counts as stable, so the next shot uses the
  // scaled copies.
  for (int i = 0; i < Sdl::PictureTextures::StablePasses + 2; ++i) {
    window->Render(*engine);
  }
  auto scaled = Shot();
  ASSERT_NE(stretched, nullptr);
  ASSERT_NE(scaled, nullptr);
  Difference d = Compare(*stretched, *scaled);
  // No tolerance at all: a single pixel off by one would be visible as a flicker when the copies
  // take over.
  EXPECT_EQ(d.pixels, 0) << "largest difference " << d.most;
  // (And they are drawn: the tinted gradient's middle.)
  Vec2 tintedCentre = Pixel({300, 1000});
  Color middle =
      PixelAt(*scaled, static_cast<int>(tintedCentre.x), static_cast<int>(tintedCentre.y));
  // The gradient's middle is about (127, 127, 140). Tinted by (255, 200, 120) it becomes 127, 127
  // * 200 / 255 = 99 and 140 * 120 / 255 = 65.
  EXPECT_TRUE(Near(middle, {127, 99, 65, 255}, 8)) << Describe(middle);
}

TEST_F(WindowFrontEndTest, AFrameTheWindowAlreadyShowsIsNotDrawnAgain) {
  auto& count = engine->Create<Label>();
  count.text = u"0";
  count.color = White;
  PlaceAt(count, {100, 100, 200, 100});
  auto& box = engine->Create<Image>();
  box.color = Red;
  PlaceAt(box, {100, 400, 200, 200});
  struct Step {
    const char* what;
    std::function<void()> change;
    bool drawn;
  };
  // The steps build on one another, so their order matters. Moving, recolouring, fading and new
  // text each need one drawing. A hidden window draws nothing, and exposing or showing it draws
  // again even though the scene is unchanged.
  const std::vector<Step> steps{
      {"the first frame", [] {}, true},
      {"nothing changed", [] {}, false},
      {"a text as wide as the last", [&] { count.text = u"1"; }, true},
      {"nothing changed again", [] {}, false},
      {"a fill moved", [&] { box.rectTransform().anchoredPosition.x += 10; }, true},
      {"a colour changed", [&] { box.color = Green; }, true},
      {"a text faded", [&] { count.color.a = 128; }, true},
      {"the window exposed", [&] { PushWindowEvent(SDL_WINDOWEVENT_EXPOSED); }, true},
      {"the window hidden", [&] { PushWindowEvent(SDL_WINDOWEVENT_HIDDEN); }, false},
      {"shown again", [&] { PushWindowEvent(SDL_WINDOWEVENT_SHOWN); }, true},
  };
  for (const Step& step : steps) {
    step.change();
    Frame();
    // Read after Frame has delivered the window events, so the difference counts just the Render
    // call below.
    std::uint64_t before = window->FramesDrawn();
    window->Render(*engine);
    EXPECT_EQ(window->FramesDrawn() - before, step.drawn ? 1U : 0U) << step.what;
  }
}

// Counts pixels of the shot inside a window-pixel rect that differ from the background.
int InkIn(const Picture& shot, int x0, int y0, int x1, int y1) {
  int ink = 0;
  // The right and bottom limits are exclusive and the rect is clamped to the shot, so callers may
  // ask for a margin that runs past the edge.
  for (int y = std::max(0, y0); y < std::min(shot.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(shot.width, x1); ++x) {
      // A tolerance of 8 ignores the faintest traces of smoothing, but counts the visible edges of
      // letters as ink.
      if (!Near(PixelAt(shot, x, y), Background, 8)) {
        ++ink;
      }
    }
  }
  return ink;
}

TEST_F(WindowFrontEndTest, LabelsSizedByTheMeasureFitWhatIsDrawn) {
  struct Case {
    const char* what;
    std::u16string text;
    bool bold;
    bool fitWidth;
    TextAlign align;
  };
  const std::vector<Case> cases{
      {"wrapped, regular",
       u"The studio opened on a Monday with three desks, one plant and a "
       u"founder who had not slept since Thursday.",
       false, false, TextAlign::Left},
      {"wrapped, bold, centred",
       u"Money in the bank: enough for two months of rent, if nobody "
       u"orders lunch.",
       true, false, TextAlign::Center},
      {"one line, bold, as wide as its text", u"Hire the designer", true, true, TextAlign::Right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& label = engine->Create<Label>();
    label.text = c.text;
    label.bold = c.bold;
    label.color = White;
    label.fontSize = 48;
    label.align = c.align;
    label.fitHeight = true;
    label.fitWidth = c.fitWidth;
    // The height of 10 is only a start, which fitHeight replaces. With the pivot in the middle the
    // label grows both up and down, so the rect is read back after the layout.
    PlaceAt(label, {100, 600, 700, 10});
    engine->Layout();
    const Rect r = label.rectTransform().rect();
    EXPECT_GT(r.height, 50) << "fitted to the text";
    auto shot = Shot();
    Vec2 topLeft = Pixel({r.x, r.y});
    Vec2 bottomRight = Pixel({r.x + r.width, r.y + r.height});
    // The top left is rounded down and the bottom right up, so pixels the rect covers only in part
    // belong to the inside.
    int x0 = static_cast<int>(topLeft.x);
    int y0 = static_cast<int>(topLeft.y);
    int x1 = static_cast<int>(std::ceil(bottomRight.x));
    int y1 = static_cast<int>(std::ceil(bottomRight.y));
    EXPECT_GT(InkIn(*shot, x0, y0, x1, y1), 100) << "the text is drawn in its rect";
    // (x0 is 80: 40 is still on the canvas, left of the bar's edge at 30.)
    EXPECT_EQ(InkIn(*shot, x0 - 40, y1 + 1, x1 + 40, y1 + 60), 0) << "nothing below the rect";
    // For a label that keeps its width of 700, x1 is 800 / 2 + 30 = 430, so this looks at columns
    // 431 to 489.
    EXPECT_EQ(InkIn(*shot, x1 + 1, y0 - 10, x1 + 60, y1 + 10), 0) << "nothing right of the rect";
    EXPECT_EQ(InkIn(*shot, x0 - 40, y0 - 10, x0 - 1, y1 + 10), 0) << "nothing left of the rect";
    label.Destroy();
    // The destroyed label must be gone before the next case, or its ink would be counted there.
    engine->Step();
  }
}

TEST_F(WindowFrontEndTest, TextOutsideTheFontDrawsWithoutFault) {
  // Joined emoji, variation selectors, flags, halves of surrogate pairs, control characters and
  // scripts a text font may lack. The test asks only that they can be measured, wrapped and drawn,
  // not how they look.
  const std::vector<std::u16string> texts{
      u"Grinning \U0001F600 and a family \U0001F468\u200D\U0001F469\u200D\U0001F467",
      u"Heart \u2764\uFE0F, flags \U0001F1EB\U0001F1F7, math \U0001D49C",
      std::u16string(u"lone surrogates \xD800 and \xDC00 end\xD83D"),
      u"controls \x01\x1B[31m red? \x7F\u0085 tabs\tand\r\nlines",
      u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
      u"CJK \u4E2D\u6587 Thai \u0E44\u0E17\u0E22 Arabic \u0627\u0644\u0639\u0631\u0628\u064A\u0629",
  };
  for (const auto& text : texts) {
    auto& label = engine->Create<Label>();
    label.text = text;
    label.color = White;
    label.fitHeight = true;
    // A width of 300 is narrow enough to make the longer texts wrap, which also tries line breaks
    // near these sequences.
    PlaceAt(label, {40, 200, 300, 10});
  }
  engine->RunFrames(2);
  window->Render(*engine);
  auto shot = Shot();
  ASSERT_NE(shot, nullptr);
}

TEST_F(WindowFrontEndTest, TheSamplePanelSlidInIsDrawnOverThePicture) {
  auto& screen = engine->Create<App::SampleScreen>();
  engine->RunFrames(2);
  Vec2 panelCentre = Pixel({540, 840}); // 120 above the canvas centre
  auto before = Shot();
  // Checks that the paper colour is not there beforehand, so that finding it later can only come
  // from the panel. The point is 200 pixels left of the centre, clear of the text.
  EXPECT_FALSE(
      Near(PixelAt(*before, static_cast<int>(panelCentre.x) - 200, static_cast<int>(panelCentre.y)),
           {248, 243, 232, 255}, 10));
  PushKey(SDLK_1);
  Frame();
  EXPECT_TRUE(screen.PanelOpen());
  // The panel counts as open right after the key, but is still sliding; these frames let it arrive
  // before the shot.
  engine->RunFrames(40);
  auto after = Shot();
  // The shot lies in a temporary folder, so setting this variable to a path keeps a copy to look
  // at.
  if (const char* keep = std::getenv("ORVANEL_KEEP_SCREENSHOT")) {
    std::filesystem::copy_file(folder / "shot.png", keep,
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The panel's paper (248, 243, 232) at alpha 245 over the night (22, 27, 46), left of its
  // centred text.
  Color paper =
      PixelAt(*after, static_cast<int>(panelCentre.x) - 200, static_cast<int>(panelCentre.y));
  // Red, for example: 248 * 245 / 255 + 22 * 10 / 255 is about 238.3 + 0.9 = 239.
  EXPECT_TRUE(Near(paper, {239, 235, 225, 255}, 4)) << Describe(paper);
}

TEST_F(WindowFrontEndTest, MapsWindowPixelsThroughTheLetterbox) {
  struct Case {
    Vec2 pixel;
    Vec2 canvas;
  };
  // The mapping is (x - 30) * 2 and y * 2. The last case shows that it does not clamp: a point in
  // the left bar gets a negative x, which is how such clicks miss the canvas.
  for (Case c : {Case{{30, 0}, {0, 0}}, Case{{570, 960}, {1080, 1920}},
                 Case{{300, 480}, {540, 960}}, Case{{0, 0}, {-60, 0}}}) {
    Vec2 got = window->WindowToCanvas(c.pixel);
    EXPECT_FLOAT_EQ(got.x, c.canvas.x);
    EXPECT_FLOAT_EQ(got.y, c.canvas.y);
  }
}

TEST_F(WindowFrontEndTest, ATapOrClickOnAButtonClicksItOnce) {
  int clicks = 0;
  MakeButton({400, 800, 280, 160}, &clicks);
  Vec2 centre = Pixel({540, 880});

  PushMouse(SDL_MOUSEBUTTONDOWN, centre);
  PushMouse(SDL_MOUSEBUTTONUP, centre);
  // Press and release are handled within one frame, and a quick tap must not be lost.
  Frame();
  EXPECT_EQ(clicks, 1) << "mouse";

  PushFinger(SDL_FINGERDOWN, centre);
  PushFinger(SDL_FINGERUP, centre);
  Frame();
  EXPECT_EQ(clicks, 2) << "touch, not doubled by synthetic mouse events";

  PushMouse(SDL_MOUSEBUTTONDOWN, centre);
  // Released 100 pixels, or 200 canvas units, to the right: at x 740, beyond the button's right
  // edge at 680.
  PushMouse(SDL_MOUSEBUTTONUP, {centre.x + 100, centre.y});
  Frame();
  EXPECT_EQ(clicks, 2) << "a drag is no tap";

  // Level with the button, but x 10 maps to -40 on the canvas.
  PushMouse(SDL_MOUSEBUTTONDOWN, {10, 440});
  PushMouse(SDL_MOUSEBUTTONUP, {10, 440});
  Frame();
  EXPECT_EQ(clicks, 2) << "the letterbox bar is not the canvas";
}

TEST_F(WindowFrontEndTest, KeysBecomeEngineKeys) {
  int clicks = 0;
  auto& button = MakeButton({400, 800, 280, 160}, &clicks);
  button.shortcut = KeyOf(U'1');
  std::vector<Key> handled;
  // Records the keys that no button took; returning true says the key was handled.
  engine->AddKeyHandler([&](Key key) {
    handled.push_back(key);
    return true;
  });
  PushKey(SDLK_1);
  PushKey(SDLK_KP_1);
  PushKey(SDLK_a);
  PushKey(SDLK_RETURN);
  PushKey(SDLK_KP_ENTER);
  PushKey(SDLK_ESCAPE);
  PushKey(SDLK_BACKSPACE);
  PushKey(SDLK_UP);
  PushKey(SDLK_F1); // not a game key
  Frame();
  // The 1 of the number row and that of the keypad are the same key. Both go to the button's
  // shortcut, so neither appears in the handler's list.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(handled, (std::vector<Key>{KeyOf(U'a'), Key::Enter, Key::Enter, Key::Escape,
                                       Key::Backspace, Key::Up}));
}

TEST_F(WindowFrontEndTest, HidingShowingAndClosingTheWindowReachTheEngine) {
  std::vector<bool> seen;
  engine->AddVisibilityHandler([&](bool visible) { seen.push_back(visible); });
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  PushWindowEvent(SDL_WINDOWEVENT_HIDDEN); // still hidden: said once
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  Frame();
  // Two events that both mean hidden give one false: the engine is told of changes, not of each
  // event.
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_FALSE(engine->QuitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  Frame();
  EXPECT_TRUE(engine->QuitRequested());
}

TEST_F(WindowFrontEndTest, ControlQQuitsAndF11IsTheWindowsOwn) {
  std::vector<Key> handled;
  engine->AddKeyHandler([&](Key key) {
    handled.push_back(key);
    return true;
  });
  PushKey(SDLK_F11);
  PushKey(SDLK_q);
  Frame();
  // F11 was pushed first but is missing here: the window keeps it and does not pass it on.
  EXPECT_EQ(handled, (std::vector<Key>{KeyOf(U'q')})); // a plain q is the game's
  EXPECT_FALSE(engine->QuitRequested());
  PushKey(SDLK_q, KMOD_LCTRL);
  Frame();
  EXPECT_TRUE(engine->QuitRequested());
  // Still one: Ctrl-Q ends the game without also reaching the handler as a q.
  EXPECT_EQ(handled.size(), 1U);
}

TEST_F(WindowFrontEndTest, AScreenshotToAnUnwritablePlaceIsAnErrorNamingTheFile) {
  // A plain file where a folder is needed makes the path fail even for a user allowed to write
  // anywhere.
  std::ofstream(folder / "plain-file") << "not a folder";
  auto file = folder / "plain-file" / "shot.png";
  // In place before the call, so that it catches the message the failed screenshot logs.
  LogCapture log;
  EXPECT_FALSE(window->Screenshot(*engine, file));
  EXPECT_TRUE(log.Contains(file.string()));
}

} // namespace
} // namespace Orvanel::Platform

namespace Orvanel::Platform {
namespace {

// The keyboard focus is drawn as a ring around its button, a light band inside a dark one, and
// goes when a click hides it; the font follows the display's choice.
TEST_F(WindowFrontEndTest, TheFocusRingSurroundsTheFocusedButtonAndTheFontCanChange) {
  int clicks = 0;
  auto& button = MakeButton({400, 800, 280, 160}, &clicks);
  button.color = Blue;
  engine->Layout();
  auto ringAt = [&](const Picture& shot) {
    // 7 units above the top edge is y 793, read at window pixel (300, 396).
    Vec2 above = Pixel({540, 800 - 7}); // in the light band, above the button's top edge
    return PixelAt(shot, static_cast<int>(above.x), static_cast<int>(above.y));
  };
  EXPECT_TRUE(Near(ringAt(*Shot()), Background)) << "no ring before a navigation key";
  engine->Focus().Set(button);
  auto shot = Shot();
  // The wide tolerance allows for the band being only a few pixels thick at half scale, where its
  // edges may blend with the dark one.
  EXPECT_TRUE(Near(ringAt(*shot), {255, 214, 10, 255}, 40)) << Describe(ringAt(*shot));
  Vec2 centre = Pixel({540, 880});
  // The ring lies outside the button and must leave its face as it was.
  EXPECT_TRUE(Near(PixelAt(*shot, static_cast<int>(centre.x), static_cast<int>(centre.y)), Blue));
  engine->PointerAt({5, 5});
  EXPECT_TRUE(Near(ringAt(*Shot()), Background)) << "a click hides it";

  auto& label = engine->Create<Label>();
  label.text = u"Readable";
  label.fitWidth = true;
  // Without wrapping and fitted to its text, the label's width is the measured length of the word,
  // so it shows which font did the measuring.
  label.wrap = false;
  engine->Layout();
  float bundled = label.rectTransform().rect().width;
  engine->Screen().font = "opendyslexic";
  // The window takes up the changed font setting while polling, so this must come before the
  // layout that measures again.
  window->PollInput(*engine);
  engine->Layout();
  EXPECT_NE(label.rectTransform().rect().width, bundled) << "measured again with the new face";
}

} // namespace
} // namespace Orvanel::Platform
