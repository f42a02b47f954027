// The browser's own backends: preferences and the backlog in local storage, the JSON reader's
// first-member rule, UTF conversion, case folding, the log ring and the one-thread task system.
#include <emscripten.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/json.hpp"
#include "platform/log.hpp"
#include "platform/tasks.hpp"
#include "platform/text.hpp"
#include "platform/text_match.hpp"
#include "platform/web/console_log.hpp"
#include "platform/web/web_backlog_store.hpp"
#include "platform/web/web_preferences.hpp"

namespace {

using Orvanel::Platform::LogCapture;
using Orvanel::Platform::PreferencesGroup;
using Orvanel::Platform::Web::WebPreferences;

EM_JS(void, storage_put, (const char* key, const char* value),
      { window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); });
// Drops the copy set aside as damaged too, so that one test's copy cannot satisfy the check of the
// next.
EM_JS(void, storage_drop, (const char* key), {
  window.localStorage.removeItem(UTF8ToString(key));
  window.localStorage.removeItem(UTF8ToString(key) + ".damaged");
});
// Tells a missing entry from an empty one: getItem gives null only for a missing key, so an empty
// string still counts as there.
EM_JS(int, storage_has, (const char* key),
      { return window.localStorage.getItem(UTF8ToString(key)) == null ? 0 : 1; });

// The entry is dropped before each test as well as after it, since local storage outlives the page
// and a run that broke off may have left one behind.
class WebPreferencesTest : public testing::Test {
protected:
  void SetUp() override { storage_drop(Key()); }
  void TearDown() override { storage_drop(Key()); }
  static const char* Key() { return "orvanel.checks.preferences"; }
};

TEST_F(WebPreferencesTest, ValuesOfEveryTypeOutliveTheStore) {
  {
    // This store is gone before the next one opens the same key, so the values read below can only
    // come from local storage.
    WebPreferences prefs(Key());
    prefs.SetInt("money", -100);
    prefs.SetFloat("rating", 24.9F);
    prefs.SetString("currentLevel", u"Kenji Aoba \u00e9\U0001F600");
  }
  WebPreferences again(Key());
  EXPECT_EQ(again.GetInt("money", 0), -100);
  // Compared exactly, on purpose: 24.9 has no finite binary form, so the stored text must carry
  // enough digits to read back as the same float.
  EXPECT_EQ(again.GetFloat("rating", 0), 24.9F);
  EXPECT_EQ(again.GetString("currentLevel", u""), u"Kenji Aoba \u00e9\U0001F600");
  EXPECT_FALSE(again.HasKey("missing"));
  EXPECT_EQ(again.GetInt("missing", 7), 7);
}

TEST_F(WebPreferencesTest, AnotherTypeReadsAsTheDefaultWithOneErrorLine) {
  WebPreferences prefs(Key());
  prefs.SetString("money", u"lots");
  // Capturing starts after the write, so the count below is of the reads alone. The second read
  // repeats the mismatch but must add no second line.
  LogCapture log;
  EXPECT_EQ(prefs.GetInt("money", 5), 5);
  EXPECT_EQ(prefs.GetInt("money", 5), 5);
  ASSERT_EQ(log.Errors().size(), 1U);
  EXPECT_NE(log.Errors()[0].find("\"money\" holds text, not int32"), std::string::npos);
  // The failed number reads left the stored text as it was.
  EXPECT_EQ(prefs.GetString("money", u""), u"lots");
}

TEST_F(WebPreferencesTest, AGroupIsSavedWholeOrNotAtAll) {
  WebPreferences prefs(Key());
  prefs.SetInt("money", 1);
  {
    // Groups nest: the inner Commit succeeds but writes nothing to storage yet, and only the outer
    // one saves all three values together.
    PreferencesGroup group(prefs);
    prefs.SetInt("money", 2);
    prefs.SetInt("diamonds", 3);
    {
      PreferencesGroup inner(prefs);
      prefs.SetString("office", u"office");
      EXPECT_TRUE(inner.Commit());
    }
    // A fresh store shows what storage holds; `prefs` itself would answer with its pending value.
    EXPECT_EQ(WebPreferences(Key()).GetInt("money", 0), 1) << "nothing is written before commit";
    EXPECT_TRUE(group.Commit());
  }
  WebPreferences committed(Key());
  EXPECT_EQ(committed.GetInt("money", 0), 2);
  EXPECT_EQ(committed.GetInt("diamonds", 0), 3);
  EXPECT_EQ(committed.GetString("office", u""), u"office");
  {
    // Leaving the block without Commit undoes the group, both the changed value and the deletion:
    // money is 2 again in `prefs`, and diamonds is still 3 in storage.
    PreferencesGroup abandoned(prefs);
    prefs.SetInt("money", 99);
    prefs.DeleteKey("diamonds");
  }
  EXPECT_EQ(prefs.GetInt("money", 0), 2);
  EXPECT_EQ(WebPreferences(Key()).GetInt("diamonds", 0), 3);
}

