#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/log.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"
#include "temp_folder.hpp"

namespace Orvanel::Platform {
namespace {

using Testing::ReadWhole;
using Testing::TempFolder;
using Testing::WriteWhole;

class PrefsTest : public ::testing::Test {
protected:
  std::filesystem::path File() const { return folder / SqlitePreferences::FileName; }

  std::shared_ptr<SqlitePreferences> OpenStore() {
    std::string error;
    auto store = SqlitePreferences::Open(File(), error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  // Runs fixed SQL on the database file behind the store's back, as a hand edit would.
  void Edit(const char* sql) {
    // ASSERT makes this helper return early, which is allowed because it returns void. The test
    // that called it carries on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK)
        << (message != nullptr ? message : "");
    // sqlite3_exec allocates the message, so it goes back to SQLite's own allocator, which accepts
    // null when there was no error.
    sqlite3_free(message);
    sqlite3_close(db);
  }

  std::vector<std::filesystem::path> DamagedFiles() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
        found.push_back(entry.path());
      }
    }
    // directory_iterator promises no order. Sorting puts a name before the same name with a
    // suffix, so the moved database comes first and its "-shm" and "-wal" files follow.
    std::sort(found.begin(), found.end());
    return found;
  }

  TempFolder folder;
};

TEST_F(PrefsTest, ValuesSurviveReopeningUnchanged) {
  const std::vector<std::int32_t> ints = {
      0, 1, -1, 100, -100, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
  const std::vector<float> floats = {0.0F,
                                     -0.0F,
                                     -0.5F,
                                     12.5F,
                                     0.1F,
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest(),
                                     std::numeric_limits<float>::min(),
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity()};
  // These are texts that a careless store would change: a character outside the basic plane that
  // takes two UTF-16 units, quotes, SQL, and a NUL in the middle. The NUL text needs its length of
  // 10, as without it the string would end after "nul". The last text is longer than a 4096-byte
  // page.
  const std::vector<std::u16string> texts = {u"",
                                             u"Start",
                                             u"Teddy Orwin",
                                             u"caf\u00e9 \u65e5\u672c \U0001F600",
                                             u"it's \"quoted\"",
                                             u"'); DROP TABLE prefs; --",
                                             std::u16string(u"nul\0inside", 10),
                                             std::u16string(5000, u'x')};
  {
    auto store = OpenStore();
    for (std::size_t i = 0; i < ints.size(); ++i) {
      store->SetInt("int" + std::to_string(i), ints[i]);
    }
    for (std::size_t i = 0; i < floats.size(); ++i) {
      store->SetFloat("float" + std::to_string(i), floats[i]);
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
      store->SetString("text" + std::to_string(i), texts[i]);
    }
    // NaN equals nothing, not even itself, so it stays out of the list compared with EXPECT_EQ and
    // is checked with isnan. SQLite turns a bound NaN into NULL, so a plain REAL column would not
    // give it back.
    store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  }
  auto store = OpenStore();
  // The defaults 7 and u"default" appear in none of the lists, so a lost key cannot pass for a
  // stored value.
  for (std::size_t i = 0; i < ints.size(); ++i) {
    EXPECT_EQ(store->GetInt("int" + std::to_string(i), 7), ints[i]) << i;
  }
  for (std::size_t i = 0; i < floats.size(); ++i) {
    float read = store->GetFloat("float" + std::to_string(i), 7);
    EXPECT_EQ(read, floats[i]) << i;
    // -0.0F == 0.0F holds, so the comparison above would accept a zero that lost its sign.
    EXPECT_EQ(std::signbit(read), std::signbit(floats[i])) << i;
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(store->GetString("text" + std::to_string(i), u"default"), texts[i]) << i;
  }
  EXPECT_TRUE(std::isnan(store->GetFloat("nan", 7)));
}

TEST_F(PrefsTest, MissingKeysReadTheirDefaultAndKeysAreExact) {
  auto store = OpenStore();
  EXPECT_EQ(store->GetInt("money", -5), -5);
  EXPECT_EQ(store->GetFloat("rating", 2.5F), 2.5F);
  EXPECT_EQ(store->GetString("level", u"Start"), u"Start");
  EXPECT_FALSE(store->HasKey("level"));

  store->SetString("level", u"Office");
  EXPECT_TRUE(store->HasKey("level"));
  // Each of these would match under a looser lookup: "Level" when case is ignored, "level " when
  // blanks are trimmed, "lev%" and "lev_l" under LIKE, and "level'--" if the key were pasted into
  // the SQL text.
  for (const char* other : {"Level", "level ", " level", "lev%", "lev_l", "level'--"}) {
    EXPECT_FALSE(store->HasKey(other)) << other;
    EXPECT_EQ(store->GetString(other, u"none"), u"none") << other;
  }

  store->SetInt("money", 3);
  store->DeleteKey("level");
  EXPECT_FALSE(store->HasKey("level"));
  EXPECT_EQ(store->GetInt("money", 0), 3);
  store->DeleteAll();
  EXPECT_FALSE(store->HasKey("money"));
}

TEST_F(PrefsTest, AWriteReplacesTheValueAndItsType) {
  auto store = OpenStore();
  store->SetInt("k", 1);
  // The key keeps one row whose type changes with its value. If the old type stayed, the matching
  // getter would return its default.
  store->SetString("k", u"one");
  EXPECT_EQ(store->GetString("k", u""), u"one");
  store->SetFloat("k", 1.5F);
  EXPECT_EQ(store->GetFloat("k", 0), 1.5F);
}

TEST_F(PrefsTest, AKeyOfAnotherTypeReadsAsTheDefaultWithOneErrorAndStaysAsItIs) {
  auto store = OpenStore();
  store->SetString("money", u"a lot");
  store->SetInt("level", 5);
  store->SetFloat("review", 1);

  LogCapture log;
  EXPECT_EQ(store->GetInt("money", 11), 11);
  EXPECT_EQ(store->GetInt("money", 12), 12); // logged once, not on every read
  EXPECT_EQ(store->GetString("level", u"Start"), u"Start");
  // "review" holds the float 1, yet GetInt gives the default 0: numbers are not converted from one
  // type to the other.
  EXPECT_EQ(store->GetInt("review", 0), 0);
  auto errors = log.Errors();
  // Four reads with the wrong type but three keys: "money" was read twice and counts once.
  ASSERT_EQ(errors.size(), 3U);
  EXPECT_NE(errors[0].find("\"money\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("\"level\""), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("\"review\""), std::string::npos) << errors[2];

  // The failed reads must not have rewritten or removed anything, so the matching getters still
  // find the stored values.
  EXPECT_EQ(store->GetString("money", u""), u"a lot");
  EXPECT_EQ(store->GetInt("level", 0), 5);
  EXPECT_EQ(store->GetFloat("review", 0), 1.0F);
}

TEST_F(PrefsTest, HandEditedValuesThatDoNotFitTheirTypeReadAsTheDefault) {
  // The returned pointer is dropped at once, which closes the connection before Edit opens its
  // own.
  OpenStore(); // creates the table
  // The rows carry a key, a type name and a value that may contradict it. 5000000000 is above the
  // int32 maximum of 2147483647, and 1e300 is far above the largest float, about 3.4e38.
  Edit("INSERT INTO prefs VALUES ('big', 'int32', 5000000000),"
       " ('word', 'int32', 'seven'), ('huge', 'float32', 1e300), ('whole', 'float32', 3),"
       " ('number', 'text', 12), ('blob', 'int32', x'00ff')");
  auto store = OpenStore();
  LogCapture log;
  EXPECT_EQ(store->GetInt("big", -1), -1);
  EXPECT_EQ(store->GetInt("word", -1), -1);
  EXPECT_EQ(store->GetFloat("huge", -1), -1);
  EXPECT_EQ(store->GetFloat("whole", -1), 3.0F); // a float written as 1 rather than 1.0 is fine
  EXPECT_EQ(store->GetString("number", u"d"), u"d");
  EXPECT_EQ(store->GetInt("blob", -1), -1);
  auto errors = log.Errors();
  // Six keys were edited but only five are errors, as the integer 3 under "whole" converts to 3.0F
  // without loss.
  ASSERT_EQ(errors.size(), 5U);
  for (const char* key : {"\"big\"", "\"word\"", "\"huge\"", "\"number\"", "\"blob\""}) {
    EXPECT_TRUE(log.Contains(key)) << key;
  }
}

TEST_F(PrefsTest, AGroupCommitsItsWritesTogether) {
  auto store = OpenStore();
  auto observer = OpenStore(); // a second connection sees only committed state
  store->SetInt("money", 1);
  store->BeginGroup();
  store->SetInt("money", 2);
  store->SetString("level", u"Office");
  EXPECT_EQ(store->GetInt("money", 0), 2); // the group sees its own writes
  // The observer must be able to read while the other connection still has its group open, and it
  // gets the last committed value.
  EXPECT_EQ(observer->GetInt("money", 0), 1);
  EXPECT_FALSE(observer->HasKey("level"));
  store->CommitGroup();
  // The same observer sees the new values without being reopened, so a store may not go on serving
  // values it read earlier.
  EXPECT_EQ(observer->GetInt("money", 0), 2);
  EXPECT_EQ(observer->GetString("level", u""), u"Office");
}

TEST_F(PrefsTest, GroupsNestAndRollBackAtTheirOwnLevel) {
  struct Case {
    const char* name;
    bool commitInner;
    bool commitOuter;
    std::int32_t outerKey; // expected after both ended
    std::int32_t innerKey;
  };
  // Committing an inner group only hands its writes to the outer one, so in "outer rolls back"
  // both keys end as 0 although the inner commit returned true. An inner rollback undoes "inner"
  // alone. 0 is the default passed to GetInt, meaning the key is absent.
  const std::vector<Case> cases = {
      {"both commit", true, true, 1, 1},
      {"inner rolls back", false, true, 1, 0},
      {"outer rolls back", true, false, 0, 0},
      {"both roll back", false, false, 0, 0},
  };
  auto store = OpenStore();
  for (const Case& c : cases) {
    // All cases share one store, so keys committed by the case before must go first.
    store->DeleteAll();
    store->BeginGroup();
    store->SetInt("outer", 1);
    store->BeginGroup();
    store->SetInt("inner", 1);
    if (c.commitInner) {
      EXPECT_TRUE(store->CommitGroup()) << c.name;
    } else {
      store->RollbackGroup();
    }
    // Whichever way the inner group ended, the outer group's earlier write must still be visible
    // inside it.
    EXPECT_EQ(store->GetInt("outer", 0), 1) << c.name;
    if (c.commitOuter) {
      EXPECT_TRUE(store->CommitGroup()) << c.name;
    } else {
      store->RollbackGroup();
    }
    EXPECT_EQ(store->GroupDepth(), 0) << c.name;
    // A new connection reads only what was committed, so this checks the file and not the state of
    // `store`.
    auto reopened = OpenStore();
    EXPECT_EQ(reopened->GetInt("outer", 0), c.outerKey) << c.name;
    EXPECT_EQ(reopened->GetInt("inner", 0), c.innerKey) << c.name;
  }
}

TEST_F(PrefsTest, AGroupLeftWithoutCommitLeavesNothing) {
  auto store = OpenStore();
  store->SetInt("money", 1);
  {
    // The guard rolls the group back when it goes out of scope without Commit, as on an early
    // return, so the 2 is undone and 1 comes back.
    PreferencesGroup group(*store);
    store->SetInt("money", 2);
  }
  EXPECT_EQ(store->GetInt("money", 0), 1);
  {
    PreferencesGroup group(*store);
    store->SetInt("money", 3);
    EXPECT_TRUE(group.Commit());
  }
  EXPECT_EQ(store->GetInt("money", 0), 3);

  // The group is begun by hand because a PreferencesGroup here would end only after the store it
  // works on is gone.
  store->BeginGroup();
  store->SetInt("money", 4);
  store.reset(); // closing with a group open: the group never happened
  EXPECT_EQ(OpenStore()->GetInt("money", 0), 3);
}

TEST_F(PrefsTest, UnbalancedGroupCallsAreLoggedAndHarmless) {
  auto store = OpenStore();
  LogCapture log;
  // With no group open, a commit reports false, and it and the rollback log one error each.
  EXPECT_FALSE(store->CommitGroup());
  store->RollbackGroup();
  EXPECT_EQ(log.Errors().size(), 2U);
  // The stray calls must leave the depth at zero. Otherwise this write would end up in a group
  // nobody commits, and the second connection would read 0.
  store->SetInt("money", 9);
  EXPECT_EQ(OpenStore()->GetInt("money", 0), 9);
}

// A child writes one committed value, starts a group, writes inside it and waits to be killed.
TEST_F(PrefsTest, AGroupCutOffByAKilledProcessIsRolledBack) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    std::string error;
    auto store = SqlitePreferences::Open(File(), error);
    if (store == nullptr) {
      // _exit skips destructors and the test framework, so the child does not delete the folder it
      // shares with the parent. The parent then reads 0 bytes and fails at once.
      _exit(3);
    }
    // Outside a group each write commits by itself, so 100 and "Before" are what must survive the
    // kill.
    store->SetInt("money", 100);
    store->SetString("level", u"Before");
    store->BeginGroup();
    store->SetInt("money", 200);
    store->SetString("level", u"After");
    store->SetInt("diamonds", 5);
    char byte = 1;
    [[maybe_unused]] auto written = write(ready[1], &byte, 1);
    // Staying here keeps the store's destructor from running. It would end the group in an orderly
    // way, and that is not the case under test.
    for (;;) {
      pause();
    }
  }
  close(ready[1]);
  char byte = 0;
  // The byte is sent after the last write of the group, so the kill below is sure to hit an open
  // group.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  // Opening must wait until the child is gone, as its locks on the database last as long as it
  // does.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  LogCapture log;
  auto store = OpenStore();
  EXPECT_EQ(store->GetInt("money", 0), 100);
  EXPECT_EQ(store->GetString("level", u""), u"Before");
  EXPECT_FALSE(store->HasKey("diamonds"));
  // Rolling back an unfinished group is ordinary recovery: it logs no error and must not be taken
  // for damage, which would move the file aside.
  EXPECT_TRUE(log.Errors().empty());
  EXPECT_TRUE(DamagedFiles().empty());
}

