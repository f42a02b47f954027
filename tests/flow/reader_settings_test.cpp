// The settings panel on the game screen: text size reflows the passage, key hints come and go,
// and every choice is handed on to be kept.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "flow_world.hpp"
#include "ui/consequences.hpp"
#include "ui/settings_panel.hpp"

namespace Orvanel::FlowTest {
namespace {

// Drives a launched game through its settings panel with keys and clicks, lets frames run, then
// reads the result from the objects on screen: font sizes, captions, panel height and which
// objects are active. Two tests wrap the panel's changed callback: the game's own handler still
// runs, so the choice takes effect, while a copy of each choice is recorded for checking. The last
// test measures movement instead, comparing where drawn objects stand from one frame to the next,
// with reduced motion off and then on.
std::string OnePassage() {
  return StoryJson({{"Start",
                     "(set: $character = \"you\")A long first passage that wraps over more than "
                     "one line of the panel, so that its size shows in the panel's height.",
                     {To("Next"), To("Next")}},
                    {"Next", "On.", {To("Start")}}});
}

std::vector<Platform::Object*> KeyHints(Platform::Engine& engine) {
  std::vector<Platform::Object*> hints;
  // A std::function rather than auto, because the lambda calls itself and an auto variable cannot
  // be used inside its own initializer.
  std::function<void(Platform::Object&)> walk = [&](Platform::Object& o) {
    // The active flag is not looked at, so a hint already hidden would be collected too.
    if (o.name == "key hint") {
      hints.push_back(&o);
    }
    for (const auto& child : o.children()) {
      walk(*child);
    }
  };
  for (const auto& root : engine.Roots()) {
    walk(*root);
  }
  return hints;
}

// An empty list passes for either value of shown, so callers first check that hints were found.
// With shown false it means that every hint is hidden, not merely that some are.
bool AllShown(const std::vector<Platform::Object*>& objects, bool shown) {
  return std::all_of(objects.begin(), objects.end(),
                     [shown](const Platform::Object* o) { return o->activeSelf() == shown; });
}

TEST(ReaderSettings, TextSizeStepsThroughThreeSizesAndThePassageReflows) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, OnePassage());
  auto& panel = *game.screen.settings;
  std::vector<UI::ReaderSettings> kept;
  // Copied out before the callback is replaced. The wrapper must call it, or the text would keep
  // its size, and must pass on its answer, which the panel shows as its status.
  auto apply = panel.changed;
  panel.changed = [&](const UI::ReaderSettings& chosen) {
    kept.push_back(chosen);
    return apply(chosen);
  };
  ASSERT_TRUE(game.engine.PressKey(Platform::KeyOf('s')));
  game.Frames(1);
  ASSERT_TRUE(game.PanelOpen("settings"));

  struct Step {
    float textSize;
    const char16_t* caption;
  };
  // One full cycle in click order, starting from the normal size: 40 x 1.25 = 50, 40 x 0.9 = 36,
  // then 40 again. The scales are checked against kept further down.
  const Step steps[] = {
      {50, u"Text size: Large"}, {36, u"Text size: Small"}, {40, u"Text size: Normal"}};
  std::vector<float> heights; // the passage panel's, once it has fitted the text
  for (const Step& step : steps) {
    game.engine.Click(*panel.textSize);
    // Sixty frames are one second, time for the panel to settle at its new height before it is
    // measured.
    game.Frames(60);
    EXPECT_FLOAT_EQ(game.screen.mainText->fontSize, step.textSize);
    EXPECT_FLOAT_EQ(game.Choice(0).cellText->fontSize, step.textSize);
    EXPECT_EQ(panel.textSize->Caption(), step.caption);
    heights.push_back(game.screen.actionPanel->rectTransform().sizeDelta.y);
  }
  // Indices follow the click order: 0 is large, 1 small, 2 normal. Heights are compared with each
  // other because the exact values depend on how the font wraps the text.
  EXPECT_GT(heights[0], heights[2]) << "large is taller than normal";
  EXPECT_LT(heights[1], heights[2]) << "small is shorter";
  ASSERT_EQ(kept.size(), 3U);
  EXPECT_EQ(kept[0].textScale, 1.25);
  EXPECT_EQ(kept[1].textScale, 0.9);
  EXPECT_EQ(kept[2].textScale, 1.0);

