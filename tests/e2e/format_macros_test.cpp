// Stories written for Twine's formats, played in the real game: navigation written as the
// format's macros is a button after the passage's own links and leads where it names, and the
// format's code is not on screen.
#include <gtest/gtest.h>

#include "game_process.hpp"

namespace Orvanel::Testing {
namespace {

TEST(FormatMacros, MacroLinksArePlayedAsButtons) {
  const struct {
    const char* file;
    int choice; // 1-based, as the script counts
    std::vector<std::string> captions;
    std::string shown;
    std::string reached;
  } cases[] = {
      {"sugarcube-macros.twee",
       4,
       {"Climb the ladder", "Walk to the pier", "Ring the bell", "Wait for dusk"},
       "The lamps along the quay are dark.\nA gull cries.",
       "Dusk"},
      {"harlowe-macros.twee", 1, {"Look closer", "Crab", "Shell", "Flood"}, "", "Anemone"},
      {"chapbook-macros.twee",
       2,
       {"Climb a tree", "Leave by the gate"},
       "Rows of trees,  apples on the grass.",
       "Gate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchFolder scratch;
    const auto story =
        std::filesystem::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures" / "formats" / c.file;
    GameRun run = PlayMoves(scratch.Path(), scratch / "data",
                            "close\nchoose " + std::to_string(c.choice) + "\nstate\n",
                            {"--story", story.string()});
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    ASSERT_FALSE(run.lines.empty());
    const Json& start = run.lines.front();
    std::vector<std::string> captions;
    for (const Json& button : start["buttons"]) {
      captions.push_back(button["caption"].get<std::string>());
    }
    EXPECT_EQ(captions, c.captions);
    if (!c.shown.empty()) {
      EXPECT_EQ(start["shown"], c.shown);
    }
    EXPECT_EQ(start["shown"].get<std::string>().find("<<"), std::string::npos);
    EXPECT_EQ(run.lines.back()["currentLevel"], c.reached) << run.Describe();
  }
}

} // namespace
} // namespace Orvanel::Testing
