// The game screen drawn by the window front end (software renderer, 540 x 960: half the canvas),
// read back from screenshots at a few pixels. The pictures stay in the build folder to be looked
// at: screenshots/ui-passage.png, ui-picker.png, ui-diamonds.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/game_screen.hpp"
#include "platform/sdl/window_front_end.hpp"
#include "platform/ui.hpp"
#include "preview_story.hpp"
#include "ui/cell.hpp"
#include "ui/character_name_panel.hpp"
#include "ui/diamonds_panel.hpp"
#include "ui/mediator.hpp"

namespace Orvanel::UI {
namespace {

using Platform::Color;
using Platform::Rect;

constexpr int WindowWidth = 540;
constexpr int WindowHeight = 960;

Color PixelAt(const Platform::Picture& p, float canvasX, float canvasY) {
  int x = std::clamp(static_cast<int>(canvasX / 2), 0, p.width - 1);
  int y = std::clamp(static_cast<int>(canvasY / 2), 0, p.height - 1);
  const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
  return {px[0], px[1], px[2], px[3]};
}

::testing::AssertionResult Near(Color actual, Color expected, int tolerance) {
  if (std::abs(actual.r - expected.r) <= tolerance &&
      std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "(" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b) << ") is not ("
         << int(expected.r) << "," << int(expected.g) << "," << int(expected.b) << ")";
}

int Brightness(Color c) {
  return c.r + c.g + c.b;
}

// A point inside a rectangle, away from its text: a quarter in from its left edge, mid-height.
Platform::Vec2 Quiet(const Rect& r) {
  return {r.x + 12, r.y + r.height / 2};
}

class ScreenshotTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Xvfb (x11) or no display at all (dummy): the software renderer draws the same pixels.
    ::setenv("SDL_VIDEODRIVER", std::getenv("DISPLAY") != nullptr ? "x11" : "dummy", 0);
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
  }

  void SetUp() override {
    Platform::Sdl::WindowOptions options;
    options.fonts = Platform::Sdl::FindFonts(ORVANEL_SOURCE_DIR "/assets/fonts");
    options.width = WindowWidth;
    options.height = WindowHeight;
    std::string error;
    window = Platform::Sdl::WindowFrontEnd::Open(options, error);
    ASSERT_NE(window, nullptr) << error;
    Platform::Engine::Services services;
    services.font = window->FontMeasure();
    services.assets = pictures;
    services.workerThreads = 1;
    engine = std::make_unique<Platform::Engine>(services);
    controller = std::make_unique<Preview::PreviewController>(*engine, pictures);
    App::GameScreenOptions screenOptions;
    screen = App::BuildGameScreen(*engine, screenOptions);
    engine->RunFrames(120); // the first passage has slid in
  }

  void TearDown() override {
    controller.reset();
    engine.reset();
    window.reset();
  }

