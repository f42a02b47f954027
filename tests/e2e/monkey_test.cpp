// The real game, headless, under the seeded monkey of scripted play: racing taps, keys and double
// taps with the house ads, the rating dialog and erasing progress in play, every rule checked
// after every frame. It prints the events and frames per second.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "game_process.hpp"

namespace Orvanel::Testing {
namespace {

TEST(MonkeyTest, TheRealGameKeepsItsRulesUnderRacingInput) {
  ScratchFolder scratch;
  // Under the sanitizers a quarter as long: they check every access, and every kind of move
  // still comes up.
  const int events = ORVANEL_UNDER_SANITIZERS ? 5000 : 20000;
  GameRun run =
      PlayMoves(scratch.Path(), scratch / "data", "monkey " + std::to_string(events) + " 11\n");
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  std::vector<Json> report = run.Events("monkey");
  ASSERT_EQ(report.size(), 1U) << run.Describe();
  const Json& line = report.front();
  EXPECT_FALSE(line.contains("failure")) << line.dump();
  EXPECT_EQ(line["events"].get<long long>(), events) << "N counts every event, double taps too";
  std::cout << "monkey: " << line["events"] << " events, " << line["frames"] << " frames, "
            << line["passages"] << " passage changes, " << line["pickerOpenings"]
            << " picker openings; " << line["eventsPerSecond"] << " events/s, "
            << line["framesPerSecond"] << " frames/s\n";
}

} // namespace
} // namespace Orvanel::Testing
