// A dead end the playtest finds, replayed in the real game with the route it writes: the game ends
// up where the playtest says, with the money and diamonds it says, through a picker, the ads of
// the diamonds panel and the rating dialog.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "analysis/playtest.hpp"
#include "analysis/story_graph.hpp"
#include "game_process.hpp"
#include "story/story_parser.hpp"

namespace Orvanel::Testing {
namespace {

// Builds a small story with one trap. Gate leads to Trap either directly or through Pay Day, which
// brings 500 money; Trap's only link costs 100, so the direct way gets stuck and the other reaches
// The End.
std::string TrapStory() {
  auto passage = [](const std::string& name, const std::string& body,
                    const std::vector<std::pair<std::string, std::string>>& links) {
    Json list = Json::array();
    std::string text = body;
    for (const auto& [caption, target] : links) {
      list.push_back({{"name", caption}, {"link", target}});
      // Each link is written twice, as a list entry and as markup in the text: caption "Go" and
      // target "A" add "[[Go->A]]".
      text += "[[" + caption + "->" + target + "]]";
    }
    return Json{{"name", name}, {"text", text}, {"links", list}};
  };
  Json passages = Json::array({
      passage("Start", "(set: $character = \"you\")", {{"Go", "A"}}),
      passage("A", "", {{"Go", "B"}}),
      passage("B", "", {{"Go", "C"}}),
      passage("C", "(set: $info_link= \"info_office_cheap\")", {{"Look", "Gate"}}),
      passage("Gate", "(set: $diamonds = -12)", {{"Enter", "Trap"}, {"Earn", "Pay Day"}}),
      passage("Pay Day", "(set: $money = 500)", {{"On", "Trap"}}),
      passage("Trap", "", {{"Buy", "Costly"}}),
      passage("Costly", "(set: $money = -100)", {{"Done", "The End"}}),
      passage("The End", "", {}),
  });
  return Json{{"passages", passages}}.dump();
}

TEST(DeadEndRoute, ReplaysInTheGame) {
  const std::string story = TrapStory();
  const Story::StoryParse parse = Story::ParseStory(story, "trap.json");
  // The table is dereferenced next, so a story that failed to parse must end the test here.
  ASSERT_TRUE(parse.table) << parse.error;
  const Tools::StoryGraph graph = Tools::BuildGraph(*parse.table);
  const Tools::PlaytestReport report = Tools::Playtest(graph, {.runs = 50});
  // Exactly one is expected: none would make the index below invalid, and a second would mean the
  // way through Pay Day was judged stuck too.
  ASSERT_EQ(report.deadEnds.size(), 1U);
  const Tools::DeadEnd& deadEnd = report.deadEnds[0];

  ScratchFolder scratch;
  const auto storyFile = scratch / "trap.json";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // game reads it.
  std::ofstream(storyFile) << story;
  const auto routeFile = scratch / "route.txt";
  std::ofstream(routeFile) << Tools::RouteScript(graph, deadEnd);

  GameRun run =
      PlayScriptFile(scratch.Path(), scratch / "data", routeFile, {"--story", storyFile.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.Events("reward").size(), 2U) << "two ads make up the two missing diamonds";
  const Json state = run.Events("state").back();
  // The report holds an index into the graph's passages, while the game prints the name.
  EXPECT_EQ(state["currentLevel"], graph.passages[deadEnd.passage].name);
  EXPECT_EQ(state["money"], deadEnd.money);
  EXPECT_EQ(state["diamonds"], deadEnd.diamonds);
  // The stuck passage still shows its one choice; it is the price that stops the player.
  EXPECT_EQ(state["buttons"].size(), 1U);
}

} // namespace
} // namespace Orvanel::Testing
