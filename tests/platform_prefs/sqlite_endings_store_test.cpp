// The endings found and the run's counters in their own tables of the preferences database.
#include <gtest/gtest.h>

#include "platform/sqlite/sqlite_endings_store.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"
#include "temp_folder.hpp"

namespace Orvanel::Platform {
namespace {

using Testing::TempFolder;

// Each test runs on a fixture object of its own and so on an empty folder. The folder is a member,
// so it outlives the stores local to a test body, and they are closed before the files are
// deleted.
class EndingsStoreTest : public ::testing::Test {
protected:
  std::shared_ptr<SqlitePreferences> Open() {
    std::string error;
    auto prefs = SqlitePreferences::Open(folder / SqlitePreferences::FileName, error);
    EXPECT_NE(prefs, nullptr) << error;
    return prefs;
  }
  TempFolder folder;
};

TEST_F(EndingsStoreTest, KeepsEndingsInTheOrderFoundAndCountersAcrossReopeningApartFromPrefs) {
  {
    auto prefs = Open();
    SqliteEndingsStore store(prefs);
    EXPECT_TRUE(store.AddFound(u"Two Towers"));
    EXPECT_TRUE(store.AddFound(u"The Golden Cage"));
    EXPECT_TRUE(store.AddFound(u"Two Towers"));                         // found again: listed once
    EXPECT_TRUE(store.AddFound(u"Caf\u00E9 ' ; DROP TABLE prefs; --")); // a name, never SQL
    EXPECT_TRUE(store.SetCounter("passages", 28));
    // A second write replaces the first: 28 and then 29 must read back as 29, neither summed nor
    // kept twice.
    EXPECT_TRUE(store.SetCounter("passages", 29));
    // A counter that was never set is nullopt, which keeps it apart from one set to 0.
    EXPECT_EQ(store.Counter("choices"), std::nullopt);
    prefs->SetInt("money", 5);
  }
  auto prefs = Open();
  SqliteEndingsStore store(prefs);
  EXPECT_EQ(store.Found(), (std::vector<std::u16string>{u"Two Towers", u"The Golden Cage",
                                                        u"Caf\u00E9 ' ; DROP TABLE prefs; --"}));
  EXPECT_EQ(store.Counter("passages"), 29);
  EXPECT_EQ(prefs->GetInt("money", 0), 5);
  EXPECT_FALSE(prefs->HasKey("passages")) << "not among the story's saved keys";

  EXPECT_TRUE(store.Clear());
  EXPECT_TRUE(store.Found().empty());
  EXPECT_EQ(store.Counter("passages"), std::nullopt);
  EXPECT_EQ(prefs->GetInt("money", 0), 5) << "clearing the endings leaves the prefs alone";
}

TEST_F(EndingsStoreTest, TakesPartInAGroupOfThePreferences) {
  auto prefs = Open();
  SqliteEndingsStore store(prefs);
  ASSERT_TRUE(store.AddFound(u"Lights Out"));
  // The endings store was built on this same `prefs`, so its Clear falls inside the group opened
  // here, and rolling the group back brings back the ending together with the money.
  prefs->BeginGroup();
  prefs->SetInt("money", 0);
  store.Clear();
  prefs->RollbackGroup();
  EXPECT_EQ(store.Found(), (std::vector<std::u16string>{u"Lights Out"}))
      << "a reset that did not commit keeps the endings";

  // The same steps with a commit, which shows that Clear does take effect inside a group and that
  // the rollback above was what saved the ending.
  prefs->BeginGroup();
  store.Clear();
  EXPECT_TRUE(prefs->CommitGroup());
  EXPECT_TRUE(store.Found().empty());
}

} // namespace
} // namespace Orvanel::Platform
