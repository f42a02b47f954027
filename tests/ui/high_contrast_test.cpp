// High contrast: every text on the game screen and its panels stands at 7:1 or more against what
// it is drawn on, the panels are opaque, and turning it off gives every colour back.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/game_screen.hpp"
#include "platform/text.hpp"
#include "story/loader_info.hpp"
#include "ui/consequences.hpp"
#include "ui/contrast.hpp"
#include "ui/mediator.hpp"
#include "ui/settings_panel.hpp"
#include "ui_fixture.hpp"

namespace Orvanel::App {
namespace {

using Platform::Color;

// Checks the contrast arithmetic on fixed colour pairs, then uses the same function to measure a
// built game screen. The fixture's Build fills that screen, Choose flips the setting through the
// settings panel's own callback, and Walk pairs the objects of the tree with the fill behind them;
// Chip and Colours are built on Walk. The screen tests compare readings from before and after a
// flip, so Build has to come first.
TEST(Contrast, RatiosFollowTheLuminanceFormula) {
  struct Case {
    Color a;
    Color b;
    double ratio;
  };
  // White and black stand here both ways round, so the order of the arguments must not matter. Red
  // on black: luminance 0.2126, and (0.2126 + 0.05) / 0.05 = 5.25.
  const Case cases[] = {
      {Platform::Colors::White, Platform::Colors::Black, 21.0},
      {Platform::Colors::Black, Platform::Colors::White, 21.0},
      {{118, 118, 118, 255}, Platform::Colors::White, 4.54},
      {{255, 0, 0, 255}, Platform::Colors::Black, 5.25},
      {{0, 0, 255, 255}, Platform::Colors::White, 8.59},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(UI::ContrastRatio(c.a, c.b), c.ratio, 0.01);
  }
  // What the game's colours become: the rating's red, yellow and green, gold, a muted grey.
  for (Color text :
       {Color{255, 0, 0, 255}, Color{255, 235, 4, 255}, Color{0, 255, 0, 255},
        Color{236, 184, 64, 255}, Color{160, 168, 192, 255}, Color{72, 80, 104, 255}}) {
    // The last grey, 72/80/104, reaches only about 2.6:1 on black by itself, so Text has to
    // lighten it to pass.
    EXPECT_GE(UI::ContrastRatio(UI::HighContrast::Text(text), UI::HighContrast::Surface), 7.0);
  }
  // The caption is one fixed colour, so the fills must move to suit it, pure white among them.
  for (Color fill : {Color{40, 156, 90, 255}, Color{176, 58, 58, 255}, Color{58, 96, 190, 255},
                     Color{236, 184, 64, 255}, Color{255, 255, 255, 255}}) {
    EXPECT_GE(UI::ContrastRatio(UI::HighContrast::Caption, UI::HighContrast::Fill(fill)), 7.0);
  }
}

class HighContrastScreen : public ::testing::Test {
protected:
  // Members are built in declaration order: assets must stay declared above engine, or an
  // unconstructed pointer is passed here.
  HighContrastScreen() : engine(Platform::Engine::Services{.assets = assets}) {
    engine.Create<Story::JSON::Info::LoaderInfo>().SetText(R"({"passages": []})", "info.json");
  }

  // The screen with a passage, a name and a choice the player cannot pay.
  void Build(bool highContrast) {
    // Set before the screen is built, so a test can start with high contrast already on.
    options.reader.highContrast = highContrast;
    screen = BuildGameScreen(engine, options);
    engine.RunFrames(1);
    std::vector<std::u16string> info;
    screen.mediator->SetMainText(u"Rain on the window.");
    screen.mediator->SetName(u"You");
    screen.mediator->SetRating(u"12", {1, 0, 0, 1}); // red: 5.25:1 on black as it is
    screen.mediator->SetCells({Story::JSON::Links{u"Sleep", u"Sleep"}}, &info);
    // A price of 2000 against a purse of 100 cannot be paid, which gives the chip its warning
    // look.
    screen.consequences->SetCosts({{2000, 0}});
    screen.consequences->SetPurse(100, 0);
    engine.RunFrames(2);
  }

