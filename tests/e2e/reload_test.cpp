// Live reload played by the real game: a scripted run on standard input while the story file is
// edited between its moves. The text changes, the file breaks and is mended, a passage goes; the
// reload lines show each, and the statistics stay as they were.
#include <fstream>

#include <gtest/gtest.h>

#include "game_process.hpp"
#include "live_game.hpp"

namespace Orvanel::Testing {
namespace {

const Json* Reload(const std::vector<Json>& lines) {
  for (const Json& line : lines) {
    if (line["event"] == "reload") {
      return &line;
    }
  }
  return nullptr;
}

TEST(ReloadTest, EditsWhilePlayingAreShownWithoutApplyingAnythingTwice) {
  ScratchFolder scratch;
  const auto story = scratch / "story.json";
  const std::string next =
      R"json({"name": "Next", "text": "(set: $money = 5)(set: $audience = 10)The next one. [[Back->Start]]", "links": [{"name": "Back", "link": "Start"}]})json";
  const auto write = [&](const std::string& text) { std::ofstream(story) << text; };
  const auto storyWith = [](const std::string& second) {
    return R"json({"passages": [
{"name": "Start", "text": "(set: $character = \"you\")Hello. [[Go->Next]]", "links": [{"name": "Go", "link": "Next"}]},
)json" + second +
           "\n]}\n";
  };
  write(storyWith(next));
  LiveGame game({GameBinary().string(), "--front", "headless", "--data",
                 (scratch / "data").string(), "--assets", AssetsFolder().string(), "--locale",
                 "en_US", "--story", story.string(), "--watch", "--script", "-"});
  ASSERT_FALSE(game.Until("start").empty());
  game.Send("close");
  game.Send("choose 1");
  game.Send("state");
  auto lines = game.Until("state");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["currentLevel"], "Next");
  EXPECT_EQ(lines.back()["money"], 5);

  // The text changes: shown again, its money and audience not added again.
  std::string edited = next;
  edited.replace(edited.find("The next one."), 13, "The next one, edited.");
  write(storyWith(edited));
  game.Send("wait 1");
  game.Send("state");
  lines = game.Until("state");
  const Json* reload = Reload(lines);
  ASSERT_NE(reload, nullptr) << "no reload after the edit";
  EXPECT_EQ((*reload)["text"], "The next one, edited. ");
  EXPECT_TRUE((*reload)["notice"].is_null());
  EXPECT_EQ(lines.back()["money"], 5);
  EXPECT_EQ(lines.back()["audience"], 10);

  // Broken: the error stands over the game, on its card.
  write("{\"passages\": [ {\"name\": ");
  game.Send("wait 1");
  game.Send("state");
  lines = game.Until("state");
  reload = Reload(lines);
  ASSERT_NE(reload, nullptr) << "no reload after breaking the file";
  ASSERT_TRUE(lines.back().contains("error"));
  EXPECT_NE(lines.back()["error"].get<std::string>().find("story.json: invalid JSON"),
            std::string::npos);
  EXPECT_TRUE(lines.back()["buttons"].empty());
  ASSERT_TRUE(lines.back()["storyError"].is_string()) << lines.back().dump();
  EXPECT_NE(lines.back()["storyError"].get<std::string>().find("story.json: invalid JSON"),
            std::string::npos);
  EXPECT_EQ((*reload)["storyError"], lines.back()["storyError"]);

  // Mended, but without the passage on screen: back at "Start" with a notice, statistics kept.
  std::string renamed = edited;
  renamed.replace(renamed.find("\"Next\""), 6, "\"Later\"");
  write(storyWith(renamed));
  game.Send("wait 1");
  game.Send("state");
  lines = game.Until("state");
  reload = Reload(lines);
  ASSERT_NE(reload, nullptr) << "no reload after mending the file";
  EXPECT_EQ((*reload)["notice"],
            "The passage \"Next\" is no longer in the story: back at \"Start\".");
  EXPECT_EQ(lines.back()["currentLevel"], "Start");
  EXPECT_FALSE(lines.back().contains("error"));
  EXPECT_TRUE(lines.back()["storyError"].is_null()) << "the card stays after mending";
  // The notice is on screen, on its card, until the player closes it.
  EXPECT_EQ(lines.back()["notice"],
            "The passage \"Next\" is no longer in the story: back at \"Start\".");
  EXPECT_EQ(lines.back()["panels"]["notice"], true);
  EXPECT_EQ(lines.back()["text"], "Hello. ");
  EXPECT_EQ(lines.back()["money"], 5);
  EXPECT_EQ(lines.back()["audience"], 10);
  game.Send("close");
  game.Send("state");
  lines = game.Until("state");
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back()["notice"].is_null());
  EXPECT_EQ(lines.back()["buttons"].size(), 1U);
  EXPECT_EQ(game.Finish(), 0);
}

TEST(ReloadTest, AStoryBrokenFromTheStartBeginsOnceMended) {
  ScratchFolder scratch;
  const auto story = scratch / "story.json";
  std::ofstream(story) << "{ broken";
  LiveGame game({GameBinary().string(), "--front", "headless", "--data",
                 (scratch / "data").string(), "--assets", AssetsFolder().string(), "--locale",
                 "en_US", "--story", story.string(), "--watch", "--script", "-"});
  auto lines = game.Until("start");
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().contains("error"));
  EXPECT_TRUE(lines.back()["storyError"].is_string()) << lines.back().dump();
  std::ofstream(story) << R"json({"passages": [{"name": "Start", "text": "Hello."}]})json";
  game.Send("wait 1");
  game.Send("state");
  lines = game.Until("state");
  const Json* reload = Reload(lines);
  ASSERT_NE(reload, nullptr);
  EXPECT_EQ((*reload)["text"], "Hello.");
  EXPECT_FALSE(lines.back().contains("error"));
  EXPECT_TRUE(lines.back()["storyError"].is_null());
  EXPECT_EQ(lines.back()["diamonds"], 10); // the first-launch bonus, granted now and once
  EXPECT_EQ(game.Finish(), 0);
}

} // namespace
} // namespace Orvanel::Testing

namespace Orvanel::Testing {
namespace {

TEST(JumpBoxTest, CompletesAPassageNameAndGoesThere) {
  ScratchFolder scratch;
  // "hire l" fits "Hire Lawyer" first among the demo's passages; Tab takes its exact name.
  const GameRun run = PlayMoves(scratch.Path(), scratch / "data",
                                "close\nkey j\nkey h\nkey i\nkey r\nkey e\nkey space\nkey l\n"
                                "key Tab\nkey Enter\nstate\nkey j\nkey x\nkey Esc\nkey 1\nstate\n",
                                {"--dev"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const auto states = run.Events("state");
  ASSERT_EQ(states.size(), 2U) << run.Describe();
  EXPECT_EQ(states[0]["currentLevel"], "Hire Lawyer");
  // Esc closed the box: "1" is the first choice again, which opens the lawyer's picker.
  EXPECT_FALSE(states[1]["picker"].is_null()) << states[1].dump();
}

} // namespace
} // namespace Orvanel::Testing