  game.engine.PressKey(Platform::Key::Escape);
  game.Frames(1);
  EXPECT_FALSE(game.PanelOpen("settings"));
  game.Choose(0);
  // Exactly one save, from the choice just made: the three text size changes did not count as
  // saves.
  EXPECT_EQ(game.saves, 1) << "the story goes on as before";
}

TEST(ReaderSettings, KeyHintsShowUntilTurnedOffOrATouchIsSeen) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, OnePassage());
  // Collected once and reused after each change, which relies on hints being switched off and on
  // rather than destroyed and made anew.
  auto hints = KeyHints(game.engine);
  ASSERT_GT(hints.size(), 10U) << "choices, top bar and panels";
  EXPECT_TRUE(AllShown(hints, true));

  game.engine.Click(*game.screen.menuButton);
  game.Frames(1);
  game.engine.Click(*game.screen.settingsButton);
  game.Frames(1);
  game.engine.Click(*game.screen.settings->keyHints);
  game.Frames(1);
  EXPECT_TRUE(AllShown(hints, false));
  EXPECT_EQ(game.screen.settings->keyHints->Caption(), u"Key hints: Off");
  game.engine.Click(*game.screen.settings->keyHints);
  game.Frames(1);
  EXPECT_TRUE(AllShown(hints, true));

  // The setting was switched back on just above, so the touch alone must hide the hints.
  game.engine.Screen().touched = true; // a finger on a touch screen
  game.Frames(1);
  EXPECT_TRUE(AllShown(hints, false));
}

TEST(ReaderSettings, FastTransitionsAndFullscreenAreHandedOnAndFullscreenNeedsAWindow) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, OnePassage());
  auto& panel = *game.screen.settings;
  std::vector<UI::ReaderSettings> kept;
  auto apply = panel.changed;
  panel.changed = [&](const UI::ReaderSettings& chosen) {
    kept.push_back(chosen);
    // The real handler's answer is dropped and a failure returned in its place, to see that the
    // panel shows it.
    apply(chosen);
    return std::string("the disk is full");
  };
  panel.Open();
  game.Frames(1);
  EXPECT_FALSE(panel.fullscreen->activeSelf()) << "no window here";
  game.engine.Screen().fullscreenAvailable = true;
  game.Frames(1);
  EXPECT_TRUE(panel.fullscreen->activeSelf());
  game.engine.Click(*panel.fastTransitions);
  game.engine.Click(*panel.fullscreen);
  game.engine.Click(*panel.showCosts);
  // Each click hands on the whole settings, so the third record also carries the first two
  // choices, although each of them was answered with a failure.
  ASSERT_EQ(kept.size(), 3U);
  EXPECT_TRUE(kept[2].fastTransitions);
  EXPECT_TRUE(kept[2].fullscreen);
  EXPECT_FALSE(kept[2].showCosts);
  EXPECT_EQ(panel.showCosts->Caption(), u"Prices on choices: Off");
  EXPECT_EQ(panel.status->text, u"the disk is full") << "a choice not kept is said";
  game.engine.Screen().fullscreen = false; // the window could not, or F11 turned it off
  game.Frames(1);
  EXPECT_EQ(panel.fullscreen->Caption(), u"Fullscreen: Off");
  ASSERT_EQ(kept.size(), 4U) << "kept as if the switch had been pressed";
  EXPECT_FALSE(kept[3].fullscreen);
  game.engine.Screen().fullscreen = true; // F11 again
  game.Frames(1);
  ASSERT_EQ(kept.size(), 5U);
  EXPECT_TRUE(kept[4].fullscreen);

  // Where text is printed plain (a terminal), what only a drawn text can do is not offered.
  game.engine.Screen().plainText = true;
  game.Frames(1);
  for (Platform::Button* look : {panel.textSize, panel.font, panel.lineSpacing, panel.keyHints}) {
    EXPECT_FALSE(look->activeSelf()) << Platform::ToUtf8(look->Caption());
  }
  EXPECT_TRUE(panel.fastTransitions->activeSelf());
  EXPECT_TRUE(panel.reduceMotion->activeSelf());
}

