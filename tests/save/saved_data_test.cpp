/*
 * Checks that SavedData reads and writes its table of typed keys through a preferences store with
 * the right defaults, grouping and lifetime. The fixture puts a recorder between SavedData and an
 * in-memory SQLite store, so a test can look both at the values that come back and at the exact
 * sequence of writes and group calls. Two hand-written tables, the accessor pairs and the expected
 * keys, are matched against SavedData::Keys(), so a key missing from either one fails a test. The
 * last two tests leave the fixture and cover an object without a store and the single instance
 * kept by the engine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"

namespace Orvanel::Story::JSON {
namespace {

using Platform::IPreferences;
using Platform::SqlitePreferences;
using Type = SavedKey::Type;

// Passes everything to a real store and writes down each write and group call, in order.
class RecordingPrefs final : public IPreferences {
public:
  // Public so that a test can plant or inspect stored values directly, without adding to the call
  // list.
  std::shared_ptr<SqlitePreferences> inner = SqlitePreferences::OpenInMemory();
  // Integers appear as money=5, floats with six decimals and an f as rating=0.000000f, texts in
  // quotes, and group calls as begin, commit and rollback.
  std::vector<std::string> calls;

  // Reads are forwarded without an entry, so an empty list after some reads means that no value
  // was written back.
  std::int32_t GetInt(std::string_view key, std::int32_t d) override {
    return inner->GetInt(key, d);
  }
  float GetFloat(std::string_view key, float d) override { return inner->GetFloat(key, d); }
  std::u16string GetString(std::string_view key, const std::u16string& d) override {
    return inner->GetString(key, d);
  }
  void SetInt(std::string_view key, std::int32_t v) override {
    calls.push_back(std::string(key) + "=" + std::to_string(v));
    inner->SetInt(key, v);
  }
  void SetFloat(std::string_view key, float v) override {
    // std::to_string gives six decimals, which the literal lines expected by the reset tests rely
    // on.
    calls.push_back(std::string(key) + "=" + std::to_string(v) + "f");
    inner->SetFloat(key, v);
  }
  void SetString(std::string_view key, std::u16string_view v) override {
    calls.push_back(std::string(key) + "=\"" + Platform::ToUtf8(v) + "\"");
    inner->SetString(key, v);
  }
  // Deletions leave no entry either; the list covers the Set calls and the group calls.
  bool HasKey(std::string_view key) override { return inner->HasKey(key); }
  void DeleteKey(std::string_view key) override { inner->DeleteKey(key); }
  void DeleteAll() override { inner->DeleteAll(); }
  void BeginGroup() override {
    calls.emplace_back("begin");
    inner->BeginGroup();
  }
  bool CommitGroup() override {
    calls.emplace_back("commit");
    // The store's own result is returned, so a caller sees whether the real commit succeeded.
    return inner->CommitGroup();
  }
  void RollbackGroup() override {
    calls.emplace_back("rollback");
    inner->RollbackGroup();
  }
};

// Each property's pair of accessors, reached through the key it is stored under.
struct Accessors {
  // Wrapping the result in SavedValue lets properties of three types be compared by the same test
  // code.
  std::function<SavedValue(const SavedData&)> read;
  std::function<void(SavedData&, const SavedValue&)> write;
};

// Getter and setter share one name, and the parameter types choose between them: &SavedData::Money
// passed twice becomes the const overload without arguments first and the one taking a value
// second. The write side throws std::bad_variant_access if the value holds another type than T.
template <class T> Accessors Pair(T (SavedData::*get)() const, void (SavedData::*set)(T)) {
  return {[get](const SavedData& d) { return SavedValue((d.*get)()); },
          [set](SavedData& d, const SavedValue& v) { (d.*set)(std::get<T>(v)); }};
}

// Texts need their own helper because the getter returns a std::u16string while the setter takes a
// view, so no single T fits both.
Accessors TextPair(std::u16string (SavedData::*get)() const,
                   void (SavedData::*set)(std::u16string_view)) {
  return {[get](const SavedData& d) { return SavedValue((d.*get)()); },
          [set](SavedData& d, const SavedValue& v) { (d.*set)(std::get<std::u16string>(v)); }};
}

// Built once, on first use. Tests look keys up with at(), which throws for a key that has no entry
// here. The map sorts by name, so tests that need the stored order walk SavedData::Keys() instead.
const std::map<std::string, Accessors>& AccessorsByKey() {
  static const std::map<std::string, Accessors> all = {
      {"level", TextPair(&SavedData::Level, &SavedData::Level)},
      {"name", TextPair(&SavedData::Name, &SavedData::Name)},
      {"money", Pair<std::int32_t>(&SavedData::Money, &SavedData::Money)},
      {"rating", Pair<float>(&SavedData::Rating, &SavedData::Rating)},
      {"audience", Pair<std::int32_t>(&SavedData::Audience, &SavedData::Audience)},
      {"subscribers", Pair<std::int32_t>(&SavedData::Subscribers, &SavedData::Subscribers)},
      {"background", TextPair(&SavedData::Background, &SavedData::Background)},
      {"type", TextPair(&SavedData::Type, &SavedData::Type)},
      {"character", TextPair(&SavedData::Character, &SavedData::Character)},
      {"choosingClothes", TextPair(&SavedData::ChoosingClothes, &SavedData::ChoosingClothes)},
      {"clothes", TextPair(&SavedData::Clothes, &SavedData::Clothes)},
      {"speaking_character",
       TextPair(&SavedData::SpeakingCharacter, &SavedData::SpeakingCharacter)},
      {"developer", TextPair(&SavedData::Developer, &SavedData::Developer)},
      {"designer", TextPair(&SavedData::Designer, &SavedData::Designer)},
      {"product", TextPair(&SavedData::Product, &SavedData::Product)},
      {"office", TextPair(&SavedData::Office, &SavedData::Office)},
      {"assistant", TextPair(&SavedData::Assistant, &SavedData::Assistant)},
      {"lawyer", TextPair(&SavedData::Lawyer, &SavedData::Lawyer)},
      {"diamonds", Pair<std::int32_t>(&SavedData::Diamonds, &SavedData::Diamonds)},
      {"launchFirstTime",
       Pair<std::int32_t>(&SavedData::LaunchFirstTime, &SavedData::LaunchFirstTime)},
      {"review", Pair<std::int32_t>(&SavedData::Review, &SavedData::Review)},
  };
  return all;
}

struct Expected {
  const char* key;
  Type type;
  // Must come back from an empty store, from an object without a store, and from the property's
  // getter.
  SavedValue fallback;
};

// The keys, their order, types and defaults as the game has always stored them.
const std::vector<Expected>& ExpectedKeys() {
  // Position matters: entry i is compared with SavedData::Keys()[i], so a key inserted in one list
  // but not at the same place in the other fails.
  static const std::vector<Expected> keys = {
      {"level", Type::Text, u"Start"},
      {"name", Type::Text, u"Start"},
      {"money", Type::Integer, 0},
      {"rating", Type::Float, 0.0F},
      {"audience", Type::Integer, 0},
      {"subscribers", Type::Integer, 0},
      {"background", Type::Text, u"start_apartment"},
      {"type", Type::Text, u"left"},
      {"character", Type::Text, u"you"},
      {"choosingClothes", Type::Text, u"default"},
      {"clothes", Type::Text, u"default"},
      {"speaking_character", Type::Text, u"you"},
      {"developer", Type::Text, u"dev_cheap"},
      {"designer", Type::Text, u"designer_cheap"},
      {"product", Type::Text, u"product_cheap"},
      {"office", Type::Text, u""},
      {"assistant", Type::Text, u"assistant_cheap"},
      {"lawyer", Type::Text, u"lawyer_cheap"},
      {"diamonds", Type::Integer, 0},
      {"launchFirstTime", Type::Integer, 0},
      {"review", Type::Integer, 0},
  };
  return keys;
}

// A value of the key's type that differs from its default and from other keys' values.
SavedValue Distinct(const SavedKey& key, int salt) {
  // The callers pass the key's index as salt. Money at index 2 becomes -1002, rating at index 3
  // becomes -15.5 and level at index 0 becomes "level-0". Numbers are negative and so differ from
  // the default 0, and the key's name inside each text keeps texts apart.
  switch (key.type) {
  case Type::Integer:
    return std::int32_t{-1000 - salt};
  case Type::Float:
    return -12.5F - static_cast<float>(salt);
  case Type::Text:
    break;
  }
  return Platform::ToUtf16(std::string(key.key) + "-" + std::to_string(salt));
}

// Gives integers and texts the form RecordingPrefs logs. A float comes out without the trailing f,
// which the caller has to add.
std::string Show(const SavedValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        // Both branches cannot compile for one type, as std::to_string takes no std::u16string; if
        // constexpr discards the branch that does not fit.
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::u16string>) {
          return "\"" + Platform::ToUtf8(v) + "\"";
        } else {
          return std::to_string(v);
        }
      },
      value);
}

class SavedDataTest : public ::testing::Test {
protected:
  // Declared before saved, which is constructed from it; members are initialised in the order of
  // declaration, so swapping the two would hand over a pointer not yet constructed.
  std::shared_ptr<RecordingPrefs> prefs = std::make_shared<RecordingPrefs>();
  SavedData saved{prefs};

  // Every key to a distinct value, so that a reset shows which keys it wrote.
  void FillAll() {
    int salt = 0;
    for (const SavedKey& key : SavedData::Keys()) {
      AccessorsByKey().at(std::string(key.key)).write(saved, Distinct(key, salt++));
    }
    // Drops the writes made by the filling itself, so the list starts with whatever the test does
    // next.
    prefs->calls.clear();
  }
};

TEST_F(SavedDataTest, KeysTypesDefaultsAndOrderAreTheStoredOnes) {
  const auto& keys = SavedData::Keys();
  // Stops the test on a mismatch, because the loop indexes both tables with the same i.
  ASSERT_EQ(keys.size(), ExpectedKeys().size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Expected& e = ExpectedKeys()[i];
    EXPECT_EQ(keys[i].key, e.key) << i;
    EXPECT_EQ(keys[i].type, e.type) << e.key;
    // With no store to ask, the default has to come from the key itself.
    SavedData storeless;
    EXPECT_EQ(saved.Read(keys[i]), e.fallback) << e.key << " read from an empty store";
    EXPECT_EQ(storeless.Read(keys[i]), e.fallback) << e.key << " without a store";
    // A getter could carry a default of its own, so it is checked apart from Read.
    EXPECT_EQ(AccessorsByKey().at(e.key).read(saved), e.fallback) << e.key << " by its getter";
  }
}

TEST_F(SavedDataTest, AFreshInstallStartsAtTheStart) {
  EXPECT_EQ(saved.Level(), u"Start");
  EXPECT_EQ(saved.Money(), 0);
  EXPECT_EQ(saved.Rating(), 0.0F);
  EXPECT_EQ(saved.Background(), u"start_apartment");
  EXPECT_EQ(saved.Character(), u"you");
  EXPECT_EQ(saved.Designer(), u"designer_cheap");
  // The one text key whose default is empty; the other hires start with a value ending in _cheap.
  EXPECT_EQ(saved.Office(), u"");
  EXPECT_EQ(saved.LaunchFirstTime(), 0);
  EXPECT_EQ(saved.Review(), 0);
  EXPECT_EQ(saved.ChoosingClothes(), u"default");
  EXPECT_TRUE(prefs->calls.empty()) << "reading never writes";
}

TEST_F(SavedDataTest, EachPropertyWritesItsOwnKeyAtOnce) {
  int salt = 0;
  for (const SavedKey& key : SavedData::Keys()) {
    const Accessors& pair = AccessorsByKey().at(std::string(key.key));
    SavedValue value = Distinct(key, salt++);
    // Cleared on each round so that the count below belongs to this one setter. Exactly one entry
    // also shows that a single write is not wrapped in a begin and a commit.
    prefs->calls.clear();
    pair.write(saved, value);
    ASSERT_EQ(prefs->calls.size(), 1U) << key.key;
    // Rebuilds the recorder's line. Rating has salt 3, so its value -15.5 must be logged as
    // rating=-15.500000f.
    EXPECT_EQ(
        prefs->calls[0],
        std::string(key.key) + "=" +
            (key.type == Type::Float ? std::to_string(std::get<float>(value)) + "f" : Show(value)))
        << key.key;
    // Reading through the getter and through the key shows that both reach the same stored entry.
    EXPECT_EQ(pair.read(saved), value) << key.key;
    EXPECT_EQ(saved.Read(key), value) << key.key;
  }
}

TEST_F(SavedDataTest, ExtremeAndNegativeValuesAreStoredUnchanged) {
  for (std::int32_t money : {-1, -100, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max()}) {
    saved.Money(money);
    saved.Diamonds(money);
    saved.Audience(money);
    saved.Subscribers(money);
    EXPECT_EQ(saved.Money(), money);
    EXPECT_EQ(saved.Diamonds(), money);
    EXPECT_EQ(saved.Audience(), money);
    EXPECT_EQ(saved.Subscribers(), money) << "no floor at 0 in the store";
  }
  // The comparison is exact. The smallest denormal would come back as 0 from a store that kept
  // floats as text with six decimals, and the largest values would show any narrowing.
  for (float rating :
       {-5.0F, 250.0F, 0.1F, std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(), std::numeric_limits<float>::denorm_min()}) {
    saved.Rating(rating);
    EXPECT_EQ(saved.Rating(), rating) << "no clamp to 0..100 in the store";
  }
  // The emoji takes two UTF-16 units, and the quotes, semicolon and dashes would break an SQL
  // statement pasted together from text.
  const std::u16string odd = u"\U0001F600 caf\u00e9 'quote' \"double\" ; --";
  saved.Level(odd);
  EXPECT_EQ(saved.Level(), odd);
  saved.Level(u"");
  EXPECT_EQ(saved.Level(), u"") << "the empty text is a value, not the default";
}

TEST_F(SavedDataTest, AKeyOfAnotherTypeReadsAsTheDefaultWithOneErrorNamingIt) {
  // Planted through the inner store, so the recorder's list stays empty and the check for no
  // rewriting remains meaningful.
  prefs->inner->SetString("money", u"lots");
  prefs->inner->SetInt("level", 3);
  Platform::LogCapture log;
  EXPECT_EQ(saved.Money(), 0);
  EXPECT_EQ(saved.Level(), u"Start");
  // The errors follow the order of the two reads above, money first and level second.
  auto errors = log.Errors();
  ASSERT_EQ(errors.size(), 2U);
  EXPECT_NE(errors[0].find("\"money\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("\"level\""), std::string::npos) << errors[1];
  EXPECT_TRUE(prefs->calls.empty()) << "never rewritten";
  // The fallback passed here is empty, so getting the text back proves that the mismatched entry
  // is still stored.
  EXPECT_EQ(prefs->inner->GetString("money", u""), u"lots");
}

struct ResetCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  std::function<bool(SavedData&)> reset;
  std::vector<std::string> writes; // in order, inside one group
  // Together with writes this has to account for each key once; the test compares the sum with the
  // size of the key table.
  std::vector<std::string> untouched;
};

class ResetTest : public SavedDataTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetTest, WritesItsKeysInOrderAsOneGroupAndLeavesTheRest) {
  const ResetCase& c = GetParam();
  // Gives each key a value other than its default first; otherwise a key that should be left alone
  // could be reset unnoticed.
  FillAll();
  std::map<std::string, SavedValue> before;
  for (const SavedKey& key : SavedData::Keys()) {
    before[std::string(key.key)] = saved.Read(key);
  }

  EXPECT_TRUE(c.reset(saved));

  // Comparing the whole list checks the order, the single enclosing group and the absence of
  // further writes in one step.
  std::vector<std::string> expected = {"begin"};
  expected.insert(expected.end(), c.writes.begin(), c.writes.end());
  expected.emplace_back("commit");
  EXPECT_EQ(prefs->calls, expected);
  for (const std::string& key : c.untouched) {
    // The iterator is dereferenced directly, so each name in untouched must exist in
    // SavedData::Keys().
    const SavedKey& entry = *std::find_if(SavedData::Keys().begin(), SavedData::Keys().end(),
                                          [&](const SavedKey& k) { return k.key == key; });
    EXPECT_EQ(saved.Read(entry), before[key]) << key;
  }
  EXPECT_EQ(c.writes.size() + c.untouched.size(), SavedData::Keys().size());
}

// Both resets write the hires as empty texts rather than their defaults, in this order.
const std::vector<std::string> HiresCleared = {
    "developer=\"\"", "designer=\"\"",  "product=\"\"",
    "office=\"\"",    "assistant=\"\"", "lawyer=\"\"",
};

// Lets the shared hire lines stand in the middle of a sequence, where the resets write them.
std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// RemoveData writes 17 keys and leaves 4, RemoveAllData writes 20 and leaves 1, which makes the 21
// keys in both cases. The wider reset adds diamonds, launchFirstTime and review; choosingClothes
// survives both.
INSTANTIATE_TEST_SUITE_P(
    Resets, ResetTest,
    ::testing::Values(
        ResetCase{"RemoveData",
                  [](SavedData& d) { return d.RemoveData(); },
                  Concat({{"level=\"Start\"", "name=\"Start\"", "money=0", "rating=0.000000f",
                           "audience=0", "subscribers=0", "background=\"start_apartment\"",
                           "type=\"left\"", "character=\"you\"", "clothes=\"default\""},
                          HiresCleared,
                          {"speaking_character=\"you\""}}),
                  {"diamonds", "launchFirstTime", "review", "choosingClothes"}},
        ResetCase{"RemoveAllData",
                  [](SavedData& d) { return d.RemoveAllData(); },
                  Concat({{"level=\"Start\"", "name=\"Start\"", "money=0", "diamonds=0",
                           "rating=0.000000f", "audience=0", "subscribers=0",
                           "background=\"start_apartment\"", "type=\"left\"", "character=\"you\"",
                           "clothes=\"default\""},
                          HiresCleared,
                          {"speaking_character=\"you\"", "launchFirstTime=0", "review=0"}}),
                  {"choosingClothes"}}),
    [](const ::testing::TestParamInfo<ResetCase>& info) { return std::string(info.param.name); });

TEST_F(SavedDataTest, AfterAResetTheHiresReadEmptyNotTheirDefaults) {
  saved.RemoveData();
  for (const auto& hire : {saved.Developer(), saved.Designer(), saved.Product(), saved.Assistant(),
                           saved.Lawyer(), saved.Office()}) {
    // The reset stores an empty text, and a stored value wins over the default: Developer() gives
    // an empty text here and not dev_cheap.
    EXPECT_EQ(hire, u"");
  }
}

TEST_F(SavedDataTest, AGroupLandsWholeOrNotAtAll) {
  saved.Money(1);
  {
    // Goes out of scope without Commit, which undoes both writes. Inside the block the pending
    // value 2 is already readable.
    SavedData::Group group(saved);
    saved.Money(2);
    saved.Level(u"Office");
    EXPECT_EQ(saved.Money(), 2);
  }
  EXPECT_EQ(saved.Money(), 1);
  EXPECT_EQ(saved.Level(), u"Start");
  {
    SavedData::Group outer(saved);
    saved.Money(3);
    saved.RemoveData(); // a reset inside a save nests
    saved.Level(u"Office");
    // The reset's own commit must not end the outer group: the level written after it still
    // belongs to this commit.
    EXPECT_TRUE(outer.Commit());
  }
  // Money went from 1 to 3 and then to 0 by the reset, while the level was set again after the
  // reset and so keeps Office.
  EXPECT_EQ(saved.Money(), 0);
  EXPECT_EQ(saved.Level(), u"Office");
}

TEST(SavedDataWithoutStore, ReadsDefaultsAndDropsWrites) {
  SavedData saved;
  EXPECT_FALSE(saved.HasStore());
  saved.Money(5);
  EXPECT_EQ(saved.Money(), 0);
  SavedData::Group group(saved);
  // Without a store there is nothing to commit, and that counts as success, so callers can use
  // groups without asking HasStore first.
  EXPECT_TRUE(group.Commit());
  EXPECT_TRUE(saved.RemoveAllData());
}

TEST(SavedDataCreation, TheFirstIsTheInstanceLaterCopiesGoAndItSurvivesScenes) {
  Platform::Engine engine;
  // The scene builds nothing, so whatever is left among the roots after loading it was kept alive.
  engine.AddScene("Game", [](Platform::Engine&) {});
  auto store = SqlitePreferences::OpenInMemory();
  auto& first = engine.Create<SavedData>(store);
  auto& second = engine.Create<SavedData>(store);
  EXPECT_EQ(SavedData::instance, &first);
  EXPECT_TRUE(first.keptAlive());
  EXPECT_TRUE(second.keptAlive());
  // The duplicate is marked during its creation but stays in place until frames run, so its
  // reference may be used up to here and not after the next RunFrames.
  EXPECT_TRUE(second.destroyRequested());
  EXPECT_FALSE(first.destroyRequested());

  engine.RunFrames(1);
  engine.LoadScene("Game");
  engine.RunFrames(2);
  EXPECT_EQ(SavedData::instance, &first);
  const auto& roots = engine.Roots();
  // Counts by type, so other root objects would not disturb the result.
  EXPECT_EQ(
      std::count_if(roots.begin(), roots.end(),
                    [](const auto& o) { return dynamic_cast<SavedData*>(o.get()) != nullptr; }),
      1);
  first.Money(4);
  EXPECT_EQ(SavedData::instance->Money(), 4);

  first.Destroy();
  // Destroy is a request; a frame has to run before the instance pointer is expected to be null.
  engine.RunFrames(1);
  EXPECT_EQ(SavedData::instance, nullptr);
}

} // namespace
} // namespace Orvanel::Story::JSON
