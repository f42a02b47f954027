// No local file the game reads can crash it or let it play nothing silently: a folder where a
// file belongs, for the settings or the script, is exit 2 naming it.
#include <gtest/gtest.h>

#include <fstream>

#include "game_process.hpp"

namespace Orvanel::Testing {
namespace {

namespace fs = std::filesystem;

TEST(LocalFiles, AFolderWhereAFileBelongsIsExitTwoNamingIt) {
  ScratchFolder scratch;
  ScratchFolder data;
  fs::create_directory(scratch / "dir");
  const std::string dir = (scratch / "dir").string();
  struct Case {
    const char* name;
    std::vector<std::string> extra; // before --script
    std::string script;
    std::string told;
  };
  const std::vector<Case> cases{
      {"--script DIR", {}, dir, "the script " + dir + " is a folder"},
      {"--config DIR", {"--config", dir}, "", "settings file " + dir + ": it is a folder"},
  };
  for (const Case& c : cases) {
    fs::path script = c.script.empty() ? scratch / "moves.txt" : fs::path(c.script);
    if (c.script.empty()) {
      std::ofstream(script) << "state\n";
    }
    GameRun run = PlayScriptFile(scratch.Path(), data.Path(), script, c.extra);
    EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.Describe();
    EXPECT_TRUE(run.lines.empty()) << c.name;
    EXPECT_NE(run.errors.find(c.told), std::string::npos) << c.name << ": " << run.Describe();
  }
  fs::create_directory(data / "orvanel.toml");
  GameRun run = PlayMoves(scratch.Path(), data.Path(), "state\n");
  EXPECT_EQ(run.exitCode, 2) << run.Describe();
  EXPECT_NE(run.errors.find((data / "orvanel.toml").string() + ": it is a folder"),
            std::string::npos)
      << run.Describe();
}

} // namespace
} // namespace Orvanel::Testing
