// The menu's "Share anonymous usage data", played by the real game: off deletes the kept events
// at once and stays off at the next launch; on records again.
#include <gtest/gtest.h>

#include <fstream>

#include "game_process.hpp"
#include "platform/local/analytics_store.hpp"

namespace Orvanel::Testing {
namespace {

std::size_t KeptEvents(const std::filesystem::path& data) {
  std::string error;
  auto store = Platform::Local::AnalyticsStore::OpenReadOnly(data / "analytics.sqlite3", error);
  EXPECT_NE(store, nullptr) << error;
  return store ? store->Count() : 0;
}

std::string Answer(const std::filesystem::path& data) {
  std::ifstream in(data / "usage_consent.txt");
  std::string word;
  in >> word;
  return word;
}

TEST(Consent, TheMenuSwitchStopsRecordingAtOnceAndIsKeptForTheNextLaunch) {
  ScratchFolder scratch;
  auto data = scratch / "data";
  GameRun first = PlayMoves(scratch.Path(), data, "close\nchoose 1\nmenu\nkey u\nclose\nstate\n");
  ASSERT_EQ(first.exitCode, 0) << first.Describe();
  EXPECT_EQ(Answer(data), "off");
  EXPECT_EQ(KeptEvents(data), 0U) << "the launch's events were deleted, and nothing followed";

  GameRun second = PlayMoves(scratch.Path(), data, "menu\nclose\nchoose 1\nstate\n");
  ASSERT_EQ(second.exitCode, 0) << second.Describe();
  EXPECT_EQ(KeptEvents(data), 0U) << "still off at the next launch";

  GameRun third = PlayMoves(scratch.Path(), data, "menu\nkey u\nclose\nmenu\nclose\nstate\n");
  ASSERT_EQ(third.exitCode, 0) << third.Describe();
  EXPECT_EQ(Answer(data), "on");
  EXPECT_GE(KeptEvents(data), 2U) << "the second Menu and the session's end are recorded";
}

} // namespace
} // namespace Orvanel::Testing