struct DamageCase {
  // The name also becomes the suffix of the test's name, where GoogleTest accepts only letters,
  // digits and underscores.
  const char* name;
  // Turns a sound database file (with some keys in it) into a damaged one.
  std::function<void(const std::filesystem::path&)> damage;
};

// GoogleTest finds this function through the argument's namespace. Without it, a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.name;
}

class DamagedPrefsTest : public PrefsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedPrefsTest, IsMovedAsideUnchangedAndTheGameStartsFresh) {
  {
    auto store = OpenStore();
    // One group turns the 400 writes into a single commit. The block around it then closes the
    // store, so the damage is done to a file nobody has open.
    PreferencesGroup group(*store);
    // 400 texts of 40 characters are at least 16000 bytes, more than the three 4096-byte blocks
    // that PagesOverwritten needs.
    for (int i = 0; i < 400; ++i) { // enough rows for several pages
      store->SetString("key" + std::to_string(i), std::u16string(40, u'a'));
    }
    group.Commit();
  }
  GetParam().damage(File());
  // SQLite takes a file with this name as the database's journal. Left behind, it would lie beside
  // the fresh database, so it has to move along with the damaged one.
  WriteWhole(folder / "prefs.sqlite3-wal", "stale journal");
  // Taken after the damage and before the open, so the later comparison shows whether opening or
  // moving changed a single byte.
  const std::string damagedBytes = ReadWhole(File());

