// The controller's life: first launch and later ones, the start-up display, a saved position or a
// story that cannot be used, restarting, duplicates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_world.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "story/level_engine.hpp"
#include "story/loader.hpp"
#include "ui/confirmation_panel.hpp"
#include "ui/mediator.hpp"
#include "ui/menu_panel.hpp"
#include "ui/notice_views.hpp"

namespace Orvanel::FlowTest {
namespace {

using Platform::ToUtf8;

// The two passages set different values, so a test can tell whose effects were applied. Middle
// also links to itself through "Again", which gives it two choices against Start's one.
const std::string Story = StoryJson({
    {"Start",
     "(set: $background = \"start_apartment\")(set: $character = \"you\")(set: $money = 500)"
     "(set: $audience = 5)(set: $subscribers = 3)(set: $rating = 12)Home.",
     {To("Middle")}},
    {"Middle",
     "(set: $money = 100)(set: $audience = 40)(set: $character = \"judge\")The middle.",
     {To("Start"), {"Again", "Middle"}}},
});

// Expected results for one device state; the events are compared as a whole list, so order and
// repeats count.
struct LaunchCase {
  std::string name;
  bool firstLaunch;
  int storedDiamonds;
  std::u16string diamondsShown;
  bool panel;
  std::vector<std::string> events;
};

class Launches : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(Launches, GrantTheBonusOnlyTheFirstTime) {
  const LaunchCase& c = GetParam();
  Device device;
  if (!c.firstLaunch) {
    NotFirstLaunch(device);
  }
  // Stored diamonds show that the bonus is added to the balance and does not replace it: 3 becomes
  // 13 on a first launch and stays 3 on a later one.
  device.prefs->SetInt("diamonds", c.storedDiamonds);
  Launch game(device, Story);
  EXPECT_EQ(game.DiamondsText(), c.diamondsShown);
  EXPECT_EQ(game.PanelOpen("firstLaunch"), c.panel);
  // Holds in both cases: the first launch sets the flag, a later one finds it set.
  EXPECT_EQ(game.store->LaunchFirstTime(), 1);
  EXPECT_EQ(device.analytics->events, c.events);
  // The default position: "Start" with the apartment and the player.
  EXPECT_EQ(game.controller->currentLevel, u"Start");
  EXPECT_EQ(game.MainText(), u"Home.");
  EXPECT_EQ(game.BackgroundKey(), "start_apartment");
  EXPECT_EQ(game.PortraitKey(), "you");
  EXPECT_TRUE(game.PortraitOnLeft());
  // The bonus is kept at once, with the flag that grants it once.
  EXPECT_EQ(game.store->Diamonds(), game.controller->diamonds);
}

INSTANTIATE_TEST_SUITE_P(
    FirstAndLater, Launches,
    ::testing::Values(LaunchCase{"First",
                                 true,
                                 3,
                                 u"13",
                                 true,
                                 {"App Launched First Time", "App Launched", "Main VC did load"}},
                      LaunchCase{
                          "Later", false, 3, u"3", false, {"App Launched", "Main VC did load"}}),
    [](const auto& info) { return info.param.name; });

// The stored 20 money and 7 audience must come back unchanged. Middle sets 100 and 40, so any
// other figure on the counters would mean that reopening a saved game runs the passage's effects
// again.
TEST(StartUp, ShowsTheSavedPassageWithoutApplyingItsEffects) {
  Device device;
  NotFirstLaunch(device);
  device.prefs->SetString("level", u"Middle");
  device.prefs->SetString("character", u"judge");
  device.prefs->SetInt("money", 20);
  device.prefs->SetInt("audience", 7);
  Launch game(device, Story);
  EXPECT_EQ(game.controller->currentLevel, u"Middle");
  EXPECT_EQ(game.MainText(), u"The middle.");
  EXPECT_EQ(game.NamePlate(), u"Judge");
  EXPECT_EQ(game.PortraitKey(), "judge");
  EXPECT_EQ(game.VisibleChoices().size(), 2U);
  EXPECT_EQ(game.MoneyText(), u"$ 20");
  EXPECT_EQ(game.AudienceText(), u"7");
  // Displaying the saved passage is not a move in the story: it counts no scene and triggers no
  // save.
  EXPECT_EQ(game.controller->scenesCount, 0);
  EXPECT_EQ(game.saves, 0);
}

TEST(StartUp, ASavedPositionTheStoryNoLongerHasStartsAtStartKeepingTheStatistics) {
  Device device;
  NotFirstLaunch(device);
  device.prefs->SetString("level", u"Chapter Gone");
  device.prefs->SetInt("money", 70);
  device.prefs->SetInt("diamonds", 2);
  // Must exist before the launch, because the error is logged while the game starts up.
  Platform::LogCapture log;
  Launch game(device, Story);
  EXPECT_EQ(game.controller->currentLevel, u"Start");
  EXPECT_EQ(game.MainText(), u"Home.");
  EXPECT_EQ(game.controller->money, 70);
  EXPECT_EQ(game.MoneyText(), u"$ 70");
  EXPECT_EQ(game.controller->diamonds, 2);
  ASSERT_FALSE(log.Errors().empty());
  EXPECT_NE(log.Errors()[0].find("\"Chapter Gone\""), std::string::npos) << log.Errors()[0];
  EXPECT_NE(log.Errors()[0].find("story.json"), std::string::npos) << log.Errors()[0];
  ASSERT_TRUE(game.screen.noticePanel->activeSelf()) << "the player is told, not only the log";
  EXPECT_EQ(game.screen.noticeText->text, u"The story changed; you are back at the start");
  // The open notice covers the choices, so the player has to close it before going on.
  EXPECT_FALSE(game.Reachable(game.Choice(0)));
  game.engine.Click(*game.screen.noticeCloseButton);
  EXPECT_FALSE(game.screen.noticePanel->activeSelf());
  // A full transition after closing proves that play continues from Start and that the notice does
  // not return with the next passage.
  game.Choose(0);
  EXPECT_EQ(game.store->Level(), u"Middle");
  EXPECT_FALSE(game.screen.noticePanel->activeSelf()) << "told once";
}

// The saved name holds a line break followed by text shaped like a log entry, then 1 << 20 =
// 1048576 more characters. The log must keep it on one line, under 1000 bytes in total.
TEST(StartUp, AHugeOrForgedSavedPassageNameIsLoggedEscapedAndCut) {
  Device device;
  NotFirstLaunch(device);
  device.prefs->SetString("level",
                          u"Gone\n2026-01-01 [error] forged" + std::u16string(1 << 20, u'x'));
  Platform::LogCapture log;
  Launch game(device, Story);
  EXPECT_EQ(game.controller->currentLevel, u"Start");
  ASSERT_FALSE(log.Errors().empty());
  const std::string line = log.Errors()[0];
  EXPECT_LT(line.size(), 1000U);
  EXPECT_EQ(line.find('\n'), std::string::npos) << "a value forged a second log line";
  // The doubled backslash looks for a visible backslash and n in the log, the escaped form of the
  // line break.
  EXPECT_NE(line.find("\"Gone\\n2026-01-01 [error] forged"), std::string::npos) << line;
  EXPECT_NE(line.find("more characters]"), std::string::npos) << line;
}

// One unusable story and a piece of the message that the player must see for it.
struct BrokenStory {
  std::string name;
  std::string json;
  std::string problem; // in the message on screen
};

class Broken : public ::testing::TestWithParam<BrokenStory> {};

// Uses a first launch on purpose: the bonus, the flag and the level would all be written if the
// story were good, so their absent keys show that nothing was saved.
TEST_P(Broken, StoryShowsAnErrorScreenNamingFileAndProblemAndSavesNothing) {
  const BrokenStory& c = GetParam();
  Device device; // a first launch: not even the bonus may be saved
  device.prefs->SetInt("money", 40);
  Launch game(device, c.json, "tales/broken.json");
  ASSERT_TRUE(game.controller->StoryError());
  std::string shown = ToUtf8(game.MainText());
  EXPECT_NE(shown.find("tales/broken.json"), std::string::npos) << shown;
  EXPECT_NE(shown.find(c.problem), std::string::npos) << shown;
  EXPECT_TRUE(game.VisibleChoices().empty());
  EXPECT_FALSE(game.PanelOpen("firstLaunch"));
  // Without --watch the text says it all: there is no card waiting for the file to change.
  ASSERT_NE(game.screen.storyErrorCard, nullptr);
  EXPECT_FALSE(game.screen.storyErrorCard->activeSelf());
  // Nothing that could be tapped or called changes the store.
  game.controller->Restart();
  game.controller->SetLevel(u"Start");
  game.controller->DebugSetLevel(u"Start");
  game.controller->AdDiamondPaid();
  game.controller->SaveLevel();
  // Gives any work queued by the calls above a chance to run; it returns at once if none has
  // started, since a story error counts as settled.
  game.RunUntilIdle();
  EXPECT_EQ(game.saves, 0);
  EXPECT_FALSE(device.prefs->HasKey("launchFirstTime"));
  EXPECT_FALSE(device.prefs->HasKey("level"));
  EXPECT_FALSE(device.prefs->HasKey("diamonds"));
  EXPECT_EQ(device.prefs->GetInt("money", 0), 40);
  EXPECT_EQ(device.analytics->events.back(), "Main VC did load");
}

// NotJson is cut off mid-array and expects only the file name, so the parser's wording is not
// pinned. NoStart has a "start" passage, which shows that the name is matched with its case.
INSTANTIATE_TEST_SUITE_P(
    Stories, Broken,
    ::testing::Values(
        BrokenStory{"NotJson", "{\"passages\": [", "broken.json"},
        BrokenStory{"NoStart", StoryJson({{"Begin", "Hello.", {}}, {"start", "Lower case.", {}}}),
                    "no passage named \"Start\""},
        BrokenStory{"NoPassages", "{\"passages\": []}", "\"Start\""}),
    [](const auto& info) { return info.param.name; });

// Separates what a restart keeps from what it resets. Diamonds survive (7 stored + 1 from the ad =
// 8), money goes to 0, and audience, subscribers and rating take the Start passage's 5, 3 and 12.
TEST(Restart, KeepsDiamondsAndStartsFromStartWithItsEffectsButNotItsMoney) {
  Device device;
  NotFirstLaunch(device);
  device.prefs->SetInt("diamonds", 7);
  Launch game(device, Story);
  game.Choose(0); // Middle: +100 money, +40 audience
  game.controller->AdDiamondPaid();
  game.store->Designer(u"Teddy Orwin");
  ASSERT_EQ(game.controller->money, 100);
  // Remembered because the restart must leave this flag as it was, whatever its value.
  const bool reviewBefore = game.controller->isReview;

  // Through the menu, as the player does it.
  game.engine.Click(*game.screen.menuButton);
  // Half a second of game time lets the menu open before the next button is tapped.
  game.Frames(30);
  game.engine.Click(*game.screen.restartButton);
  game.Frames(30);
  // Stops here if the tap did not land, since the checks below would then describe a game that
  // never restarted.
  ASSERT_TRUE(game.engine.Click(*game.screen.confirmYesButton));
  game.RunUntilIdle();

  EXPECT_EQ(game.controller->currentLevel, u"Start");
  EXPECT_EQ(game.controller->money, 0); // the Start passage's 500 are not applied
  EXPECT_EQ(game.MoneyText(), u"$ 0");
  EXPECT_EQ(game.controller->diamonds, 8);
  EXPECT_EQ(game.DiamondsText(), u"8");
  EXPECT_EQ(game.controller->audience, 5);
  EXPECT_EQ(game.controller->subscribers, 3);
  EXPECT_FLOAT_EQ(game.controller->rating, 12);
  EXPECT_EQ(game.RatingColour(), UI::ToColor(UI::RatingColors::Red));
  // One for the move to Middle and one for the restart; the start-up display adds none.
  EXPECT_EQ(game.controller->scenesCount, 2);
  EXPECT_EQ(game.controller->isReview, reviewBefore);
  EXPECT_EQ(game.store->Level(), u"Start");
  EXPECT_EQ(game.store->Money(), 0);
  EXPECT_EQ(game.store->Diamonds(), 8);
  EXPECT_EQ(game.store->Audience(), 5);
  EXPECT_EQ(game.store->Designer(), u""); // reset, not back to the default
}

// The change under way was paid for: it is shown and saved, then the story starts over.
TEST(Restart, DuringATransitionWaitsUntilItHasSaved) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, Story);
  // Clicks directly because Choose would run the transition to its end, and the restart has to
  // arrive in the middle of it.
  game.engine.Click(game.Choice(0));
  game.Frames(10);
  game.controller->Restart();
  // The restart is only noted at this point: the move to Middle still owns the current level.
  EXPECT_EQ(game.controller->currentLevel, u"Middle");
  game.RunUntilIdle();
  // The first save is Middle's, the second belongs to the restart that follows it.
  EXPECT_EQ(game.saves, 2);
  EXPECT_EQ(game.controller->currentLevel, u"Start");
  EXPECT_EQ(game.store->Level(), u"Start");
  EXPECT_EQ(game.controller->money, 0);
  EXPECT_EQ(game.MainText(), u"Home.");
}

