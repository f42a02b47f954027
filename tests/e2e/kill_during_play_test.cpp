// The real game killed (SIGKILL) at random moments of scripted play, again and again on one data
// folder: every store it leaves opens cleanly, is never set aside as damaged, and names a passage.
// CI runs a few kills; ORVANEL_LONG_CRASH_TEST=1 runs 5,000 and prints how many stores were torn.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <random>

#include "app/save_commands.hpp"
#include "game_process.hpp"
#include "platform/log.hpp"
#include "platform/sqlite/sqlite_backlog_store.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"

extern char** environ;

namespace Orvanel::Testing {
namespace {

namespace fs = std::filesystem;

pid_t StartGame(const std::vector<std::string>& arguments, const fs::path& out) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::size_t LinesIn(const fs::path& file) {
  std::ifstream in(file);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) {
    ++lines;
  }
  return lines;
}

TEST(KillDuringPlay, EveryKilledGameLeavesAStoreThatOpensCleanly) {
  const char* longRun = std::getenv("ORVANEL_LONG_CRASH_TEST");
  const int kills = longRun != nullptr && std::string(longRun) == "1" ? 5000 : 12;
  ScratchFolder scratch;
  ScratchFolder data;
  std::mt19937 chance(1207);
  std::uniform_int_distribution<int> delayMillis(0, 250);
  fs::path moves = scratch / "moves.txt";
  fs::path out = scratch / "game.out";
  int torn = 0;
  int duringPlay = 0;
  for (int k = 0; k < kills; ++k) {
    std::ofstream(moves) << "random 400 " << k << "\n"; // taps the first-launch panel away too
    pid_t game =
        StartGame({GameBinary().string(), "--front", "headless", "--data", data.Path().string(),
                   "--assets", AssetsFolder().string(), "--script", moves.string()},
                  out);
    ASSERT_GT(game, 0);
    // Most kills wait until passages are being saved and land at a random moment after; every
    // sixth lands at a random moment of the start-up instead.
    if (k % 6 != 0) {
      for (int waited = 0; LinesIn(out) < 2 && waited < 5000; waited += 5) {
        usleep(5000);
      }
    }
    usleep(static_cast<useconds_t>(delayMillis(chance)) * 1000);
    kill(game, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    duringPlay += LinesIn(out) > 1 ? 1 : 0; // past "start": passages were being saved

    Platform::LogCapture log;
    std::string error;
    auto store = App::OpenSaveStore(data.Path(), error);
    bool sound = store.has_value() && log.Errors().empty() && store->prefs->SetAsideAs().empty();
    if (sound) {
      Story::JSON::SavedData saved(store->prefs);
      sound = !saved.Level().empty();
    }
    if (!sound) {
      ++torn;
      ADD_FAILURE() << "kill " << k << ": " << error
                    << (log.Errors().empty() ? "" : log.Errors().front());
    }
  }
  std::cout << kills << " kills, " << duringPlay << " during play, " << torn << " torn stores\n";
  RecordProperty("kills", kills);
  RecordProperty("torn", torn);
  EXPECT_EQ(torn, 0);
  EXPECT_GT(duringPlay, 0) << "no kill landed while passages were being saved";
}

// Killed between a choice and its save, or anywhere else: the backlog kept ends with the passage
// the game resumes at, with no choice taken from it yet, so nothing is written twice next time.
TEST(KillDuringPlay, TheBacklogNeverRunsAheadOfTheSave) {
  ScratchFolder scratch;
  ScratchFolder data;
  std::mt19937 chance(2701);
  std::uniform_int_distribution<int> delayMillis(0, 200);
  fs::path moves = scratch / "moves.txt";
  fs::path out = scratch / "game.out";
  int checked = 0;
  for (int k = 0; k < 12; ++k) {
    std::ofstream(moves) << "random 400 " << k << "\n";
    pid_t game =
        StartGame({GameBinary().string(), "--front", "headless", "--data", data.Path().string(),
                   "--assets", AssetsFolder().string(), "--script", moves.string()},
                  out);
    ASSERT_GT(game, 0);
    for (int waited = 0; LinesIn(out) < 3 && waited < 5000; waited += 5) {
      usleep(5000);
    }
    usleep(static_cast<useconds_t>(delayMillis(chance)) * 1000);
    kill(game, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);

    std::vector<Platform::BacklogEntry> kept;
    {
      std::string error;
      auto store = App::OpenSaveStore(data.Path(), error);
      ASSERT_TRUE(store.has_value()) << error;
      kept = Platform::SqliteBacklogStore(store->prefs).Entries();
    }
    GameRun resumed = PlayMoves(scratch.Path(), data.Path(), "state\n");
    ASSERT_EQ(resumed.exitCode, 0) << resumed.Describe();
    std::vector<Json> state = resumed.Events("state");
    ASSERT_EQ(state.size(), 1U);
    if (kept.empty()) {
      continue; // killed before the first passage was shown
    }
    ++checked;
    SCOPED_TRACE("kill " + std::to_string(k));
    const std::string resumedText = state[0]["text"].get<std::string>();
    // A restart saves "Start" at once, before its change shows it: killed then, the save is
    // ahead of the backlog (never behind it), and the resumed launch adds "Start" once.
    const bool inRestart =
        state[0]["currentLevel"] == "Start" && Platform::ToUtf8(kept.back().text) != resumedText;
    if (!inRestart) {
      EXPECT_EQ(Platform::ToUtf8(kept.back().text), resumedText);
    }
    EXPECT_EQ(Platform::ToUtf8(kept.back().choice), "") << "a choice whose passage was not saved";
    std::vector<Platform::BacklogEntry> after;
    {
      std::string error;
      auto store = App::OpenSaveStore(data.Path(), error);
      ASSERT_TRUE(store.has_value()) << error;
      after = Platform::SqliteBacklogStore(store->prefs).Entries();
    }
    if (inRestart) {
      EXPECT_EQ(after.size(), std::min(kept.size() + 1, Platform::IBacklogStore::Capacity));
      EXPECT_EQ(Platform::ToUtf8(after.back().text), resumedText);
    } else {
      EXPECT_EQ(after.size(), kept.size()) << "the passage resumed at is not written again";
    }
  }
  EXPECT_GT(checked, 6);
}

} // namespace
} // namespace Orvanel::Testing
