// The backlog in its own table of the preferences database: what a later launch reads back, its
// limit, the caption of the choice taken, and erasing it.
#include <gtest/gtest.h>

#include <string>

#include "platform/backlog_store.hpp"
#include "platform/sqlite/sqlite_backlog_store.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"
#include "temp_folder.hpp"

namespace Orvanel::Platform {
namespace {

using Testing::TempFolder;

// EXPECT is used because ASSERT needs a function returning void. A failed open is therefore
// recorded as a failure, and the null pointer still goes back to the caller.
std::shared_ptr<SqlitePreferences> Open(const TempFolder& folder) {
  std::string error;
  auto prefs = SqlitePreferences::Open(folder / SqlitePreferences::FileName, error);
  EXPECT_NE(prefs, nullptr) << error;
  return prefs;
}

// The letter repeats every 26 entries, but neighbours differ, so a limit that is off by one shows:
// 36 gives "Passage K", 37 "Passage L" and 38 "Passage M".
BacklogEntry Numbered(std::size_t i) {
  return {u"Ines",
          u"Passage " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
              u"\n\nIt goes on.",
          u""};
}

TEST(BacklogStore, KeepsTheEntriesAndTheChoiceTakenAcrossReopeningApartFromPrefs) {
  TempFolder folder;
  const BacklogEntry odd{u"Caf\u00E9 ' ; DROP TABLE prefs; --", u"\u00AB Quoted \u00BB", u""};
  {
    auto prefs = Open(folder);
    SqliteBacklogStore store(prefs);
    // With no entry yet, setting a choice succeeds and adds nothing: the list read back below has
    // just two entries.
    EXPECT_TRUE(store.SetLastChoice(u"nothing to set yet"));
    EXPECT_TRUE(store.Append({u"You", u"3:07 a.m.", u""}));
    // The choice goes to the newest entry at the time of the call, so `odd`, appended afterwards,
    // keeps its empty one.
    EXPECT_TRUE(store.SetLastChoice(u"Send it"));
    EXPECT_TRUE(store.Append(odd)); // a name and a text, never SQL
    prefs->SetInt("money", 5);
  }
  auto prefs = Open(folder);
  SqliteBacklogStore store(prefs);
  EXPECT_EQ(store.Entries(), (std::vector<BacklogEntry>{{u"You", u"3:07 a.m.", u"Send it"}, odd}));
  EXPECT_EQ(prefs->GetInt("money", 0), 5) << "the saved keys are untouched";
  EXPECT_TRUE(store.Clear());
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_EQ(prefs->GetInt("money", 0), 5);
}

TEST(BacklogStore, KeepsTheLastFiveHundredInMemoryAndOnDisk) {
  TempFolder folder;
  auto prefs = Open(folder);
  SqliteBacklogStore disk(prefs);
  MemoryBacklogStore memory;
  // Writing 37 more than the limit pushes out entries 0 to 36, so number 37 becomes the oldest one
  // left.
  const std::size_t written = IBacklogStore::Capacity + 37;
  for (std::size_t i = 0; i < written; ++i) {
    ASSERT_TRUE(disk.Append(Numbered(i)));
    ASSERT_TRUE(memory.Append(Numbered(i)));
  }
  // Both stores are held to the same expectations through their interface. The casts give the
  // braced list one element type.
  for (IBacklogStore* store :
       {static_cast<IBacklogStore*>(&disk), static_cast<IBacklogStore*>(&memory)}) {
    std::vector<BacklogEntry> kept = store->Entries();
    ASSERT_EQ(kept.size(), IBacklogStore::Capacity);
    EXPECT_EQ(kept.front(), Numbered(37)) << "the oldest went first";
    EXPECT_EQ(kept.back(), Numbered(written - 1));
  }
}

} // namespace
} // namespace Orvanel::Platform
