/*
 * Runs the commands that show and erase a save against a real folder, checking exit codes and both
 * output streams. WithSaved and Endings prepare or inspect the folder by opening its store, and
 * they release it before returning, because the commands open the same folder themselves and are
 * refused while it is held. Exit code 0 means done, 1 that the player did not confirm, and 2 that
 * the folder or its store could not be used.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "../platform_prefs/temp_folder.hpp"
#include "app/save_commands.hpp"
#include "platform/log.hpp"
#include "platform/sqlite/sqlite_endings_store.hpp"
#include "save/saved_data.hpp"

namespace Orvanel::App {
namespace {

using Story::JSON::SavedData;

class SaveCommandsTest : public ::testing::Test {
protected:
  // Runs `change` on the folder's store and lets the folder go again.
  void WithSaved(const std::function<void(SavedData&)>& change) {
    std::string error;
    // The store holds the folder for as long as this local lives. Keeping it beyond the helper
    // would make the next command fail with exit code 2.
    auto store = OpenSaveStore(folder.Path(), error);
    ASSERT_TRUE(store) << error;
    SavedData saved(store->prefs);
    change(saved);
  }

  // ordered_json keeps the keys as they were printed, while plain nlohmann::json would sort them
  // and hide a wrong order.
  nlohmann::ordered_json Shown() {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(ShowSave(folder.Path(), out, err), 0) << err.str();
    return nlohmann::ordered_json::parse(out.str());
  }

  // The endings found in the folder, after `change` (if any) has run on them.
  std::vector<std::u16string> Endings(const std::function<void(Platform::IEndingsStore&)>& change) {
    std::string error;
    auto store = OpenSaveStore(folder.Path(), error);
    EXPECT_TRUE(store) << error;
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded above
    // and an empty list is returned before the null store is touched.
    if (!store) {
      return {};
    }
    Platform::SqliteEndingsStore endings(store->prefs);
    if (change) {
      change(endings);
    }
    return endings.Found();
  }

  Testing::TempFolder folder;
};

TEST_F(SaveCommandsTest, ShowSavePrintsEveryKeyInOrderWithDefaultsOnAFreshFolder) {
  auto shown = Shown();
  ASSERT_TRUE(shown.is_object());
  std::vector<std::string> keys;
  for (const auto& [key, value] : shown.items()) {
    keys.push_back(key);
  }
  std::vector<std::string> expected;
  for (const auto& key : SavedData::Keys()) {
    expected.emplace_back(key.key);
  }
  // Comparing whole lists catches a missing key, an extra one and a wrong order alike.
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(shown["level"], "Start");
  EXPECT_EQ(shown["designer"], "designer_cheap");
  EXPECT_EQ(shown["office"], "");
  EXPECT_TRUE(shown["money"].is_number_integer());
  EXPECT_TRUE(shown["rating"].is_number());
  EXPECT_EQ(shown["money"], 0);
  EXPECT_EQ(shown["review"], 0);
}

TEST_F(SaveCommandsTest, ShowSavePrintsStoredValuesAsTheyAre) {
  WithSaved([](SavedData& saved) {
    saved.Level(u"Caf\u00e9 \"Nord\"");
    // The smallest int32 is written as a difference because 2147483648 alone does not fit an int.
    saved.Money(-2147483647 - 1);
    saved.Rating(12.1F);
    saved.Diamonds(15);
  });
  auto shown = Shown();
  EXPECT_EQ(shown["level"], "Caf\xc3\xa9 \"Nord\""); // UTF-8 in the output
  EXPECT_EQ(shown["money"], -2147483648LL);
  EXPECT_EQ(shown["diamonds"], 15);
  EXPECT_EQ(shown["rating"].get<double>(), 12.1) << "the float's shortest text, not 12.1000003";
}

TEST_F(SaveCommandsTest, EraseProgressAsksAndErasesOnlyOnYes) {
  struct Case {
    const char* name;
    bool yes;
    const char* answer;
    int exitCode;
    bool erased;
  };
  // Only the full word "yes" confirms. "y" and an input that ends at once both count as a refusal,
  // with exit code 1 and nothing erased.
  const std::vector<Case> cases = {
      {"--yes", true, "", 0, true},          {"typed yes", false, "yes\n", 0, true},
      {"typed no", false, "no\n", 1, false}, {"typed y", false, "y\n", 1, false},
      {"no answer", false, "", 1, false},
  };
  for (const Case& c : cases) {
    // Written anew for each case, as the case before may have erased it.
    WithSaved([](SavedData& saved) {
      saved.Level(u"Office");
      saved.Diamonds(9);
      saved.Review(1);
      saved.ChoosingClothes(u"red");
    });
    Endings([](Platform::IEndingsStore& endings) { endings.AddFound(u"Lights Out"); });
    std::istringstream in(c.answer);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(EraseProgress(folder.Path(), c.yes, in, out, err), c.exitCode) << c.name;
    // The question must appear exactly when --yes is not given: with `yes` true, both sides are
    // false.
    EXPECT_EQ(out.str().find("Type \"yes\"") != std::string::npos, !c.yes) << c.name;
    WithSaved([&](SavedData& saved) {
      EXPECT_EQ(saved.Level(), c.erased ? u"Start" : u"Office") << c.name;
      EXPECT_EQ(saved.Diamonds(), c.erased ? 0 : 9) << c.name;
      EXPECT_EQ(saved.Review(), c.erased ? 0 : 1) << c.name;
      EXPECT_EQ(saved.ChoosingClothes(), u"red") << c.name << ": the full reset leaves it";
    });
    // An empty function means no change, so this only reads the list.
    EXPECT_EQ(Endings({}).empty(), c.erased) << c.name << ": the endings found go with it";
  }
}

TEST_F(SaveCommandsTest, ToolsRefuseAFolderAGameHolds) {
  std::string error;
  // `game` lives to the end of the test, so both commands meet a folder that is held, here by the
  // same process.
  auto game = OpenSaveStore(folder.Path(), error);
  ASSERT_TRUE(game) << error;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(ShowSave(folder.Path(), out, err), 2);
  EXPECT_NE(err.str().find(folder.Path().string()), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("in use by another orvanel"), std::string::npos) << err.str();
  std::istringstream in;
  EXPECT_EQ(EraseProgress(folder.Path(), true, in, out, err), 2);
  // Neither command may print part of a save or a question before it finds the folder taken.
  EXPECT_TRUE(out.str().empty());
}

TEST_F(SaveCommandsTest, AFolderThatCannotBeMadeIsExitTwoNamingIt) {
  Testing::WriteWhole(folder / "file", "x");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(ShowSave(folder / "file", out, err), 2);
  EXPECT_NE(err.str().find((folder / "file").string()), std::string::npos) << err.str();
}

TEST_F(SaveCommandsTest, ADamagedDatabaseIsMovedAsideAndShowSaveShowsAFreshStart) {
  // Written before anything opens the folder, so the command itself is the first to meet the
  // damage.
  Testing::WriteWhole(folder / "prefs.sqlite3", "not a database at all");
  Platform::LogCapture log;
  auto shown = Shown();
  EXPECT_EQ(shown["level"], "Start");
  ASSERT_EQ(log.Errors().size(), 1U);
  EXPECT_NE(log.Errors()[0].find("damaged"), std::string::npos);
}

TEST_F(SaveCommandsTest, WhatOpeningSaysReachesStderrAndTheLog) {
  // No LogCapture is set up here, so the message takes its usual way to the error stream and to
  // the log file in the save folder.
  Testing::WriteWhole(folder / "prefs.sqlite3", "not a database at all");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(ShowSave(folder.Path(), out, err), 0);
  EXPECT_NE(err.str().find("is damaged"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("prefs.sqlite3.damaged-"), std::string::npos) << err.str();
  EXPECT_NE(Testing::ReadWhole(folder / "orvanel.log").find("is damaged"), std::string::npos);
  // The fresh store does not give the first-launch bonus again: the game had it.
  EXPECT_EQ(Shown()["launchFirstTime"], 1);
  EXPECT_TRUE(std::filesystem::exists(folder / SetAsideMarkerName));
}

TEST_F(SaveCommandsTest, AStoreThatCannotBeWrittenErasesNothingAndExitsTwo) {
  Shown(); // creates the store
  std::filesystem::path file = folder / "prefs.sqlite3";
  bool readOnly = false;
  if (geteuid() != 0) {
    // Only the owner's write right is taken away. The file can still be read, so the failure comes
    // from writing and not from a missing store.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    readOnly = true;
  } else { // root writes through file modes: a read-only bind mount stops it
    // Two steps are needed because Linux ignores the read-only flag on the first bind mount and
    // applies it only on a remount. Without the right to mount, as in many containers, the test is
    // skipped.
    readOnly =
        mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        mount(nullptr, file.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  if (!readOnly) {
    GTEST_SKIP() << "cannot make the file read-only here";
  }
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in;
  int code = EraseProgress(folder.Path(), true, in, out, err);
  if (geteuid() == 0) {
    // A mount point cannot be deleted, so the mount has to go before TempFolder cleans up.
    // MNT_DETACH works even if the file is still in use.
    umount2(file.c_str(), MNT_DETACH);
  }
  EXPECT_EQ(code, 2);
  EXPECT_NE(err.str().find("prefs.sqlite3 cannot be written"), std::string::npos) << err.str();
  // Standard output stays empty, so nothing there can be taken for a finished erase.
  EXPECT_TRUE(out.str().empty()) << out.str();
}

} // namespace
} // namespace Orvanel::App
