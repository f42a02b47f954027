// Hurrying a passage change: a skipped transition and a fast one end where the written one ends,
// with the same save, only sooner; one with reduced motion ends there too, no later.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_world.hpp"
#include "platform/text.hpp"
#include "ui/action_panel.hpp"
#include "ui/background.hpp"
#include "ui/character.hpp"
#include "ui/consequences.hpp"

namespace Orvanel::FlowTest {
namespace {

// What a player sees and what the store holds once a transition has saved.
struct Outcome {
  std::u16string text;
  std::u16string name;
  std::string background;
  std::string portrait;
  std::u16string money;
  std::u16string audience;
  std::u16string rating;
  std::vector<Story::JSON::SavedValue> saved;
  bool operator==(const Outcome&) const = default;
};

Outcome Read(Launch& game) {
  Outcome o{game.MainText(),  game.NamePlate(),    game.BackgroundKey(), game.PortraitKey(),
            game.MoneyText(), game.AudienceText(), game.RatingText(),    {}};
  for (const auto& key : SavedData::Keys()) {
    o.saved.push_back(game.store->Read(key));
  }
  return o;
}

enum class Hurry { None, Space, TapOnStage, Fast, ReduceMotion };

struct Played {
  Outcome outcome;
  int frames = 0;
  int saves = 0;
  std::optional<std::u16string> audienceChange; // floating beside the counter at the end
};

Played Play(const std::string& story, Hurry hurry) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, story);
  if (hurry == Hurry::Fast) {
    game.controller->transitionSpeed = 3;
  }
  if (hurry == Hurry::ReduceMotion) {
    game.screen.background->reduceMotion = true;
    game.screen.character->reduceMotion = true;
    game.screen.actionPanel->reduceMotion = true;
  }
  game.engine.Click(game.Choice(0));
  game.Frames(1);
  if (hurry == Hurry::Space) {
    EXPECT_TRUE(game.engine.PressKey(Platform::KeyOf(' ')));
  } else if (hurry == Hurry::TapOnStage) {
    EXPECT_TRUE(game.engine.PointerAt({540, 500}));
  }
  int frames = 1;
  while (game.controller->TransitionRunning() && frames < 60 * 60) {
    game.Frames(1);
    ++frames;
  }
  EXPECT_EQ(game.engine.Speed(), 1) << "the speed is back to normal once it has saved";
  return {Read(game), frames, game.saves,
          game.screen.consequences->DeltaShown(UI::Counter::Audience)};
}

struct SkipCase {
  const char* name;
  std::string next; // the macros of the passage chosen
};

class Skipping : public ::testing::TestWithParam<SkipCase> {};

TEST_P(Skipping, EndsInTheSameStateAndSaveAsTheWrittenTransitionOnlySooner) {
  std::string story = StoryJson({
      {"Start",
       "(set: $background = \"start_apartment\")(set: $character = \"you\")(set: $money = 100)"
       "Home.",
       {To("Next")}},
      {"Next",
       GetParam().next + "(set: $audience = 70)(set: $rating = 2.5)Onwards.",
       {To("Start")}},
  });
  Played written = Play(story, Hurry::None);
  EXPECT_GT(written.frames, 30);
  for (Hurry hurry : {Hurry::Space, Hurry::TapOnStage}) {
    Played skipped = Play(story, hurry);
    EXPECT_EQ(skipped.outcome, written.outcome);
    EXPECT_EQ(skipped.saves, 1);
    EXPECT_LE(skipped.frames, 12) << "written: " << written.frames << " frames";
    EXPECT_EQ(skipped.audienceChange, u"+70") << "the change is not hurried away with the rest";
  }
  Played fast = Play(story, Hurry::Fast);
  EXPECT_EQ(fast.outcome, written.outcome);
  EXPECT_NEAR(fast.frames, written.frames / 3.0, 3) << "written: " << written.frames;
  // Reduced motion fades instead of sliding and swaying: the same end, no later.
  Played still = Play(story, Hurry::ReduceMotion);
  EXPECT_EQ(still.outcome, written.outcome);
  EXPECT_EQ(still.saves, 1);
  EXPECT_LE(still.frames, written.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, Skipping,
    ::testing::Values(SkipCase{"SameSpeaker", "(set: $character = \"you\")"},
                      SkipCase{"NewSpeaker", "(set: $character = \"designer\")"},
                      SkipCase{"NewBackground", "(set: $background = \"street\")"},
                      SkipCase{"TheOffice", "(set: $office = \"office_medium\")"
                                            "(set: $background = \"office\")"}),
    [](const auto& info) { return std::string(info.param.name); });

// The second tap of a double tap lands on the choice it started while the choices cannot be
// pressed: it is swallowed, and the change runs its whole length; a tap on the stage still skips.
TEST(Skipping, ASecondTapOnAChoiceDuringAChangeIsSwallowed) {
  std::string story = StoryJson({
      {"Start",
       "(set: $background = \"start_apartment\")(set: $character = \"you\")Home.",
       {To("Next"), To("Other")}},
      {"Next", "(set: $background = \"street\")Out.", {To("Start")}},
      {"Other", "Else.", {To("Start")}},
  });
  for (int gap : {1, 3, 10, 20}) {
    SCOPED_TRACE("second tap " + std::to_string(gap) + " frames after the first");
    Device device;
    NotFirstLaunch(device);
    Launch game(device, story);
    const Platform::Rect r = game.Choice(0).rectTransform().drawnRect();
    Platform::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    ASSERT_TRUE(game.engine.PointerAt(centre));
    game.Frames(gap);
    game.engine.PointerAt(centre);
    EXPECT_EQ(game.engine.Speed(), 1) << "not hurried";
    int frames = gap;
    while (game.controller->TransitionRunning() && frames < 60 * 60) {
      game.Frames(1);
      ++frames;
    }
    EXPECT_GE(frames, 3 * 60) << "the background change ran its length";
    EXPECT_EQ(game.saves, 1);
    EXPECT_EQ(game.controller->currentLevel, u"Next");
  }
}

TEST(Skipping, NothingToSkipBetweenTransitionsAndPanelsKeepTheirTaps) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device,
              StoryJson({{"Start", "Home.", {To("Next")}}, {"Next", "On.", {To("Start")}}}));
  EXPECT_FALSE(game.engine.PressKey(Platform::KeyOf(' ')));
  EXPECT_FALSE(game.controller->SkipTransition());
  // A tap on the menu's backdrop during a transition closes nothing and skips nothing.
  game.engine.Click(game.Choice(0));
  game.Frames(1);
  game.engine.Click(*game.screen.menuButton);
  game.Frames(1);
  ASSERT_TRUE(game.PanelOpen("menu"));
  game.engine.PointerAt({20, 1900});
  EXPECT_EQ(game.engine.Speed(), 1);
  game.RunUntilIdle();
  EXPECT_EQ(game.saves, 1);
}

} // namespace
} // namespace Orvanel::FlowTest
