// Developer aids: the walk, the jump, the grants and the debug text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_world.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace Orvanel::FlowTest {
namespace {

// No link leads to D or E, so only the walk or a jump can get there. D's price is above the
// 100,000 diamonds the walk grants.
const std::string Story = StoryJson({
    {"Start", "Home.", {To("B")}},
    {"B", "(set: $money = -100)(set: $character = \"judge\")B.", {To("C")}},
    {"C", "(set: $diamonds = -3)(set: $background = \"street\")C.", {To("Start")}},
    {"D", "(set: $diamonds = -200000)Too dear.", {}},
    {"E", "(set: $character = \"stylist\")The end.", {}},
});

TEST(Walk, VisitsEveryPassageInOrderOneTransitionAfterAnother) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, Story);
  std::vector<std::u16string> saved;
  // Replaces the callback set by Launch, so game.saves stands still in this test. The store is
  // read inside the callback to learn which passage was just written.
  game.controller->observer.saved = [&] { saved.push_back(game.store->Level()); };
  // Close enough to the largest 32-bit integer, 2,147,483,647, for the walk's grant to run past it
  // if it were simply added.
  game.controller->money = 2100000000;
  game.controller->StartDebug();
  EXPECT_EQ(game.controller->money, 2147483647); // the walk's grant stops at the limit
  EXPECT_EQ(game.MoneyText(), u"$ 2147483647");
  EXPECT_EQ(game.controller->diamonds, 100000);
  EXPECT_EQ(game.DiamondsText(), u"100000");
  game.RunUntilIdle();
  EXPECT_FALSE(game.controller->WalkRunning());
  // D costs more than the walk has and is refused; the others are saved, each once.
  EXPECT_EQ(saved, (std::vector<std::u16string>{u"Start", u"B", u"C", u"E"}));
  EXPECT_EQ(game.controller->currentLevel, u"E");
  EXPECT_EQ(game.MainText(), u"The end.");
  EXPECT_EQ(game.NamePlate(), u"Zara");
  // Matches the four passages saved; the refused D is not counted.
  EXPECT_EQ(game.controller->scenesCount, 4);
}

TEST(Walk, OverAStoryWithoutPassagesEndsAtOnce) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, "{\"passages\": []}");
  // The result is checked without a single step in between, so the walk must end inside the call.
  game.controller->StartDebug();
  EXPECT_FALSE(game.controller->WalkRunning());
}

TEST(Jump, MovesToANamedPassageWithItsCosts) {
  Device device;
  NotFirstLaunch(device);
  device.prefs->SetInt("money", 150);
  Launch game(device, Story);
  game.controller->DebugSetLevel(u"B");
  game.RunUntilIdle();
  EXPECT_EQ(game.controller->currentLevel, u"B");
  // B's price of 100 is taken from the 150 held, just as for a choice.
  EXPECT_EQ(game.controller->money, 50);
  EXPECT_EQ(game.saves, 1);
}

TEST(Jump, RefusedByItsCostsStillNamesThePassage) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, Story);
  game.controller->DebugSetLevel(u"C"); // 3 diamonds it does not have
  game.RunUntilIdle();
  // After a refused jump the name and the screen differ: currentLevel already says C, while the
  // text is still that of Start and nothing was saved.
  EXPECT_EQ(game.controller->currentLevel, u"C");
  EXPECT_EQ(game.MainText(), u"Home.");
  EXPECT_TRUE(game.PanelOpen("diamonds"));
  EXPECT_EQ(game.saves, 0);
}

TEST(Jump, ToAPassageThatDoesNotExistChangesNothing) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, Story);
  // Has to exist before the jump, so that the error is caught by it.
  Platform::LogCapture log;
  game.controller->DebugSetLevel(u"Nowhere");
  game.RunUntilIdle();
  EXPECT_EQ(game.controller->currentLevel, u"Start");
  ASSERT_EQ(game.refusals.size(), 1U);
  EXPECT_EQ(game.refusals[0].first, Refusal::Missing);
  ASSERT_EQ(log.Errors().size(), 1U);
  EXPECT_NE(log.Errors()[0].find("\"Nowhere\""), std::string::npos);
}

TEST(Grants, ShowAtOnceAndReachTheStoreWithTheNextPassage) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, Story);
  game.controller->AddMoney_1000000();
  game.controller->AddDiamonds_10000();
  EXPECT_EQ(game.MoneyText(), u"$ 1000000");
  EXPECT_EQ(game.DiamondsText(), u"10000");
  // A grant changes the controller and the labels but not the store. The next passage writes both:
  // 1,000,000 less B's price of 100 gives 999,900.
  EXPECT_EQ(game.store->Money(), 0);
  game.Choose(0);
  EXPECT_EQ(game.store->Money(), 1000000 - 100);
  EXPECT_EQ(game.store->Diamonds(), 10000);
}

TEST(Debuger, AppendsOneLinePerCallAndKeepsLinesWrittenBeforeItsTextExists) {
  Platform::Engine engine;
  auto& debuger = engine.Create<Debuger>();
  EXPECT_EQ(Debuger::instance, &debuger);
  // No label is attached yet, so the line has to be held back; Attach must then put it ahead of
  // the later ones.
  debuger.Debug(u"early");
  auto& text = engine.Create<Platform::Label>();
  debuger.Attach(&text);
  debuger.Debug(u"one");
  debuger.Debug(u"two");
  debuger.Debug(u"three");
  EXPECT_EQ(text.text, u"early\none\ntwo\nthree\n");
  auto& second = engine.Create<Debuger>();
  // A second instance asks for its own removal and leaves the first in place. The frame that
  // follows lets the engine act on the request before the pointer is checked again.
  EXPECT_TRUE(second.destroyRequested());
  engine.RunFrames(1);
  EXPECT_EQ(Debuger::instance, &debuger);
}

} // namespace
} // namespace Orvanel::FlowTest