TEST_F(WebPreferencesTest, DeleteAllLeavesNothing) {
  WebPreferences prefs(Key());
  prefs.SetInt("money", 1);
  prefs.SetString("office", u"x");
  prefs.DeleteAll();
  WebPreferences again(Key());
  EXPECT_FALSE(again.HasKey("money"));
  EXPECT_FALSE(again.HasKey("office"));
}

TEST_F(WebPreferencesTest, ADamagedEntryIsKeptAsideAndReadAsDefaults) {
  // Cut off in the middle, with neither the list nor the object closed, so nothing in it can be
  // read as JSON.
  storage_put(Key(), "{\"money\": [\"int32\", 5");
  // Set up before the store opens, so that an error logged while opening is caught too.
  LogCapture log;
  WebPreferences prefs(Key());
  EXPECT_EQ(prefs.GetInt("money", 0), 0);
  ASSERT_EQ(log.Errors().size(), 1U);
  EXPECT_NE(log.Errors()[0].find("is damaged"), std::string::npos);
  EXPECT_EQ(storage_has((std::string(Key()) + ".damaged").c_str()), 1);
  // The damage does not block the key: a new value is written under it and read back by another
  // store.
  prefs.SetInt("money", 8);
  EXPECT_EQ(WebPreferences(Key()).GetInt("money", 0), 8);
}

TEST_F(WebPreferencesTest, AnUnreadableValueIsTheDefaultForItsKeyOnly) {
  // Valid JSON this time, so the entry as a whole stands. 1.5 is no int32 and a bare 3 lacks the
  // type beside its value: each costs its own key the value and logs one line, while diamonds
  // between them still reads as 4.
  storage_put(Key(), R"({"money": ["int32", 1.5], "diamonds": ["int32", 4], "x": 3})");
  WebPreferences prefs(Key());
  LogCapture log;
  EXPECT_EQ(prefs.GetInt("money", -1), -1);
  EXPECT_EQ(prefs.GetInt("diamonds", 0), 4);
  EXPECT_EQ(prefs.GetString("x", u"d"), u"d");
  EXPECT_EQ(log.Errors().size(), 2U);
}

TEST(WebJsonTest, TheFirstOfSeveralMembersWinsAndALaterOneIsSkippedWhole) {
  using Orvanel::Platform::Json::Document;
  Orvanel::Platform::Json::ParseError error;
  auto document = Document::Parse(std::string(R"({"a": "first", "b": {"x": [1, {"a": "inner"}]},
                      "a": {"deep": [1, 2, {"a": "no"}], "b": "no"},
                      "c": [{"k": "one", "k": ["two"]}], "b": "no", "d": "last"})"),
                                  error);
  ASSERT_TRUE(document) << error.Describe();
  auto root = document->Root();
  // Six members are written at the top, but the second "a" and the second "b" do not count, which
  // leaves a, b, c and d.
  EXPECT_EQ(root.Size(), 4U);
  EXPECT_EQ(root.Member("a").String(), "first");
  EXPECT_EQ((*root.Member("b").Member("x").begin()).kind(), Orvanel::Platform::Json::Kind::Number);
  EXPECT_EQ((*root.Member("c").begin()).Member("k").String(), "one");
  // The rule holds in nested objects too: the repeated "k" is dropped along with its list.
  EXPECT_EQ((*root.Member("c").begin()).Size(), 1U);
  EXPECT_EQ(root.Member("d").String(), "last");

  EXPECT_FALSE(Document::Parse(std::string(R"({"a": 1, "a": [2,)"), error));
  EXPECT_EQ(error.line, 1U) << "a fault inside a skipped member is still one";
}

class WebBacklogStoreTest : public testing::Test {
protected:
  void SetUp() override { storage_drop(Key()); }
  void TearDown() override { storage_drop(Key()); }
  static const char* Key() { return "orvanel.checks.backlog"; }
};

