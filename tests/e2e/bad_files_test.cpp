// Files the game is given that it cannot use: a clear error naming the file, exit 2, before
// anything of the game starts, as for the other bad options.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "game_process.hpp"

namespace Orvanel::Testing {
namespace {

TEST(BadFiles, AMissingOrBrokenInfoBookOrAMissingScriptedStoryIsAnErrorNamingIt) {
  ScratchFolder scratch;
  std::ofstream(scratch / "broken.json") << "{\"passages\": [\n";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string said;
  };
  const Case cases[] = {
      {"missing info book",
       {"--info", (scratch / "nope.json").string()},
       "--info: " + (scratch / "nope.json").string() + ": cannot read"},
      {"broken info book",
       {"--info", (scratch / "broken.json").string()},
       "--info: " + (scratch / "broken.json").string() + ": invalid JSON"},
      {"missing story",
       {"--story", (scratch / "gone.json").string()},
       "--story: " + (scratch / "gone.json").string() + ": cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run = PlayMoves(scratch.Path(), scratch / "data", "state\n", c.options);
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
    EXPECT_TRUE(run.lines.empty()) << "nothing of the game started";
  }
}

} // namespace
} // namespace Orvanel::Testing
