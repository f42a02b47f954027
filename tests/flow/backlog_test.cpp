// The backlog over the real controller and screen: every passage read with its speaker and the
// choice taken from it, kept across a relaunch, and the passage the game resumed at kept once.
#include <gtest/gtest.h>

#include "flow_world.hpp"
#include "ui/history_panel.hpp"

namespace Orvanel::FlowTest {
namespace {

using Platform::BacklogEntry;

TEST(Backlog, HoldsThePassagesReadAndTheChoicesTakenAcrossALaunch) {
  Device device;
  NotFirstLaunch(device);
  const std::string story = StoryJson({
      {"Start", "(set: $character = \"you\")Home.", {{"Go out", "Street"}}},
      {"Street", "(set: $character = \"Ines\")Rain.", {{"Open the picker", "Cafe"}, To("Start")}},
      {"Cafe", "(set: $character = \"you\")Warm.", {To("Start")}},
  });
  {
    Launch game(device, story);
    game.Choose(0);
    game.Choose(0);
    EXPECT_EQ(game.screen.history->Entries(),
              (std::vector<BacklogEntry>{{u"You", u"Home.", u"Go out"},
                                         {u"Ines", u"Rain.", u"Open the picker"},
                                         {u"You", u"Warm.", u""}}));
  }
  Launch again(device, story); // resumes at "Cafe": not read twice
  again.Choose(0);
  EXPECT_EQ(again.screen.history->Entries(),
            (std::vector<BacklogEntry>{{u"You", u"Home.", u"Go out"},
                                       {u"Ines", u"Rain.", u"Open the picker"},
                                       {u"You", u"Warm.", u"Start"},
                                       {u"You", u"Home.", u""}}));
}

} // namespace
} // namespace Orvanel::FlowTest
