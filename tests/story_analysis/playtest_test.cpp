// Random playthroughs and the exhaustive search on stories made for one case each: both must find
// the same dead ends, reach what can be reached, and count the free diamonds as available.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "analysis/playtest.hpp"
#include "analysis_support.hpp"
#include "story/story_document.hpp"

namespace Orvanel::AnalysisTest {
namespace {

using Tools::DeadEnd;
using Tools::NoEnding;
using Tools::Playtest;
using Tools::PlaytestReport;
using Tools::Search;
using Tools::SearchReport;

// One dead end a story must produce, matched by position with what Playtest reports. `stuck` is
// true where not one choice can be taken, false where choices remain but just lead round a loop.
// `moneyNeeded` is the money that would open a way to an ending, counted after the passage's own
// changes, or NoEnding where no sum helps.
struct Expected {
  std::string passage;
  bool stuck;
  std::int64_t moneyNeeded;
  std::size_t routeLength; // of a shortest route
};

// The name lists are compared as ordered vectors, so they must follow the order of the story's
// passages; the same names in another order fail.
struct StoryCase {
  std::string name;
  std::vector<PassageText> story;
  std::vector<Expected> deadEnds;
  std::vector<std::string> neverReached;
  std::vector<std::string> endingsReached;
  std::uint64_t adsPerEndedRun = 0;
};

const std::vector<StoryCase>& Cases() {
  // Amounts in a passage are added on entry, and a cost that cannot be met bars the choice leading
  // there. In DeadEndByMoney the small job leaves 50 against a van of 100, so Small Job is stuck
  // needing 100 after a route of one choice, while the big job's 200 pays and leaves 100. A route
  // of 0 means that Start itself is the dead end. TheSameSeedPlaysTheSameGames takes its story
  // from here by index, so a case put in front of LoopWithoutExit changes what that test plays.
  static const std::vector<StoryCase> cases{
      {"DeadEndByMoney",
       {{"Start", "", {{"Take the small job", "Small Job"}, {"Take the big job", "Big Job"}}},
        {"Small Job", "(set: $money = 50)", {{"Buy the van", "Van"}}},
        {"Big Job", "(set: $money = 200)", {{"Buy the van", "Van"}}},
        {"Van", "(set: $money = -100)", {{"Drive off", "The End"}}},
        {"The End", "", {}}},
       {{"Small Job", true, 100, 1}},
       {},
       {"The End"}},
      {"LoopWithoutExit",
       {{"Start", "", {{"Go round", "Round A"}, {"Finish", "The End"}}},
        {"Round A", "", {{"On", "Round B"}}},
        {"Round B", "", {{"Back", "Round A"}}},
        {"The End", "", {}}},
       {{"Round A", false, NoEnding, 1}, {"Round B", false, NoEnding, 2}},
       {},
       {"The End"}},
      {"UnreachablePassage",
       {{"Start", "", {{"Finish", "The End"}}},
        {"Orphan", "(set: $money = 10)", {{"Finish", "The End"}}},
        {"The End", "", {}}},
       {},
       {"Orphan"},
       {"The End"}},
      {"EndingOnlyWithTheFreeDiamond",
       {{"Start", "", {{"Open the vault", "Vault"}}},
        {"Vault", "(set: $diamonds = -11)", {{"Take the gold", "Gold"}}},
        {"Gold", "", {}}},
       {},
       {},
       {"Gold"},
       1},
      {"OnlyADanglingLink",
       {{"Start", "", {{"Nowhere", "Missing Place"}}}, {"The End", "", {}}},
       {{"Start", true, NoEnding, 0}},
       {"The End"},
       {}},
      // Money is checked first: ads cannot help a choice the player cannot pay in money.
      {"MoneyBeforeDiamonds",
       {{"Start", "", {{"Buy", "Yacht"}}},
        {"Yacht", "(set: $money = -100)(set: $diamonds = -20)", {{"Sail", "The End"}}},
        {"The End", "", {}}},
       {{"Start", true, 100, 0}},
       {"Yacht", "The End"},
       {}},
  };
  return cases;
}

// Keeps the order of the report, so comparing the result checks order as well as content. The dead
// ends hold indexes into `graph.passages`, so `graph` must be the one the report was made from.
std::vector<std::string> DeadEndNames(const Tools::StoryGraph& graph,
                                      const std::vector<DeadEnd>& deadEnds) {
  std::vector<std::string> names;
  for (const DeadEnd& deadEnd : deadEnds) {
    names.push_back(graph.passages[deadEnd.passage].name);
  }
  return names;
}

class Stories : public ::testing::TestWithParam<StoryCase> {};

TEST_P(Stories, PlaytestAndSearchFindTheSameDeadEnds) {
  const StoryCase& c = GetParam();
  const ParsedStory story = Parse(c.story);
  ASSERT_TRUE(story.table);
  const Tools::StoryGraph& graph = story.graph;

  // The runs must be many enough to take every branch of these small stories, as their visits are
  // compared below with the exhaustive search. The fixed seed keeps the outcome repeatable, and
  // the step limit bounds a run that circles in a loop.
  const PlaytestReport played = Playtest(graph, {.runs = 300, .seed = 7, .stepLimit = 50});
  const SearchReport searched = Search(graph, {.stateBudget = 10000});
  // A search cut off by its budget could miss passages and prove nothing, so the comparisons below
  // need a complete one.
  ASSERT_TRUE(searched.complete);

  std::vector<std::string> expectedNames;
  for (const Expected& e : c.deadEnds) {
    expectedNames.push_back(e.passage);
  }
  EXPECT_EQ(DeadEndNames(graph, played.deadEnds), expectedNames);
  EXPECT_EQ(DeadEndNames(graph, searched.deadEnds), expectedNames);
  EXPECT_EQ(searched.Proven(), c.deadEnds.empty());
  // The name checks above do not stop the test when they fail, so the lists may differ in length
  // here; the double bound keeps the indexing inside both.
  for (std::size_t i = 0; i < c.deadEnds.size() && i < played.deadEnds.size(); ++i) {
    SCOPED_TRACE(c.deadEnds[i].passage);
    EXPECT_EQ(played.deadEnds[i].stuck, c.deadEnds[i].stuck);
    EXPECT_EQ(played.deadEnds[i].moneyNeeded, c.deadEnds[i].moneyNeeded);
    EXPECT_EQ(played.deadEnds[i].route.size(), c.deadEnds[i].routeLength) << "a shortest route";
    EXPECT_GT(played.deadEnds[i].runs, 0U);
  }

  std::vector<std::string> never;
  std::vector<std::string> endings;
  for (std::size_t p = 0; p < graph.passages.size(); ++p) {
    if (played.passageRuns[p] == 0) {
      never.push_back(graph.passages[p].name);
    }
    // Checked in both directions: a passage found by the search but by no run fails, and so does
    // the reverse.
    EXPECT_EQ(searched.reached[p], played.passageRuns[p] > 0) << graph.passages[p].name;
  }
  for (const Tools::EndingStats& ending : played.endings) {
    // An ending may be listed with no runs, as it exists in the story without being reached, so
    // those entries are left out.
    if (ending.runs > 0) {
      endings.push_back(graph.passages[ending.passage].name);
    }
  }
  EXPECT_EQ(never, c.neverReached);
  EXPECT_EQ(endings, c.endingsReached);
  EXPECT_EQ(played.runs, played.endedRuns + played.deadEndRuns + played.stepLimitRuns);
  // The total covers all runs, so it also requires that runs without an ending watched no ads. In
  // the vault case one ad covers the price of 11 diamonds, and 300 ended runs make 300 ads.
  EXPECT_EQ(played.adsWatched, c.adsPerEndedRun * played.endedRuns);
}

// The case name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Analysis, Stories, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// Money that grows without end makes the states endless: the search stops at its budget and
// proves nothing; the playthroughs still end.
TEST(Search, SaysWhenTheBudgetRanOut) {
  const ParsedStory story =
      Parse({{"Start", "", {{"Work", "Work"}}},
             {"Work", "(set: $money = 1)", {{"Again", "Work"}, {"Stop", "End"}}},
             {"End", "", {}}});
  const SearchReport searched = Search(story.graph, {.stateBudget = 50});
  EXPECT_FALSE(searched.complete);
  EXPECT_FALSE(searched.Proven());
  EXPECT_EQ(searched.states, 50U);
  EXPECT_TRUE(searched.deadEnds.empty());
  // Start, Work, End takes two choices and finishes, while choosing Again twice uses up all three
  // at Work. Such a run counts towards the step limit and must not be reported as a dead end,
  // since Stop was still open.
  const PlaytestReport played = Playtest(story.graph, {.runs = 100, .stepLimit = 3});
  EXPECT_TRUE(played.deadEnds.empty());
  EXPECT_GT(played.endedRuns, 0U);
  EXPECT_GT(played.stepLimitRuns, 0U) << "some runs keep working past three choices";
}

// Why each dead end is one, in the words that fit it: a loop is only named where there is one.
TEST(Search, SaysWhyEachDeadEndIsOne) {
  const struct {
    std::vector<PassageText> story;
    std::map<std::string, std::string> reasons; // passage: reason
  } cases[] = {
      {{{"Start", "", {{"On", "Gate"}}}, {"Gate", "", {{"Through", "Nowhere"}}}},
       {{"Start", "no ending can be reached from here: every way on ends where no choice can be "
                  "taken"},
        {"Gate", "every choice leads to a passage that does not exist"}}},
      {{{"Start", "", {{"On", "Hall"}}}, {"Hall", "", {{"Back", "Start"}}}},
       {{"Start", "no ending can be reached from here, only loops are left"},
        {"Hall", "no ending can be reached from here, only loops are left"}}},
      {{{"Start", "", {{"Pay", "Shop"}}}, {"Shop", "(set: $money = -5)", {}}},
       {{"Start", "every choice is refused"}}},
  };
  for (const auto& c : cases) {
    const ParsedStory story = Parse(c.story);
    const SearchReport searched = Search(story.graph, {});
    std::map<std::string, std::string> reasons;
    for (const DeadEnd& deadEnd : searched.deadEnds) {
      reasons[story.graph.passages[deadEnd.passage].name] = DeadEndReason(story.graph, deadEnd);
    }
    // Comparing whole maps also fails on a dead end that the case does not list.
    EXPECT_EQ(reasons, c.reasons);
  }
}

// A loop that pays more than it costs makes up for any price after enough laps; what a passage
// needs is then what one lap needs.
TEST(MoneyNeeded, LoopsThatPayMakeUpForAnyPrice) {
  struct NeedCase {
    std::vector<PassageText> story;
    std::vector<std::int64_t> need; // per passage, in story order
  };
  // The need is what the player must hold once the passage's own change has been applied. In the
  // second story Start needs 5 to enter the Casino, the Casino needs 0 because Win pays 10, and
  // Win needs 5 for another lap. Each lap nets 5, so the Villa's 1000 is reached in time and does
  // not show in the result.
  const std::vector<NeedCase> cases{
      {{{"Start", "", {{"Work", "Work"}}},
        {"Work", "(set: $money = 1)", {{"Again", "Work"}, {"Buy", "Mansion"}}},
        {"Mansion", "(set: $money = -100000)", {{"Move in", "End"}}},
        {"End", "", {}}},
       {0, 0, 0, 0}},
      {{{"Start", "", {{"Play", "Casino"}}},
        {"Casino", "(set: $money = -5)", {{"Again", "Win"}}},
        {"Win", "(set: $money = 10)", {{"Back", "Casino"}, {"Cash in", "Villa"}}},
        {"Villa", "(set: $money = -1000)", {{"Done", "End"}}},
        {"End", "", {}}},
       {5, 0, 5, 0, 0}},
  };
  for (const NeedCase& c : cases) {
    const ParsedStory story = Parse(c.story);
    EXPECT_EQ(Tools::MoneyNeeded(story.graph), c.need) << c.story[1].name;
  }
  // Twenty choices cannot earn the 100000 for the Mansion, yet being short of money for now is no
  // dead end while the loop still pays.
  const ParsedStory work = Parse(cases[0].story);
  EXPECT_TRUE(Playtest(work.graph, {.runs = 100, .stepLimit = 20}).deadEnds.empty());
}

// Ending statistics: the money and rating at the end, and the rating kept within 0 to 100.
TEST(Playtest, CountsMoneyAndRatingAtEachEnding) {
  const ParsedStory story =
      Parse({{"Start", "", {{"Safe", "Safe"}, {"Bold", "Bold"}}},
             {"Safe", "(set: $money = 10)(set: $rating = 20)", {{"End", "Quiet End"}}},
             {"Bold", "(set: $money = 500)(set: $rating = 90)", {{"Push", "Push"}}},
             {"Push", "(set: $rating = 30)", {{"End", "Loud End"}}},
             {"Quiet End", "(set: $rating = 1.5)", {}},
             {"Loud End", "", {}}});
  const PlaytestReport played = Playtest(story.graph, {.runs = 200, .seed = 3});
  // The two endings are then read by index in story order, Quiet End before Loud End, so a wrong
  // count has to stop the test here.
  ASSERT_EQ(played.endings.size(), 2U);
  const Tools::EndingStats& quiet = played.endings[0];
  const Tools::EndingStats& loud = played.endings[1];
  EXPECT_EQ(quiet.runs + loud.runs, 200U);
  EXPECT_EQ(quiet.money.min, 10);
  EXPECT_EQ(quiet.money.max, 10);
  // 20 from Safe plus 1.5 from the ending itself: an ending's own changes count in its statistics.
  EXPECT_FLOAT_EQ(quiet.rating.median, 21.5F);
  EXPECT_EQ(loud.money.median, 500);
  EXPECT_EQ(loud.rating.max, 100) << "90 + 30 stops at 100";
  EXPECT_EQ(loud.steps.median, 3);
}

TEST(Playtest, TheSameSeedPlaysTheSameGames) {
  // This story branches at Start into an ending and a loop, so the counts depend on the random
  // draws.
  const ParsedStory story = Parse(Cases()[1].story);
  const PlaytestReport a = Playtest(story.graph, {.runs = 100, .seed = 11});
  const PlaytestReport b = Playtest(story.graph, {.runs = 100, .seed = 11});
  EXPECT_EQ(a.passageRuns, b.passageRuns);
  EXPECT_EQ(a.deadEndRuns, b.deadEndRuns);
}

// The route to a dead end as moves of the game's script: the first-launch panel, each choice with
// the picker's Pick, the ads for missing diamonds, the rating dialog after the fourth passage.
TEST(RouteScript, HasTheMovesThatLeadToTheDeadEnd) {
  // Trap is a dead end just for a player who skips Pay Day: without money Costly's 100 is out of
  // reach, whereas the 500 would pay for it. Gate is none, because Earn remains open there.
  const ParsedStory story =
      Parse({{"Start", "", {{"Go", "A"}}},
             {"A", "", {{"Go", "B"}}},
             {"B", "", {{"Go", "C"}}},
             {"C", "(set: $info_link= \"info_office_cheap\")", {{"Look", "Gate"}}},
             {"Gate", "(set: $diamonds = -12)", {{"Enter", "Trap"}, {"Earn", "Pay Day"}}},
             {"Pay Day", "(set: $money = 500)", {{"On", "Trap"}}},
             {"Trap", "", {{"Buy", "Costly"}}},
             {"Costly", "(set: $money = -100)", {{"Done", "The End"}}},
             {"The End", "", {}}});
  const PlaytestReport played = Playtest(story.graph, {.runs = 50});
  ASSERT_EQ(DeadEndNames(story.graph, played.deadEnds), std::vector<std::string>{"Trap"});
  std::istringstream script(Tools::RouteScript(story.graph, played.deadEnds[0]));
  std::vector<std::string> moves;
  for (std::string line; std::getline(script, line);) {
    // Drops the script's remarks and trailing spaces, so that moves alone are compared. Without a
    // '#' the whole line is kept, and a line of nothing but spaces becomes empty, because npos + 1
    // wraps to 0.
    line = line.substr(0, line.find('#'));
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) {
      moves.push_back(line);
    }
  }
  // Gate's 12 diamonds take two ads, hence two pairs of "free" and "wait 7". The choice is made
  // once before the ads and again after them, so five steps of the route give six "choose 1"
  // moves.
  EXPECT_EQ(moves,
            (std::vector<std::string>{"close", "choose 1", "choose 1", "choose 1", "choose 1",
                                      "pick", "free", "wait 7", "free", "wait 7", "close",
                                      "choose 1", "pick", "key n", "choose 1", "state"}));
}

// The demo story: every ending and every passage is reached, and there is no dead end.
TEST(DemoStory, TenThousandPlaythroughsReachEverythingAndFindNoDeadEnd) {
  const Story::FileText file =
      Story::ReadTextFile(std::filesystem::path(ORVANEL_SOURCE_DIR) / "assets" / "story.json");
  ASSERT_TRUE(file.text) << file.error;
  const ParsedStory story = Parse(*file.text);
  ASSERT_TRUE(story.table);
  const PlaytestReport played = Playtest(story.graph, {.runs = 10000, .seed = 1});
  EXPECT_TRUE(played.deadEnds.empty());
  // Every run must finish at an ending, so a single one stopped by the step limit fails too.
  EXPECT_EQ(played.endedRuns, 10000U);
  ASSERT_EQ(played.endings.size(), 5U);
  for (const Tools::EndingStats& ending : played.endings) {
    EXPECT_GT(ending.runs, 0U) << story.graph.passages[ending.passage].name;
  }
  // Reach is judged here by random runs alone, so a passage that is possible but very rarely
  // visited could fail as well.
  for (std::size_t p = 0; p < story.graph.passages.size(); ++p) {
    EXPECT_GT(played.passageRuns[p], 0U) << story.graph.passages[p].name;
  }
}

} // namespace
} // namespace Orvanel::AnalysisTest