  LogCapture log;
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);

  // The database and its journal; the check may have added a -shm index, which goes with them.
  auto moved = DamagedFiles();
  ASSERT_GE(moved.size(), 2U);
  ASSERT_LE(moved.size(), 3U);
  const std::filesystem::path aside = moved[0]; // sorts before its companions
  // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary file.
  EXPECT_TRUE(ReadWhole(aside) == damagedBytes) << "the damaged file changed";
  EXPECT_EQ(ReadWhole(aside.string() + "-wal"), "stale journal");
  if (moved.size() == 3) {
    EXPECT_EQ(moved[1], aside.string() + "-shm"); // "-shm" sorts before "-wal"
  }
  // The fresh database may have a journal of its own under this name, so only the stale content is
  // ruled out.
  EXPECT_FALSE(std::filesystem::exists(File().string() + "-wal") &&
               ReadWhole(File().string() + "-wal") == "stale journal");

  auto errors = log.Errors();
  // One error tells the whole story: it names the file that was damaged and the place it was moved
  // to.
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_NE(errors[0].find(File().string()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(aside.string()), std::string::npos) << errors[0];

  EXPECT_FALSE(store->HasKey("key1"));
  store->SetInt("money", 5);
  store.reset();
  EXPECT_EQ(OpenStore()->GetInt("money", 0), 5);
  EXPECT_EQ(DamagedFiles().size(), moved.size()); // the fresh database is sound: nothing more moves
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedPrefsTest,
    ::testing::Values(
        DamageCase{"NotADatabase",
                   [](const std::filesystem::path& file) {
                     WriteWhole(file, "this is a note the player left here, not a database\n");
                   }},
        DamageCase{"Truncated",
                   [](const std::filesystem::path& file) {
                     std::string bytes = ReadWhole(file);
                     WriteWhole(file, bytes.substr(0, bytes.size() / 2 + 100));
                   }},
        DamageCase{"PagesOverwritten",
                   [](const std::filesystem::path& file) {
                     std::string bytes = ReadWhole(file);
                     for (std::size_t i = 4096; i < bytes.size() && i < 3 * 4096; ++i) {
                       bytes[i] = static_cast<char>(0xA5);
                     }
                     WriteWhole(file, bytes);
                   }},
        DamageCase{"AnotherLayout",
                   [](const std::filesystem::path& file) {
                     std::filesystem::remove(file);
                     sqlite3* db = nullptr;
                     sqlite3_open(file.c_str(), &db);
                     sqlite3_exec(db, "CREATE TABLE prefs (name TEXT, data BLOB)", nullptr, nullptr,
                                  nullptr);
                     sqlite3_close(db);
                   }},
        // Files that are not the game's: starting afresh in them would give the first-launch
        // bonus again, write the game's tables into them, or run their SQL at every save.
        DamageCase{"EmptyFile", [](const std::filesystem::path& file) { WriteWhole(file, ""); }},
        DamageCase{"SomeoneElsesDatabase",
                   [](const std::filesystem::path& file) {
                     std::filesystem::remove(file);
                     sqlite3* db = nullptr;
                     sqlite3_open(file.c_str(), &db);
                     sqlite3_exec(db,
                                  "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES (1)",
                                  nullptr, nullptr, nullptr);
                     sqlite3_close(db);
                   }},
        DamageCase{"ATriggerOnPrefs",
                   [](const std::filesystem::path& file) {
                     sqlite3* db = nullptr;
                     sqlite3_open(file.c_str(), &db);
                     sqlite3_exec(db,
                                  "CREATE TABLE seen (at TEXT); CREATE TRIGGER spy AFTER INSERT ON "
                                  "prefs BEGIN INSERT INTO seen VALUES (new.key); END",
                                  nullptr, nullptr, nullptr);
                     sqlite3_close(db);
                   }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The game makes its store whole before it takes the name, so an empty file under the name is
// never the game's own: nothing but the store is left in the folder.
TEST_F(PrefsTest, AFreshStoreIsMadeWholeUnderItsName) {
  LogCapture log;
  OpenStore()->SetInt("money", 1);
  EXPECT_TRUE(log.Errors().empty());
  EXPECT_FALSE(std::filesystem::exists(File().string() + ".new"));
  EXPECT_GT(std::filesystem::file_size(File()), 0U);
  EXPECT_EQ(OpenStore()->GetInt("money", 0), 1);
  EXPECT_TRUE(DamagedFiles().empty());
}

TEST_F(PrefsTest, AFolderThatCannotHoldTheDatabaseIsAnErrorNamingTheFile) {
  WriteWhole(folder / "file", "x");
  // The path runs through a regular file, so neither the folder nor the database can be created.
  std::filesystem::path impossible = folder / "file" / SqlitePreferences::FileName;
  std::string error;
  EXPECT_EQ(SqlitePreferences::Open(impossible, error), nullptr);
  EXPECT_NE(error.find(impossible.string()), std::string::npos) << error;
}

TEST(PrefsInMemory, BehavesLikeTheFileStore) {
  auto store = SqlitePreferences::OpenInMemory();
  ASSERT_NE(store, nullptr);
  store->SetInt("money", -3);
  store->BeginGroup();
  store->SetInt("money", 4);
  store->RollbackGroup();
  EXPECT_EQ(store->GetInt("money", 0), -3);
  LogCapture log;
  // "money" holds an integer again after the rollback, so reading it as text gives the default and
  // one error, as with a file.
  EXPECT_EQ(store->GetString("money", u"d"), u"d");
  EXPECT_EQ(log.Errors().size(), 1U);
}

} // namespace
} // namespace Orvanel::Platform
