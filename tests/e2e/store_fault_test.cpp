// The real game over a real preferences file that fails in the ways players' machines fail: a
// read-only file or folder, a full disk, a damaged header, a truncated file, random bytes. In
// every case the player is told (on the screen and on standard error, and the log keeps it),
// the state line says whether progress is saved, and nothing of the earlier save is lost.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "game_process.hpp"

namespace Orvanel::Testing {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Root writes through file modes; a read-only bind mount stops it too.
bool MakeReadOnly(const fs::path& path) {
  if (geteuid() != 0) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    return true;
  }
  if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return false;
  }
  if (mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    umount2(path.c_str(), MNT_DETACH);
    return false;
  }
  return true;
}

void MakeWritable(const fs::path& path) {
  if (geteuid() != 0) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    return;
  }
  umount2(path.c_str(), MNT_DETACH);
}

enum class Outcome {
  NotSaved, // the game plays on and says nothing is being saved
  Refused,  // the game does not start: exit 2 naming the folder
  SetAside, // the damaged store is moved aside and the game starts again, saving
};

struct FaultCase {
  const char* name;
  Outcome outcome;
  // Breaks the data folder holding a sound save; false when this machine cannot (skip).
  std::function<bool(const fs::path& data)> fault;
  std::function<void(const fs::path& data)> repair; // undoes what the fault did to the machine
  const char* told;                                 // in the banner, the notice, stderr, the log
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

fs::path Prefs(const fs::path& data) {
  return data / "prefs.sqlite3";
}

// Corrupts the closed database file in place.
std::function<bool(const fs::path&)> Damage(std::function<void(std::string&)> change) {
  return [change](const fs::path& data) {
    std::string bytes = ReadAll(Prefs(data));
    change(bytes);
    WriteAll(Prefs(data), bytes);
    return true;
  };
}

class StoreFaultTest : public ::testing::TestWithParam<FaultCase> {
protected:
  void TearDown() override {
    if (faulted && GetParam().repair) {
      GetParam().repair(data.Path());
    }
  }

  // A first session that leaves a save after one passage.
  void PlayFirstSession() {
    GameRun first = PlayMoves(scratch.Path(), data.Path(), "close\nchoose 1\n");
    ASSERT_EQ(first.exitCode, 0) << first.Describe();
    ASSERT_EQ(first.Events("passage").size(), 1U) << first.Describe();
    saved = first.Events("passage")[0]["currentLevel"];
  }

