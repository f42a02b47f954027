// The backlog of the real game: kept in the data folder's database after a route and a relaunch,
// and gone with all progress, from the menu and from the command line.
#include <gtest/gtest.h>

#include "game_process.hpp"
#include "platform/sqlite/sqlite_backlog_store.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"

namespace Orvanel::Testing {
namespace {

// Reads the database directly once the game has exited, one string per entry. Twelve characters of
// the passage are enough to tell the entries apart and keep the expected lists short.
std::vector<std::u16string> BacklogTexts(const std::filesystem::path& data) {
  std::string error;
  auto prefs =
      Platform::SqlitePreferences::Open(data / Platform::SqlitePreferences::FileName, error);
  EXPECT_NE(prefs, nullptr) << error;
  std::vector<std::u16string> texts;
  for (const auto& entry : Platform::SqliteBacklogStore(prefs).Entries()) {
    texts.push_back(entry.text.substr(0, 12) + u" > " + entry.choice);
  }
  return texts;
}

TEST(Backlog, IsKeptAcrossLaunchesAndErasedWithAllProgress) {
  ScratchFolder scratch;
  const auto data = scratch / "data";
  // Two choices record two finished entries and open a third passage.
  GameRun first = PlayMoves(scratch.Path(), data, "close\nchoose 1\nchoose 1\n");
  ASSERT_EQ(first.exitCode, 0) << first.Describe();
  // The relaunch continues at that third passage, so its single choice completes the third entry
  // and opens a fourth.
  GameRun second = PlayMoves(scratch.Path(), data, "choose 1\n");
  ASSERT_EQ(second.exitCode, 0) << second.Describe();
  // The last entry has nothing after the arrow because no choice has been made there yet.
  EXPECT_EQ(BacklogTexts(data),
            (std::vector<std::u16string>{u"3:07 a.m. Th > Send it", u"Sent. Eleven > Make a plan",
                                         u"The kitchen  > Take a late-night editing job",
                                         u"A shampoo co > "}));

  // After the menu's erase the story shows its first passage again, which is recorded at once.
  GameRun erased = PlayMoves(scratch.Path(), data, "menu\nkey e\nkey y\nstate\n");
  ASSERT_EQ(erased.exitCode, 0) << erased.Describe();
  EXPECT_EQ(BacklogTexts(data), (std::vector<std::u16string>{u"3:07 a.m. Th > "}))
      << "only the passage the story starts again at";
  // The command-line erase leaves no entry at all, not even that of the first passage.
  GameRun tool = PlayMoves(scratch.Path(), data, "", {"--erase-progress", "--yes"});
  EXPECT_EQ(tool.exitCode, 0) << tool.Describe();
  EXPECT_TRUE(BacklogTexts(data).empty());
}

} // namespace
} // namespace Orvanel::Testing
