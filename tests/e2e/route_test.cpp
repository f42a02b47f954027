// The demo story played to each of its five endings by the real game, from a fresh data folder,
// and a route interrupted halfway: the process ends, the next launch resumes on the same passage
// with the same statistics and plays on to the same ending.
#include <gtest/gtest.h>

#include <algorithm>

#include "game_process.hpp"

namespace Orvanel::Testing {
namespace {

namespace fs = std::filesystem;

struct Hires {
  std::string office, developer, designer, product, assistant, lawyer;
};

struct Ending {
  std::string route; // tests/e2e/routes/<route>.txt
  std::string passage;
  int money, diamonds, audience, subscribers;
  double rating;
  std::string ratingText, ratingColour, background;
  Hires hires; // as saved: the office's background key, the hires' names or the role defaults
};

// Worked out by hand from the story's macros along each route: money and diamonds are paid when a
// choice is accepted, audience, subscribers and rating added as the passage shows; subscribers
// stop at 0 and the rating at 0 and 100 on every step.
const std::vector<Ending>& Endings() {
  static const std::vector<Ending> endings{
      {"golden_cage",
       "The Golden Cage",
       2007200,
       12,
       4100,
       0,
       16.5,
       "16.5",
       "red",
       "vance_penthouse",
       {"info_start_office_cheap", "Theo Brannock", "Noreen Valt", "Oskar Lindqvar",
        "assistant_cheap", "lawyer_cheap"}},
      {"long_game",
       "The Long Game",
       1500100,
       0,
       11100,
       4600,
       74,
       "74",
       "green",
       "start_apartment",
       {"info_start_office_medium", "Kenji Aoba", "Teddy Orwin", "Rhea Tamsin", "assistant_cheap",
        "lawyer_cheap"}},
      {"two_towers",
       "Two Towers",
       50800,
       9,
       32850,
       8900,
       83,
       "83",
       "green",
       "rooftop",
       {"info_start_office_expensive", "Theo Brannock", "Teddy Orwin", "Oskar Lindqvar",
        "assistant_cheap", "lawyer_cheap"}},
      {"lights_out",
       "Lights Out",
       100,
       12,
       -1400,
       0,
       0,
       "0",
       "red",
       "empty_office",
       {"info_start_office_cheap", "Victor Ashdown", "Carla Beaumain", "Oskar Lindqvar",
        "Ingrid Sallow", "Dorian Hale"}},
      {"orvanel_forever",
       "Orvanel Forever",
       1400,
       11,
       36300,
       16350,
       80.5,
       "80.5",
       "green",
       "launch_party",
       {"info_start_office_cheap", "Theo Brannock", "Noreen Valt", "Desmond Holloway",
        "Felix Marrow", "Lucia Ferrant"}},
  };
  return endings;
}

void ExpectAtEnding(const Json& state, const Ending& ending) {
  SCOPED_TRACE("state: " + state.dump());
  EXPECT_EQ(state["currentLevel"], ending.passage);
  EXPECT_EQ(state["money"], ending.money);
  EXPECT_EQ(state["diamonds"], ending.diamonds);
  EXPECT_EQ(state["audience"], ending.audience);
  EXPECT_EQ(state["subscribers"], ending.subscribers);
  EXPECT_DOUBLE_EQ(state["rating"].get<double>(), ending.rating);
  EXPECT_EQ(state["ratingText"], ending.ratingText);
  EXPECT_EQ(state["ratingColour"], ending.ratingColour);
  EXPECT_EQ(state["background"], ending.background);
  EXPECT_EQ(state["name"], "You"); // every ending is told by the player
  EXPECT_EQ(state["buttons"], Json::array());
  EXPECT_EQ(state["picker"], nullptr);
  // The ending card: the run's summary and the first ending found on this device.
  const Json& card = state["ending"];
  ASSERT_TRUE(card.is_object());
  EXPECT_EQ(card["title"], ending.passage);
  EXPECT_EQ(card["money"], ending.money);
  EXPECT_EQ(card["audience"], ending.audience);
  EXPECT_EQ(card["subscribers"], ending.subscribers);
  EXPECT_DOUBLE_EQ(card["rating"].get<double>(), ending.rating);
  EXPECT_EQ(card["endingsFound"], "Endings found: 1 of 5");
  EXPECT_GT(card["choicesMade"].get<int>(), 5);
  EXPECT_EQ(card["passagesRead"].get<int>(), card["choicesMade"].get<int>() + 1)
      << "every passage after Start was a choice";
  EXPECT_EQ(state["endingsFound"], Json::array({ending.passage}));
}

void ExpectSaved(const Json& saved, const Ending& ending) {
  SCOPED_TRACE("saved: " + saved.dump());
  EXPECT_EQ(saved["level"], ending.passage);
  EXPECT_EQ(saved["money"], ending.money);
  EXPECT_EQ(saved["diamonds"], ending.diamonds);
  EXPECT_EQ(saved["audience"], ending.audience);
  EXPECT_EQ(saved["subscribers"], ending.subscribers);
  EXPECT_DOUBLE_EQ(saved["rating"].get<double>(), ending.rating);
  EXPECT_EQ(saved["background"], ending.background);
  EXPECT_EQ(saved["office"], ending.hires.office);
  EXPECT_EQ(saved["developer"], ending.hires.developer);
  EXPECT_EQ(saved["designer"], ending.hires.designer);
  EXPECT_EQ(saved["product"], ending.hires.product);
  EXPECT_EQ(saved["assistant"], ending.hires.assistant);
  EXPECT_EQ(saved["lawyer"], ending.hires.lawyer);
}

// A route that was played without a hitch: it ends well, no choice on it was refused, and its
// last passage is the ending.
void ExpectPlayedThrough(const GameRun& run, const Ending& ending) {
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  ASSERT_TRUE(run.junk.empty()) << run.Describe();
  EXPECT_TRUE(run.Events("refused").empty()) << run.Describe();
  ASSERT_FALSE(run.lines.empty()) << run.Describe();
  EXPECT_EQ(run.lines.back()["event"], "end");
  std::vector<std::string> passages = run.Passages();
  ASSERT_FALSE(passages.empty());
  EXPECT_EQ(passages.back(), ending.passage);
  EXPECT_EQ(std::count(passages.begin(), passages.end(), ending.passage), 1)
      << "an ending is reached once, at the end";
  std::vector<Json> states = run.Events("state");
  ASSERT_FALSE(states.empty()) << "the route asks for the state at its end";
  ExpectAtEnding(states.back(), ending);
}

class RouteTest : public ::testing::TestWithParam<Ending> {};

TEST_P(RouteTest, PlaysFromAFreshDataFolderToItsEnding) {
  const Ending& ending = GetParam();
  ScratchFolder scratch;
  GameRun run = PlayScriptFile(scratch.Path(), scratch / "data", RouteFile(ending.route));
  ExpectPlayedThrough(run, ending);

  std::vector<Json> starts = run.Events("start");
  ASSERT_EQ(starts.size(), 1U);
  EXPECT_EQ(starts[0]["currentLevel"], "Start");
  EXPECT_EQ(starts[0]["diamonds"], 10) << "the first-launch bonus";
  EXPECT_EQ(starts[0]["panels"]["firstLaunch"], true);

  ExpectSaved(SavedProgress(scratch.Path(), scratch / "data"), ending);
}

// Splits a route's moves in the middle, where no picker is left open for the second launch.
std::pair<std::string, std::string> SplitInHalf(const std::vector<std::string>& moves) {
  std::size_t cut = moves.size() / 2;
  while (cut < moves.size() && moves[cut] == "pick") {
    ++cut;
  }
  std::string first;
  std::string second;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    (i < cut ? first : second) += moves[i] + "\n";
  }
  return {first, second};
}

TEST_P(RouteTest, ResumesWhereTheLastLaunchStoppedAndPlaysOn) {
  const Ending& ending = GetParam();
  ScratchFolder scratch;
  fs::path data = scratch / "data";
  auto [firstHalf, secondHalf] = SplitInHalf(RouteMoves(RouteFile(ending.route)));

  GameRun first = PlayMoves(scratch.Path(), data, firstHalf);
  ASSERT_EQ(first.exitCode, 0) << first.Describe();
  std::vector<Json> saved = first.Events("passage");
  ASSERT_FALSE(saved.empty()) << first.Describe();
  Json lastSaved = saved.back();

  GameRun second = PlayMoves(scratch.Path(), data, secondHalf);
  ExpectPlayedThrough(second, ending);
  Json resumed = second.lines.front();
  ASSERT_EQ(resumed["event"], "start");
  EXPECT_EQ(resumed["scenesCount"], 0) << "a new launch counts its transitions afresh";
  EXPECT_EQ(resumed["panels"]["firstLaunch"], false) << "the bonus is for the first launch only";
  for (Json* line : {&lastSaved, &resumed}) {
    line->erase("event");
    line->erase("scenesCount");
    line->erase("sounds"); // what was heard since the line before, not what is on screen
  }
  EXPECT_EQ(resumed, lastSaved) << "the second launch shows the passage the first one saved last";

  ExpectSaved(SavedProgress(scratch.Path(), data), ending);
}

// A second road in the same data folder: restarted from the first ending's card, it finds a
// second ending; erasing all progress forgets both.
TEST(Endings, ASecondRouteInTheSameDataFolderFindsTheSecondOfFive) {
  ScratchFolder scratch;
  fs::path data = scratch / "data";
  const Ending& first = Endings()[0];
  const Ending& second = Endings()[3];
  ASSERT_EQ(PlayScriptFile(scratch.Path(), data, RouteFile(first.route)).exitCode, 0);

  // The card's own "Play again", confirmed on the card; no first-launch panel and no rating
  // dialog this time.
  std::string moves = "key Enter\nkey y\n";
  for (const std::string& move : RouteMoves(RouteFile(second.route))) {
    if (move != "close" && move != "key n") {
      moves += move + "\n";
    }
  }
  GameRun run = PlayMoves(scratch.Path(), data, moves);
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  std::vector<Json> states = run.Events("state");
  ASSERT_FALSE(states.empty()) << run.Describe();
  const Json& last = states.back();
  EXPECT_EQ(last["currentLevel"], second.passage);
  EXPECT_EQ(last["ending"]["title"], second.passage);
  EXPECT_EQ(last["ending"]["endingsFound"], "Endings found: 2 of 5");
  EXPECT_EQ(last["endingsFound"], Json::array({first.passage, second.passage}));
  EXPECT_EQ(run.lines.front()["ending"]["title"], first.passage) << "resumed at the first card";

  GameRun erased = PlayMoves(scratch.Path(), data, "menu\nkey e\nkey y\nstate\n");
  ASSERT_EQ(erased.exitCode, 0) << erased.Describe();
  EXPECT_EQ(erased.Events("state").back()["endingsFound"], Json::array());
  EXPECT_EQ(erased.Events("state").back()["ending"], nullptr);
}

std::string EndingName(const ::testing::TestParamInfo<Ending>& info) {
  return info.param.route;
}

INSTANTIATE_TEST_SUITE_P(DemoStory, RouteTest, ::testing::ValuesIn(Endings()), EndingName);

// The demo story holds together on the way: the kitchen table is at home whatever scene came
// before, Larkspur knows of no video nobody shot, and a price shows once, on its chip.
TEST(DemoStory, TheKitchenTableIsAtHomeAndSaysOnlyWhatHappened) {
  ScratchFolder scratch;
  GameRun run = PlayMoves(scratch.Path(), scratch / "data",
                          "close\nchoose 1\nchoose 1\nstate\n" // Start, Resignation Sent
                          "choose 6\nchoose 4\nkey n\nstate\n" // Office Hunt, back; Not now
                          "choose 4\nstate\n");                // Call Rupert, no teaser shot
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  std::vector<Json> states = run.Events("state");
  ASSERT_EQ(states.size(), 3U) << run.Describe();
  for (const Json& kitchen : {states[0], states[1]}) {
    EXPECT_EQ(kitchen["currentLevel"], "Kitchen Table");
    EXPECT_EQ(kitchen["background"], "start_apartment");
    for (const Json& button : kitchen["buttons"]) {
      EXPECT_EQ(button["caption"].get<std::string>().find("2,000"), std::string::npos)
          << button.dump();
    }
  }
  EXPECT_EQ(states[2]["currentLevel"], "Call Rupert");
  EXPECT_EQ(states[2]["background"], "start_apartment");
  EXPECT_EQ(states[2]["text"].get<std::string>().find("video"), std::string::npos)
      << states[2]["text"];
}

} // namespace
} // namespace Orvanel::Testing