  ScratchFolder scratch;
  ScratchFolder data;
  std::string saved;
  bool faulted = false;
};

TEST_P(StoreFaultTest, ThePlayerIsToldAndTheEarlierSaveIsKept) {
  const FaultCase& c = GetParam();
  PlayFirstSession();
  std::string earlierBytes = ReadAll(Prefs(data.Path()));
  faulted = c.fault(data.Path());
  if (!faulted) {
    GTEST_SKIP() << "this machine cannot make that fault here";
  }
  if (c.outcome != Outcome::SetAside) {
    earlierBytes.clear(); // compared through --show-save below
  } else {
    earlierBytes = ReadAll(Prefs(data.Path())); // the damaged bytes, to be set aside as they are
  }

  // A damaged store's notice covers the choices until it is closed.
  GameRun run =
      PlayMoves(scratch.Path(), data.Path(),
                c.outcome == Outcome::SetAside ? "close\nchoose 1\nstate\n" : "choose 1\nstate\n");
  switch (c.outcome) {
  case Outcome::Refused:
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_TRUE(run.lines.empty()) << run.Describe();
    EXPECT_NE(run.errors.find(data.Path().string()), std::string::npos) << run.Describe();
    EXPECT_NE(run.errors.find(c.told), std::string::npos) << run.Describe();
    break;
  case Outcome::NotSaved: {
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const Json& start = run.lines.front();
    EXPECT_EQ(start["saved"], false) << start.dump();
    ASSERT_TRUE(start["banner"].is_string()) << start.dump();
    EXPECT_EQ(start["banner"].get<std::string>().rfind("Progress is not being saved: ", 0), 0U)
        << start.dump();
    EXPECT_NE(start["banner"].get<std::string>().find(c.told), std::string::npos);
    EXPECT_TRUE(run.Events("passage").empty()) << "a lost save reported as done";
    auto failed = run.Events("save_failed");
    ASSERT_EQ(failed.size(), 1U) << run.Describe();
    EXPECT_NE(failed[0]["reason"].get<std::string>().find(c.told), std::string::npos)
        << failed[0].dump();
    EXPECT_EQ(run.Events("state").at(0)["saved"], false);
    EXPECT_NE(run.errors.find(c.told), std::string::npos) << run.Describe();
    break;
  }
  case Outcome::SetAside: {
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const Json& start = run.lines.front();
    EXPECT_EQ(start["saved"], true);
    EXPECT_TRUE(start["banner"].is_null());
    ASSERT_TRUE(start["notice"].is_string()) << start.dump();
    EXPECT_NE(start["notice"].get<std::string>().find(c.told), std::string::npos);
    EXPECT_EQ(start["panels"]["firstLaunch"], false) << "the first-launch bonus is given again";
    EXPECT_EQ(start["diamonds"], 0);
    EXPECT_EQ(start["currentLevel"], "Start");
    EXPECT_NE(run.errors.find("is damaged"), std::string::npos) << run.Describe();
    EXPECT_EQ(run.Events("passage").size(), 1U) << run.Describe();
    EXPECT_EQ(run.Events("state").at(0)["saved"], true);
    EXPECT_TRUE(run.Events("state").at(0)["notice"].is_null()) << "a notice is shown once";
    break;
  }
  }
  if (c.repair) {
    c.repair(data.Path());
    faulted = false;
  }
  if (c.outcome == Outcome::SetAside) {
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(data.Path())) {
      std::string name = entry.path().filename().string();
      if (name.rfind("prefs.sqlite3.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
          name.find("-shm") == std::string::npos) {
        aside.push_back(entry.path());
      }
    }
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_TRUE(ReadAll(aside[0]) == earlierBytes) << "the damaged save changed";
    EXPECT_NE(run.lines.front()["notice"].get<std::string>().find(aside[0].filename().string()),
              std::string::npos);
  } else {
    EXPECT_EQ(SavedProgress(scratch.Path(), data.Path())["level"], saved);
  }
  if (c.outcome != Outcome::Refused) { // a folder that takes no file takes no log either
    std::string told = c.outcome == Outcome::SetAside ? "damaged" : c.told;
    EXPECT_NE(ReadAll(data / "orvanel.log").find(told), std::string::npos) << "not in the log";
  }
}

const std::vector<FaultCase>& Cases() {
  static const std::vector<FaultCase> cases{
      {"ReadOnlyFile", Outcome::NotSaved,
       [](const fs::path& data) { return MakeReadOnly(Prefs(data)); },
       [](const fs::path& data) { MakeWritable(Prefs(data)); }, "prefs.sqlite3 cannot be written"},
      {"ReadOnlyFolder", Outcome::Refused, [](const fs::path& data) { return MakeReadOnly(data); },
       [](const fs::path& data) { MakeWritable(data); }, "not writable"},
      {"HeaderByte18", Outcome::SetAside, Damage([](std::string& bytes) { bytes[18] = 3; }),
       nullptr, "set aside as"},
      {"Truncated", Outcome::SetAside,
       Damage([](std::string& bytes) { bytes.resize(bytes.size() / 2 + 50); }), nullptr,
       "set aside as"},
      {"RandomBytes", Outcome::SetAside, Damage([](std::string& bytes) {
         std::mt19937 random(12);
         for (char& b : bytes) {
           b = static_cast<char>(random());
         }
       }),
       nullptr, "set aside as"},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaultTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The disk fills up during play (a file-size limit on the game, the same for every machine): the
// saves that fit are told as saved, the first that does not fit turns the banner on, and every
// later passage tries again and says so. The last save that landed is what the next session
// finds; with room again, that session saves.
TEST(StoreFault, ADiskThatFillsUpDuringPlayIsToldAndTheLastGoodSaveIsKept) {
  if (!fs::exists("/usr/bin/prlimit")) {
    GTEST_SKIP() << "no prlimit to limit the game's file sizes with";
  }
  ScratchFolder scratch;
  ScratchFolder data;
  GameRun first = PlayMoves(scratch.Path(), data.Path(), "close\nchoose 1\n");
  ASSERT_EQ(first.exitCode, 0) << first.Describe();

  std::vector<std::string> game{"/usr/bin/prlimit",
                                "--fsize=32768:32768",
                                "--",
                                GameBinary().string(),
                                "--front",
                                "headless",
                                "--locale",
                                "en_US",
                                "--data",
                                data.Path().string(),
                                "--assets",
                                AssetsFolder().string(),
                                "--script"};
  fs::path moves = scratch / "moves.txt";
  WriteAll(moves, "random 12 5\nstate\n");
  game.push_back(moves.string());
  GameRun full = RunCommand(scratch.Path(), game);
  ASSERT_EQ(full.exitCode, 0) << full.Describe();
  EXPECT_EQ(full.lines.front()["saved"], true);
  std::string lastSaved;
  bool failing = false;
  for (const Json& line : full.lines) {
    if (line["event"] == "passage") {
      EXPECT_FALSE(failing) << "a save reported as done while the disk is full";
      EXPECT_EQ(line["saved"], true);
      EXPECT_TRUE(line["banner"].is_null());
      lastSaved = line["currentLevel"];
    } else if (line["event"] == "save_failed") {
      failing = true;
      EXPECT_EQ(line["reason"], "the disk is full");
      EXPECT_EQ(line["saved"], false);
      EXPECT_EQ(line["banner"], "Progress is not being saved: the disk is full");
    }
  }
  ASSERT_TRUE(failing) << full.Describe();
  EXPECT_GT(full.Events("save_failed").size(), 1U) << "each passage tries again";
  EXPECT_EQ(full.Events("state").at(0)["saved"], false);
  EXPECT_NE(ReadAll(data / "orvanel.log").find("could not be saved (the disk is full)"),
            std::string::npos);
  ASSERT_FALSE(lastSaved.empty()) << full.Describe();
  EXPECT_EQ(SavedProgress(scratch.Path(), data.Path())["level"], lastSaved);

  game.erase(game.begin(), game.begin() + 3); // room again
  GameRun roomy = RunCommand(scratch.Path(), game);
  ASSERT_EQ(roomy.exitCode, 0) << roomy.Describe();
  EXPECT_EQ(roomy.lines.front()["currentLevel"], lastSaved);
  EXPECT_TRUE(roomy.lines.front()["banner"].is_null());
  EXPECT_TRUE(roomy.Events("save_failed").empty()) << roomy.Describe();
  EXPECT_EQ(SavedProgress(scratch.Path(), data.Path())["level"],
            roomy.Events("passage").back()["currentLevel"]);
}

// A disk with no byte left before the game starts (a tmpfs of the test's own, where it may mount
// one): even reading needs room for the journal's index, so the game says so and stops, and the
// save is there once there is room.
TEST(StoreFault, ADiskFullBeforeTheStartStopsTheGameSayingSo) {
  ScratchFolder scratch;
  ScratchFolder data;
  if (geteuid() != 0 || mount("tmpfs", data.Path().c_str(), "tmpfs", 0, "size=4m") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  GameRun first = PlayMoves(scratch.Path(), data.Path(), "close\nchoose 1\n");
  ASSERT_EQ(first.exitCode, 0) << first.Describe();
  {
    std::ofstream fill(data / "fill", std::ios::binary);
    std::string block(64 * 1024, 'x');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  GameRun full = PlayMoves(scratch.Path(), data.Path(), "choose 1\n");
  fs::remove(data / "fill");
  EXPECT_EQ(full.exitCode, 2) << full.Describe();
  EXPECT_NE(full.errors.find("the disk is full"), std::string::npos) << full.Describe();
  EXPECT_EQ(SavedProgress(scratch.Path(), data.Path())["level"],
            first.Events("passage").at(0)["currentLevel"]);
  umount2(data.Path().c_str(), MNT_DETACH);
}

} // namespace
} // namespace Orvanel::Testing
