// Choices the player cannot pay for, in the demo story played by the real game: short of money
// the choice is refused and nothing else happens; short of diamonds the diamonds panel opens,
// where rewarded ads earn what is missing, and then the same choice is taken.
#include <gtest/gtest.h>

#include "game_process.hpp"

namespace Orvanel::Testing {
namespace {

struct Refusal {
  std::string name;
  std::string moves; // after the first-launch panel is closed; the refused move comes last
  std::string reason;
  std::string link;    // the refused target
  std::string passage; // where the story stays
  int money, diamonds;
  bool diamondsPanel; // opened by the refusal
};

const std::vector<Refusal>& Refusals() {
  static const std::vector<Refusal> refusals{
      // The star director costs 2,000 and a new founder has nothing.
      {"MoneyShortOnAChoice", "choose 1\nchoose 1\nchoose 3\n", "money", "Director Teaser",
       "Kitchen Table", 0, 10, false},
      // Gideon Pryce costs 6,000: the picker's Pick is refused, and the picker closes all the same.
      {"MoneyShortInThePicker", "jump Hire Lawyer\nchoose 3\npick\n", "money", "Lawyer Gideon",
       "Hire Lawyer", 0, 10, false},
      // The exit clause costs 12 diamonds and pays 1,500,000: the money it would bring is not
      // kept when the diamonds refuse it.
      {"DiamondsShort", "jump Sell Papers\nchoose 2\n", "diamonds", "Exit Clause", "Sell Papers", 0,
       10, true},
  };
  return refusals;
}

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, LeavesTheStoryAndTheStatisticsWhereTheyWere) {
  const Refusal& refusal = GetParam();
  ScratchFolder scratch;
  GameRun run = PlayMoves(scratch.Path(), scratch / "data", "close\n" + refusal.moves + "state\n");
  ASSERT_EQ(run.exitCode, 0) << run.Describe();

  std::vector<Json> refused = run.Events("refused");
  ASSERT_EQ(refused.size(), 1U) << run.Describe();
  EXPECT_EQ(refused[0]["reason"], refusal.reason);
  EXPECT_EQ(refused[0]["link"], refusal.link);

  std::vector<Json> saved = run.Events("passage");
  ASSERT_FALSE(saved.empty());
  Json before = saved.back();
  Json after = run.Events("state").back();
  SCOPED_TRACE("after: " + after.dump());
  EXPECT_EQ(after["currentLevel"], refusal.passage);
  EXPECT_EQ(before["currentLevel"], refusal.passage) << "no passage was saved after the refusal";
  EXPECT_EQ(after["money"], refusal.money);
  EXPECT_EQ(after["moneyText"], "$ " + std::to_string(refusal.money));
  EXPECT_EQ(after["diamonds"], refusal.diamonds);
  for (const char* statistic : {"audience", "subscribers", "rating", "ratingText", "buttons"}) {
    EXPECT_EQ(after[statistic], before[statistic]) << statistic;
  }
  EXPECT_EQ(after["panels"]["diamonds"], refusal.diamondsPanel);
  EXPECT_EQ(after["picker"], nullptr);
}

std::string RefusalName(const ::testing::TestParamInfo<Refusal>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(DemoStory, RefusalTest, ::testing::ValuesIn(Refusals()), RefusalName);

// Two rewarded ads from the panel that the refusal opened make up the two missing diamonds; the
// same choice is then accepted and pays out.
TEST(DiamondsPanelTest, DiamondsEarnedInThePanelPayForTheRefusedChoice) {
  ScratchFolder scratch;
  GameRun run = PlayMoves(scratch.Path(), scratch / "data",
                          "close\njump Sell Papers\nchoose 2\n"
                          "free\nwait 7\nfree\nwait 7\n" // each ad runs 5 s, the next loads in 1 s
                          "close\nchoose 2\nstate\n");
  ASSERT_EQ(run.exitCode, 0) << run.Describe();

  ASSERT_EQ(run.Events("refused").size(), 1U) << run.Describe();
  std::vector<Json> rewards = run.Events("reward");
  ASSERT_EQ(rewards.size(), 2U) << run.Describe();
  EXPECT_EQ(rewards[0]["diamonds"], 11);
  EXPECT_EQ(rewards[1]["diamonds"], 12);
  EXPECT_EQ(rewards[1]["panels"]["diamonds"], true) << "the panel stays open for more";

  Json after = run.Events("state").back();
  SCOPED_TRACE("after: " + after.dump());
  EXPECT_EQ(after["currentLevel"], "Exit Clause");
  EXPECT_EQ(after["diamonds"], 0);
  EXPECT_EQ(after["money"], 1500000);
  EXPECT_EQ(after["panels"]["diamonds"], false);
}

} // namespace
} // namespace Orvanel::Testing