  // Null when no active object is named "cost"; with several, the last one walked wins. Asked
  // again after each change rather than kept.
  const Platform::Label* Chip() {
    const Platform::Label* chip = nullptr;
    Walk([&](Platform::Object& o, const Platform::Image*) {
      if (o.name == "cost" && o.activeInHierarchy()) {
        chip = dynamic_cast<const Platform::Label*>(&o);
      }
    });
    return chip;
  }

  // Every object of the tree, hidden panels included, with the nearest opaque plain fill it
  // lies on (a button, a chip, the name plate; null for a panel's own text).
  void Walk(const std::function<void(Platform::Object&, const Platform::Image*)>& visit) {
    // A std::function rather than auto, since the lambda has to call itself by name.
    std::function<void(Platform::Object&, const Platform::Image*)> walk =
        [&](Platform::Object& o, const Platform::Image* backing) {
          // Visited before its own fill is considered, so an image gets what lies behind it, never
          // itself.
          visit(o, backing);
          const auto* own = dynamic_cast<const Platform::Image*>(&o);
          // An image with a sprite or with alpha below 255 has no single colour to measure
          // against; its children inherit the fill further out.
          if (own == nullptr || own->sprite || own->color.a < 255) {
            own = backing;
          }
          for (const auto& child : o.children()) {
            walk(*child, own);
          }
        };
    for (const auto& root : engine.Roots()) {
      walk(*root, nullptr);
    }
  }

  // Keyed by address, so two snapshots compare equal only if the same objects are still there with
  // the same colours.
  std::map<const Platform::Object*, Color> Colours() {
    std::map<const Platform::Object*, Color> colours;
    Walk([&](Platform::Object& o, const Platform::Image*) {
      if (auto* label = dynamic_cast<Platform::Label*>(&o)) {
        colours[&o] = label->color;
      } else if (auto* image = dynamic_cast<Platform::Image*>(&o)) {
        colours[&o] = image->color;
      }
    });
    return colours;
  }

  void Choose(bool on) {
    // A copy is changed and handed to the callback; the panel's current settings are not written
    // here.
    UI::ReaderSettings chosen = screen.settings->current;
    chosen.highContrast = on;
    screen.settings->changed(chosen);
    engine.RunFrames(1);
  }