// Where each drawn thing on the canvas stands, by object.
std::map<const Platform::Object*, Platform::Rect> OnCanvas(Platform::Engine& engine) {
  const Platform::Rect canvas{0, 0, Platform::CanvasWidth, Platform::CanvasHeight};
  std::map<const Platform::Object*, Platform::Rect> at;
  engine.Visit([&](Platform::Object& o) {
    const Platform::Rect& r = o.rectTransform().drawnRect();
    // Containers that draw nothing themselves are left out, as are empty rectangles and things
    // wholly off the canvas.
    if ((dynamic_cast<Platform::Image*>(&o) != nullptr ||
         dynamic_cast<Platform::Label*>(&o) != nullptr) &&
        r.width > 0 && r.height > 0 && r.Intersects(canvas)) {
      at[&o] = r;
    }
  });
  return at;
}

// The farthest any drawn thing travelled by moving on frames in a row, in layout units, over
// `seconds`. A change on one frame alone is a cut (a line added under the choices lays the panel
// out anew at once), and appearing, or coming in from off the canvas at once, is not moving.
float LargestTravel(Launch& game, double seconds, std::string& what) {
  // The caller's what is written only when a longer run is found, so after a still period it keeps
  // the name from an earlier call.
  float largest = 0;
  std::map<const Platform::Object*, std::pair<int, float>> runs; // frames moving, distance
  auto before = OnCanvas(game.engine);
  for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
    game.Frames(1);
    auto now = OnCanvas(game.engine);
    for (const auto& [object, r] : now) {
      auto was = before.find(object);
      // An object absent from the frame before is compared with itself, which gives a step of 0
      // and starts its run afresh.
      const Platform::Rect& p = was == before.end() ? r : was->second;
      // Growing or shrinking counts as well as shifting: the largest change among position and
      // size is the step.
      const float step = std::max({std::abs(r.x - p.x), std::abs(r.y - p.y),
                                   std::abs(r.width - p.width), std::abs(r.height - p.height)});
      // Steps of 3, 3 and 3 give distances 3, 6 and 9, of which 6 and 9 count, since the first
      // frame alone might be a cut. A lone jump of 200 followed by a still frame is never counted,
      // and the still frame resets both values.
      auto& [frames, distance] = runs[object];
      frames = step > 0 ? frames + 1 : 0;
      distance = step > 0 ? distance + step : 0;
      if (frames > 1 && distance > largest) {
        largest = distance;
        what = object->name;
      }
    }
    before = std::move(now);
  }
  return largest;
}

TEST(ReaderSettings, UnderReducedMotionNothingMovesThatTheReaderDidNotMove) {
  // Both movements start from the first passage: choice 0 has an info passage and opens the
  // picker, while choice 1 costs 2000 and is refused.
  const std::string story = StoryJson({
      {"Start",
       "(set: $info_link= \"info_office\")(set: $character = \"you\")Two doors.",
       {To("Office"), To("Pricey")}},
      {"Office", "An office.", {To("Start")}},
      {"Pricey", "(set: $money = -2000)A star.", {To("Start")}},
  });
  const std::string info = StoryJson({{"info_office",
                                       "(set: $Rent = \"400\")(set: $Image = \"office\")"
                                       "(set: $Size = \"Small\")",
                                       {}}});
  // The full motion pass is the control: it proves that the measure sees these movements, so small
  // values under reduced motion mean something.
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    Device device;
    NotFirstLaunch(device);
    device.screenOptions.reader.reduceMotion = reduced;
    Launch game(device, story, "story.json", info);
    // Lets the opening passage settle first, or its own movement would be counted as the
    // refusal's.
    game.RunUntilIdle();
    game.engine.RunFor(1);
    std::string what;

    game.engine.Click(game.Choice(1)); // refused: the player holds no money
    ASSERT_TRUE(game.screen.consequences->Refusal().has_value());
    const float refusal = LargestTravel(game, 1, what);
    game.engine.Click(game.Choice(0)); // the office's picker, up and down
    const float opening = LargestTravel(game, 1.5, what);
    ASSERT_TRUE(game.screen.PickerOpen());
    game.engine.Click(*game.screen.backButton);
    const float closing = LargestTravel(game, 1, what);
    EXPECT_FALSE(game.screen.PickerOpen());
    if (reduced) {
      EXPECT_LE(refusal, 1) << what;
      EXPECT_LE(opening, 1) << what;
      EXPECT_LE(closing, 1) << what;
    } else {
      EXPECT_GT(refusal, 1) << "the refused choice shakes";
      EXPECT_GT(opening, 1) << "the picker slides in";
      EXPECT_GT(closing, 1) << "and out";
    }
  }
}

} // namespace
} // namespace Orvanel::FlowTest