TEST_F(WebBacklogStoreTest, EntriesOutliveTheStoreAndClearForgetsThem) {
  using Orvanel::Platform::BacklogEntry;
  {
    Orvanel::Platform::Web::WebBacklogStore store(Key());
    ASSERT_TRUE(store.Append({u"You", u"Rain \"on\" the window.", u""}));
    // The choice goes to the entry appended last, so "Sleep" fills the empty third field of the
    // first entry and the one appended afterwards keeps its own empty.
    ASSERT_TRUE(store.SetLastChoice(u"Sleep"));
    ASSERT_TRUE(store.Append({u"", u"Morning \u00e9.", u""}));
  }
  Orvanel::Platform::Web::WebBacklogStore again(Key());
  EXPECT_EQ(again.Entries(),
            (std::vector<BacklogEntry>{{u"You", u"Rain \"on\" the window.", u"Sleep"},
                                       {u"", u"Morning \u00e9.", u""}}));
  ASSERT_TRUE(again.Clear());
  EXPECT_TRUE(Orvanel::Platform::Web::WebBacklogStore(Key()).Entries().empty());
}

TEST_F(WebBacklogStoreTest, ADamagedEntryIsKeptAsideAndTheBacklogStartsEmpty) {
  // This parses as JSON, but 7 is no backlog entry. The list is set aside whole instead of being
  // read row by row.
  storage_put(Key(), R"([["You", "text"], 7])");
  LogCapture log;
  Orvanel::Platform::Web::WebBacklogStore store(Key());
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_EQ(storage_has("orvanel.checks.backlog.damaged"), 1);
  EXPECT_TRUE(log.Contains("backlog storage orvanel.checks.backlog is damaged"));
}

TEST(WebTextTest, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"plain", u"plain"},
      {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a\xC3(b", u"a\uFFFD(b"},                         // a lead byte without its continuation
      {"\xE2\x82", u"\uFFFD"},                           // a truncated sequence is one replacement
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // an overlong form: each byte
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
      {"\xFF", u"\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Orvanel::Platform::ToUtf16(c.utf8), c.utf16) << c.utf8;
  }
  EXPECT_EQ(Orvanel::Platform::ToUtf8(u"\U0001F600\u00e9"), "\xF0\x9F\x98\x80\xC3\xA9");
  // A high surrogate with no partner has no UTF-8 form; it becomes the three bytes of U+FFFD, and
  // the "x" after it is kept.
  EXPECT_EQ(Orvanel::Platform::ToUtf8(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
}

TEST(WebTextTest, FoldingKeepsEveryIndex) {
  using Orvanel::Platform::FoldCaseSameLength;
  EXPECT_EQ(FoldCaseSameLength(u"\u00c4BC Def"), u"\u00e4bc def");
  EXPECT_EQ(FoldCaseSameLength(u"\u0130x"), u"\u0130x"); // would take two code units
  // Both letters lie beyond U+FFFF and take two code units each, so this pair can be folded
  // without moving an index.
  EXPECT_EQ(FoldCaseSameLength(u"\U00010400"), u"\U00010428");
  // Case is ignored, and a letter or an underscore next to the match makes it part of a longer
  // word: "concat" and "cat_s" do not count.
  EXPECT_EQ(Orvanel::Platform::CountWholeWords(u"Cat cat CAT concat cat_s", u"cat"), 3);
  EXPECT_EQ(Orvanel::Platform::CountWholeWords(u"a $money b", u"$money"), 0); // no word before $
  // A word edge needs a word character on one side only, and here the "x" before "$" provides it.
  EXPECT_EQ(Orvanel::Platform::CountWholeWords(u"x$money", u"$money"), 1);
}

TEST(WebLogTest, TheRingKeepsTheLatestLines) {
  // Room for three lines and six are logged, so the first three fall out, oldest first. The letter
  // in front of each line is its level.
  Orvanel::Platform::Web::ConsoleLog log(3);
  for (int i = 1; i <= 5; ++i) {
    Orvanel::Platform::Log::Info("line " + std::to_string(i));
  }
  Orvanel::Platform::Log::Error("bad");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"I line 4", "I line 5", "E bad"}));
}

TEST(WebTasksTest, WorkerJobsRunBeforeTheMainJobsTheyPost) {
  Orvanel::Platform::TaskSystem tasks(2);
  std::string order;
  tasks.PostToMain([&] { order += "m"; });
  tasks.RunOnWorker([&] {
    order += "w";
    tasks.PostToMain([&] { order += "p"; });
  });
  // The count covers the two main jobs, not the worker's. "p" is posted by the worker job after
  // "m" was queued, so it runs last, yet still within this one drain.
  EXPECT_EQ(tasks.DrainMain(), 2U);
  EXPECT_EQ(order, "wmp");
}

} // namespace