  std::shared_ptr<UI::Testing::ManualAssets> assets = std::make_shared<UI::Testing::ManualAssets>();
  Platform::Engine engine;
  UI::Testing::FakeController controller;
  GameScreenOptions options;
  GameScreen screen;
};

TEST_F(HighContrastScreen, EveryTextStandsAtSevenToOneOnOpaquePanelsAndOffGivesTheColoursBack) {
  Build(false);
  // Taken while contrast is off: both the reference for the way back and the record of which
  // images were nearly opaque.
  auto before = Colours();
  Choose(true);
  int texts = 0;
  Walk([&](Platform::Object& o, const Platform::Image* on) {
    // Starts at the parent, so a button is not inside itself; the image branch tests for that
    // separately.
    const bool inButton = [&] {
      for (const Platform::Object* up = o.parent(); up != nullptr; up = up->parent()) {
        if (dynamic_cast<const Platform::Button*>(up) != nullptr) {
          return true;
        }
      }
      return false;
    }();
    if (auto* label = dynamic_cast<Platform::Label*>(&o)) {
      // Fully transparent text cannot be seen, so it is neither measured nor counted.
      if (label->color.a == 0) {
        return;
      }
      ++texts;
      // With no opaque fill above it the text is taken to lie on the sheet itself.
      Color backing = on != nullptr ? on->color : UI::HighContrast::Surface;
      EXPECT_GE(UI::ContrastRatio(label->color, backing), 7.0)
          << o.name << " \"" << Platform::ToUtf8(label->text) << "\"";
    } else if (auto* image = dynamic_cast<Platform::Image*>(&o);
               image != nullptr && !inButton && o.name != "plate" &&
               dynamic_cast<Platform::Button*>(image) == nullptr && !image->sprite &&
               before[&o].a >= 200 && o.name != "background image") {
      // Reached by plain images that had alpha 200 or more before the switch; 199 is left out, as
      // are buttons, their contents, the name plate and the background picture.
      EXPECT_EQ(image->color, UI::HighContrast::Surface) << o.name << ": opaque black";
    }
  });
  // Keeps the walk from passing by finding nothing: 40 labels fail, 41 pass.
  EXPECT_GT(texts, 40) << "the passage, the bars and every panel";
  EXPECT_GE(UI::ContrastRatio(screen.ratingLabel->color, UI::HighContrast::Surface), 7.0);

  // The rating turns green later: still readable, and green it stays when contrast goes.
  screen.mediator->SetRating(u"60", {0, 1, 0, 1});
  engine.RunFrames(1);
  // A colour set while contrast is on must be lightened too, not just those present at the switch.
  EXPECT_GE(UI::ContrastRatio(screen.ratingLabel->color, UI::HighContrast::Surface), 7.0);
  Choose(false);
  auto after = Colours();
  // The rating went from red to green between the snapshots, so it would differ rightly; it is
  // checked alone below.
  after.erase(screen.ratingLabel);
  before.erase(screen.ratingLabel);
  EXPECT_EQ(after, before);
  EXPECT_EQ(screen.ratingLabel->color, (Color{0, 255, 0, 255}));
}

TEST_F(HighContrastScreen, APriceThePlayerCannotPayKeepsAColourAndASignOfItsOwn) {
  Build(false);
  ASSERT_NE(Chip(), nullptr);
  EXPECT_EQ(Chip()->text, u"$ 2,000");
  EXPECT_EQ(Chip()->color, UI::ConsequenceColors::Short);
  Choose(true);
  EXPECT_EQ(Chip()->text, u"\u2717 $ 2,000") << "not its colour alone";
  // The label's parent is the chip's fill, which is what its text is read against.
  const Color chipBack = dynamic_cast<const Platform::Image*>(Chip()->parent())->color;
  EXPECT_GE(UI::ContrastRatio(Chip()->color, chipBack), 7.0);
  // Lightening raises green and blue as well; the margin keeps the hue: with green at 160, red
  // must be at least 201.
  EXPECT_GT(Chip()->color.r, Chip()->color.g + 40) << "still red, lightened";
  screen.consequences->SetPurse(5000, 0); // now it can be paid: gold, no cross
  engine.RunFrames(1);
  EXPECT_EQ(Chip()->text, u"$ 2,000");
  // Tells gold from red by its green part: a gold of 236/184/64 passes with 184.
  EXPECT_GT(Chip()->color.g, 150);
}

// Contrast is on from the first frame here, so the plain colours must be remembered without ever
// having been shown.
TEST_F(HighContrastScreen, TheNamePlateStandsOutOnTheSheetAndComesBackWhenTurnedOff) {
  Build(true); // started with high contrast on
  const auto* back = dynamic_cast<const Platform::Image*>(screen.nameText->parent());
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->color, UI::HighContrast::Surface) << "not black on the black sheet";
  EXPECT_EQ(back->color.a, 255);
  EXPECT_GE(UI::ContrastRatio(screen.nameText->color, back->color), 7.0);
  screen.mediator->SetName(u""); // narration: no plate
  engine.RunFrames(2);
  // The plate is hidden by its alpha, not removed, so the pointer taken above is still good.
  EXPECT_EQ(back->color.a, 0);
  // A name is needed again before the switch, or the plate would be transparent and the gold check
  // would fail on alpha.
  screen.mediator->SetName(u"Ann");
  engine.RunFrames(2);
  Choose(false);
  EXPECT_EQ(back->color, (Color{236, 184, 64, 255})) << "gold again";
  // The usual colours are held to a lower bar than the 7:1 of high contrast.
  EXPECT_GE(UI::ContrastRatio(screen.nameText->color, back->color), 4.5) << "dark ink on it";
}

} // namespace
} // namespace Orvanel::App