  std::shared_ptr<const Platform::Picture> Shot(const std::string& name) {
    auto folder = std::filesystem::path(ORVANEL_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    auto file = folder / ("ui-" + name + ".png");
    window->Render(*engine);
    EXPECT_TRUE(window->Screenshot(*engine, file));
    Platform::PictureLoad load = Platform::DecodePicture(file, name);
    EXPECT_TRUE(load.ok) << load.error;
    return load.picture;
  }

  Mediator* mediator() const { return screen.mediator; }

  std::shared_ptr<Preview::PreviewAssets> pictures = std::make_shared<Preview::PreviewAssets>();
  std::unique_ptr<Platform::Sdl::WindowFrontEnd> window;
  std::unique_ptr<Platform::Engine> engine;
  std::unique_ptr<Preview::PreviewController> controller;
  App::GameScreen screen;
};

TEST_F(ScreenshotTest, APassageWithAPortrait) {
  auto shot = Shot("passage");
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(shot->width, WindowWidth);
  // The background's wall between two windows, left of the portrait, untinted.
  EXPECT_TRUE(Near(PixelAt(*shot, 350, 705), Preview::PreviewAssets::Wall, 6));
  EXPECT_TRUE(Near(PixelAt(*shot, 160, 500), Preview::PreviewAssets::Window, 6));
  // The portrait in the right slot: the shirt below the face.
  const Rect& slot = screen.rightPortrait->rectTransform().drawnRect();
  EXPECT_TRUE(Near(PixelAt(*shot, slot.x + slot.width / 2, slot.y + slot.height * 0.7F),
                   {150, 60, 84, 255}, 6));
  // The choices: a plain one and a picker one in their colours.
  auto* pickerChoice = screen.cells[0];
  auto* plainChoice = screen.cells[1];
  EXPECT_TRUE(Near(PixelAt(*shot, Quiet(pickerChoice->rectTransform().drawnRect()).x,
                           Quiet(pickerChoice->rectTransform().drawnRect()).y),
                   pickerChoice->infoColor, 4));
  EXPECT_TRUE(Near(PixelAt(*shot, Quiet(plainChoice->rectTransform().drawnRect()).x,
                           Quiet(plainChoice->rectTransform().drawnRect()).y),
                   plainChoice->plainColor, 4));
  EXPECT_FALSE(screen.cells[3]->activeSelf());
  // The name plate in gold, as wide as the name.
  const Rect& plate = screen.namePlate->rectTransform().drawnRect();
  EXPECT_TRUE(
      Near(PixelAt(*shot, plate.x + 6, plate.y + plate.height / 2), {236, 184, 64, 255}, 4));
  EXPECT_GT(plate.width, 80);
  EXPECT_LT(plate.width, 300);
  // The passage text is drawn: light pixels inside its rectangle on the dark sheet.
  const Rect& text = screen.mainText->rectTransform().drawnRect();
  int light = 0;
  for (float x = text.x; x < text.x + text.width; x += 2) {
    light += Brightness(PixelAt(*shot, x, text.y + 20)) > 500 ? 1 : 0;
  }
  EXPECT_GT(light, 10);
}

TEST_F(ScreenshotTest, ThePickerOpenWithAPicture) {
  engine->PressKey(Platform::KeyOf('1'));
  engine->RunFrames(60);
  ASSERT_TRUE(screen.PickerOpen());
  auto shot = Shot("picker");
  ASSERT_NE(shot, nullptr);
  // The option's picture (its sky) fills the picture frame at the top.
  EXPECT_TRUE(Near(PixelAt(*shot, 540, 90), {120, 170, 210, 255}, 6));
  // Pick in green, Back in grey.
  const Rect& pick = screen.pickButton->rectTransform().drawnRect();
  const Rect& back = screen.backButton->rectTransform().drawnRect();
  EXPECT_TRUE(Near(PixelAt(*shot, pick.x + 12, pick.y + pick.height / 2), {40, 156, 90, 255}, 4));
  EXPECT_TRUE(Near(PixelAt(*shot, back.x + 12, back.y + back.height / 2), {72, 80, 104, 255}, 4));
  // The picker covers the passage: where the choices were, its dark sheet.
  EXPECT_LT(Brightness(PixelAt(*shot, 20, 1500)), 120);
  EXPECT_EQ(screen.PickerRows().size(), 4U);
}

TEST_F(ScreenshotTest, TheDiamondsPanel) {
  auto before = Shot("before-diamonds");
  engine->PressKey(Platform::KeyOf('d'));
  engine->RunFrames(2);
  auto shot = Shot("diamonds");
  ASSERT_NE(shot, nullptr);
  const Rect& free = screen.freeDiamondButton->rectTransform().drawnRect();
  EXPECT_TRUE(Near(PixelAt(*shot, free.x + 12, free.y + free.height / 2), {40, 156, 90, 255}, 4));
  // The card, and the screen dimmed around it.
  EXPECT_TRUE(Near(PixelAt(*shot, 140, 960), {26, 31, 50, 255}, 6));
  EXPECT_LT(Brightness(PixelAt(*shot, 100, 500)), Brightness(PixelAt(*before, 100, 500)) * 0.6);
  // The count in its own label, in the diamond colour.
  const Rect& count = screen.diamondsPanel->diamondsTexts[0]->rectTransform().drawnRect();
  int diamondPixels = 0;
  for (float x = count.x; x < count.x + count.width; x += 2) {
    Color c = PixelAt(*shot, x, count.y + count.height / 2);
    diamondPixels += (c.b > 200 && c.r < 160) ? 1 : 0;
  }
  EXPECT_GT(diamondPixels, 4);
}

TEST_F(ScreenshotTest, TheOtherPanelsOnTheirCards) {
  struct Case {
    const char* name;
    std::vector<Platform::Key> keys;
    Platform::Button* button; // a button of the panel, in its colour
    Color color;
  };
  mediator()->SetMainText(u"An earlier passage, for the backlog.");
  mediator()->RecordPassage();
  for (const auto& c : std::vector<Case>{
           {"menu", {Platform::KeyOf('m')}, screen.eraseButton, {176, 58, 58, 255}},
           {"confirmation", {Platform::KeyOf('r')}, screen.confirmNoButton, {72, 80, 104, 255}},
           {"history",
            {Platform::Key::Escape, Platform::Key::Escape, Platform::KeyOf('h')},
            screen.historyCloseButton,
            {72, 80, 104, 255}},
           {"first-launch",
            {Platform::Key::Escape},
            screen.firstLaunchCloseButton,
            {40, 156, 90, 255}},
       }) {
    SCOPED_TRACE(c.name);
    for (auto key : c.keys) {
      engine->PressKey(key);
      engine->RunFrames(2);
    }
    if (std::string(c.name) == "first-launch") {
      mediator()->OpenFirstLaunchPanel();
      engine->RunFrames(2);
    }
    auto shot = Shot(c.name);
    ASSERT_NE(shot, nullptr);
    const Rect& r = c.button->rectTransform().drawnRect();
    EXPECT_TRUE(Near(PixelAt(*shot, r.x + 12, r.y + r.height / 2), c.color, 4));
  }
}

TEST_F(ScreenshotTest, NarrationHasNoNamePlate) {
  engine->PressKey(Platform::KeyOf('3')); // out to the street: nobody speaks
  engine->RunFrames(120);
  auto shot = Shot("narration");
  ASSERT_NE(shot, nullptr);
  const Rect& plate = screen.namePlate->rectTransform().drawnRect();
  Color c = PixelAt(*shot, plate.x + 6, plate.y + plate.height / 2);
  EXPECT_FALSE(Near(c, {236, 184, 64, 255}, 30));
}

} // namespace
} // namespace Orvanel::UI