// The first controller stays the shared instance. The newcomer is only marked for destruction on
// creation, so its flag is read before the frames that follow.
TEST(Instances, ASecondControllerIsDestroyedAndTheFirstKeepsItsState) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, Story);
  game.Choose(0);
  MainViewController& second = game.engine.Create<MainViewController>();
  EXPECT_TRUE(second.destroyRequested());
  game.Frames(2);
  EXPECT_EQ(MainViewController::instance, game.controller);
  EXPECT_EQ(game.controller->currentLevel, u"Middle");
  EXPECT_EQ(game.controller->money, 100);
}

// Launch steps once before building the screen; here the screen comes first. The bonus must still
// be added to the stored diamonds, 5 + 10 = 15, and reach the label and the store alike.
TEST(Instances, AScreenBuiltBeforeTheFirstFrameStillStartsOnTheSavedState) {
  Device device;
  device.prefs->SetInt("diamonds", 5);
  Platform::Engine engine(Platform::Engine::Services{.assets = device.assets});
  auto& store = engine.Create<SavedData>(device.prefs);
  engine.Create<Story::JSON::Loader>().SetText(Story, "story.json");
  engine.Create<Story::JSON::LevelEngine>();
  auto& controller = engine.Create<MainViewController>();
  App::GameScreen screen = App::BuildGameScreen(engine, App::GameScreenOptions{});
  engine.RunFrames(120);
  EXPECT_TRUE(controller.Loaded());
  EXPECT_EQ(controller.diamonds, 15); // the first frame did not read the bonus away
  EXPECT_EQ(screen.diamondsLabel->text, u"15");
  EXPECT_EQ(store.Diamonds(), 15);
}

// Without a screen the controller has nothing to show a passage on, so each request must be
// dropped, not carried out or saved.
TEST(Instances, NothingMovesBeforeTheGameScreenExists) {
  Device device;
  Platform::Engine engine(Platform::Engine::Services{.assets = device.assets});
  engine.Create<SavedData>(device.prefs);
  engine.Create<Story::JSON::Loader>().SetText(Story, "story.json");
  engine.Create<Story::JSON::LevelEngine>();
  auto& controller = engine.Create<MainViewController>();
  engine.Step();
  controller.SetLevel(u"Middle");
  controller.Restart();
  controller.ButtonTap();
  controller.StartDebug();
  // Two seconds of game time would bring out a request that had merely been postponed.
  engine.RunFrames(120);
  EXPECT_EQ(controller.currentLevel, u"Start");
  EXPECT_FALSE(controller.TransitionRunning());
  EXPECT_FALSE(device.prefs->HasKey("level"));
}

} // namespace
} // namespace Orvanel::FlowTest
