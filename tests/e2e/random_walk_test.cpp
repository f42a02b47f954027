// Seeded random walks through the demo story by the real game: together they reach every passage,
// and no state line on the way breaks the rules of the statistics, the counters or the choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <iostream>
#include <set>

#include "game_process.hpp"

namespace Orvanel::Testing {
namespace {

namespace fs = std::filesystem;

struct Walk {
  std::string opening; // moves before the random taps: developer jumps to deeper points
  int taps;
  int seed;
};

// Short walks, several of them from deeper points: a walk from the start spends most of its taps
// around the kitchen table and rarely saves up for the dearest choices. The set was chosen
// so that together they reach every passage; a change of the story may need another set.
const std::vector<Walk>& Walks() {
  static const std::vector<Walk> walks{
      {"", 150, 1},
      {"jump Larkspur Big Money\n", 150, 1},
      {"jump Larkspur Big Money\n", 150, 3},
      {"jump Larkspur Big Money\njump Sell Papers\n", 150, 2},
      {"jump Larkspur Big Money\njump Sell Papers\n", 150, 6},
      {"jump Larkspur Big Money\njump Hire Lawyer\n", 150, 6},
      {"jump Morning After Launch\n", 150, 6},
  };
  return walks;
}

std::string Describe(const Walk& walk) {
  std::string opening = walk.opening;
  std::replace(opening.begin(), opening.end(), '\n', ';');
  return opening + "random " + std::to_string(walk.taps) + " " + std::to_string(walk.seed);
}

std::vector<std::string> StoryPassages() {
  std::ifstream in(AssetsFolder() / "story.json");
  Json story = Json::parse(in);
  std::vector<std::string> names;
  for (const Json& passage : story["passages"]) {
    names.push_back(passage["name"].get<std::string>());
  }
  return names;
}

std::string ColourOf(double rating) {
  if (rating < 25) {
    return "red";
  }
  return rating < 50 ? "yellow" : "green";
}

// What holds after every move, whatever was tapped.
void ExpectSound(const Json& state, const std::set<std::string>& passages) {
  SCOPED_TRACE("state: " + state.dump());
  EXPECT_TRUE(passages.contains(state["currentLevel"].get<std::string>()));
  EXPECT_GE(state["money"].get<int>(), 0) << "a cost that cannot be paid is refused";
  EXPECT_GE(state["diamonds"].get<int>(), 0) << "a cost that cannot be paid is refused";
  EXPECT_GE(state["subscribers"].get<int>(), 0);
  double rating = state["rating"].get<double>();
  EXPECT_GE(rating, 0);
  EXPECT_LE(rating, 100);
  EXPECT_EQ(state["ratingColour"], ColourOf(rating));
  EXPECT_EQ(state["moneyText"], "$ " + std::to_string(state["money"].get<int>()));
  EXPECT_LE(state["buttons"].size(), 6U);
  for (const Json& button : state["buttons"]) {
    EXPECT_TRUE(passages.contains(button["link"].get<std::string>())) << button.dump();
  }
}

TEST(RandomWalkTest, SeededWalksTogetherReachEveryPassage) {
  std::vector<std::string> names = StoryPassages();
  std::set<std::string> passages(names.begin(), names.end());
  ASSERT_FALSE(passages.empty());

  // The walks are separate processes: they run side by side.
  std::vector<std::future<GameRun>> runs;
  std::vector<std::unique_ptr<ScratchFolder>> folders;
  for (const Walk& walk : Walks()) {
    folders.push_back(std::make_unique<ScratchFolder>());
    fs::path scratch = folders.back()->Path();
    std::string moves = "close\n" + walk.opening + "random " + std::to_string(walk.taps) + " " +
                        std::to_string(walk.seed) + "\n";
    // The rating dialog stays away: these walks are about the story's passages (the routes
    // answer the dialog).
    runs.push_back(std::async(std::launch::async, [scratch, moves] {
      return PlayMoves(scratch, scratch / "data", moves, {"--set", "review.available=false"});
    }));
  }

  std::set<std::string> reached;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    GameRun run = runs[i].get();
    SCOPED_TRACE(Describe(Walks()[i]));
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    ASSERT_TRUE(run.junk.empty()) << run.Describe();
    for (const Json& line : run.lines) {
      ExpectSound(line, passages);
    }
    for (const std::string& passage : run.Passages()) {
      reached.insert(passage);
    }
  }

  std::vector<std::string> missed;
  for (const std::string& name : names) {
    if (!reached.contains(name)) {
      missed.push_back(name);
    }
  }
  std::size_t share = 100 * (passages.size() - missed.size()) / passages.size();
  std::cout << "random walks reached " << passages.size() - missed.size() << "/" << passages.size()
            << " passages (" << share << "%)\n";
  EXPECT_TRUE(missed.empty()) << "never reached: " << Json(missed).dump();
}

} // namespace
} // namespace Orvanel::Testing
