// Scripted play is repeatable: boot's background work (the dependency check, the token, the
// remote configuration) is waited for in real time with game time standing still, so the same
// script on a fresh data folder prints the same lines every run, ads included.
#include <gtest/gtest.h>

#include "../services/local_fixtures.hpp"
#include "game_process.hpp"

namespace Orvanel::Testing {
namespace {

TEST(Repeatable, TheSameScriptGivesTheSameLinesEveryRunWhateverBootWaitsFor) {
  // A remote configuration that takes a while to come: the game time a headless run would let
  // pass meanwhile is what made the free diamond's ad loaded or not by chance.
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/remote.json", [](const httplib::Request&, httplib::Response& response) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      response.set_content(R"({"config_version": 1})", "application/json");
    });
  });
  const std::string moves = "close\ndiamonds\nfree\nwait 6\nclose\nchoose 1\nmenu\nclose\nstate\n";
  const std::vector<std::string> settings{"--set", "ads.load_delay=20", "--set",
                                          "remote_config.url=" + server.Url("/remote.json")};
  std::vector<Json> first;
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    ScratchFolder scratch;
    GameRun played = PlayMoves(scratch.Path(), scratch / "data", moves, settings);
    ASSERT_EQ(played.exitCode, 0) << played.Describe();
    // Boot took the same few seconds of game time as ever: the 20-second ad is not loaded yet.
    EXPECT_TRUE(played.Events("reward").empty()) << played.Describe();
    if (run == 0) {
      first = played.lines;
      continue;
    }
    ASSERT_EQ(played.lines.size(), first.size()) << played.Describe();
    for (std::size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(played.lines[i], first[i]) << "line " << i + 1;
    }
  }
}

} // namespace
} // namespace Orvanel::Testing
