// The story and info book objects: loading, installing the table, failing without harm.
#include "story/level_engine.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "save/saved_data.hpp"
#include "story/info_engine.hpp"
#include "story/loader.hpp"
#include "story/loader_info.hpp"
#include "story_test_support.hpp"

namespace {

using namespace StoryTest;
using Orvanel::Platform::LogCapture;
using Orvanel::Story::JSON::LevelEngine;
using Orvanel::Story::JSON::Loader;
using Orvanel::Story::JSON::SavedData;
using Orvanel::Story::JSON::Info::InfoEngine;
using Orvanel::Story::JSON::Info::LoaderInfo;

// Each test gets its own engine with one of each story object. The engine is declared first
// because the references below are initialised from it, and members are initialised in the order
// of declaration.
class StoryObjectsTest : public testing::Test {
protected:
  Orvanel::Platform::Engine engine;
  SavedData& saved = engine.Create<SavedData>();
  Loader& loader = engine.Create<Loader>();
  LoaderInfo& loaderInfo = engine.Create<LoaderInfo>();
  LevelEngine& levelEngine = engine.Create<LevelEngine>();

  // The process id in the directory name keeps test processes that run side by side apart. Files
  // of one process share the directory, so a test should pick its own file name.
  std::filesystem::path TempFile(const std::string& name, const std::string& content) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("orvanel-story-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = dir / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
};

TEST_F(StoryObjectsTest, EachPersistentObjectKeepsItsFirstInstance) {
  EXPECT_EQ(Loader::instance, &loader);
  EXPECT_EQ(LevelEngine::instance, &levelEngine);
  EXPECT_EQ(LoaderInfo::instance, &loaderInfo);
  // A second instance asks for its own destruction on creation and leaves the static pointer
  // alone. The step then lets the request take effect, and the pointer must still name the first.
  Loader& second = engine.Create<Loader>();
  EXPECT_TRUE(second.destroyRequested());
  EXPECT_TRUE(loader.keptAlive());
  engine.Step();
  EXPECT_EQ(Loader::instance, &loader);
}

TEST_F(StoryObjectsTest, SetUpTextInstallsTheParsedTable) {
  // The second argument is the label that leads each error message, as the failing cases further
  // down show. SetText has to come before SetUpText, which parses what the loader holds.
  loader.SetText(
      StoryJson({{u"Start", u"(set: $money = 5)Hello", {{u"Go", u"Next"}}}, {u"Next", u"Bye", {}}}),
      "story.json");
  ASSERT_TRUE(levelEngine.SetUpText()) << levelEngine.lastError;
  EXPECT_TRUE(levelEngine.lastError.empty());
  ASSERT_TRUE(saved.levels);
  EXPECT_EQ(saved.levels->size(), 2U);
  ASSERT_NE(LevelType::NextLevel(u"Start"), nullptr);
  EXPECT_EQ(LevelType::NextLevel(u"Start")->money, 5);
  EXPECT_EQ(Utf8(LevelType::NextLevel(u"Next")->text), "Bye");
}

TEST_F(StoryObjectsTest, AFailedParseKeepsThePreviousTableAndSaysWhy) {
  loader.SetText(StoryJson({{u"Start", u"old", {}}}), "story.json");
  ASSERT_TRUE(levelEngine.SetUpText());
  // This shared pointer keeps the old table alive, so the comparison in the loop shows that the
  // very same table is still installed and not a new one at a reused address.
  const auto previous = saved.levels;

  struct Case {
    std::string text;
    std::string expected;
  };
  // One case for each stage that can fail: the syntax, the kind of the root, the kind of
  // "passages". The first expected text stops at "column", so the exact position is left to the
  // reader's own tests.
  const std::vector<Case> cases = {
      {"{\"passages\": [", "story.json: invalid JSON at line 1, column"},
      {"[]", "story.json: the document is not a JSON object"},
      {"{\"passages\": {}}", "story.json: \"passages\" is not a JSON array"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the count of one error line applies to that case alone.
    LogCapture log;
    loader.SetText(c.text, "story.json");
    EXPECT_FALSE(levelEngine.SetUpText());
    EXPECT_NE(levelEngine.lastError.find(c.expected), std::string::npos) << levelEngine.lastError;
    EXPECT_EQ(saved.levels, previous);
    ASSERT_EQ(log.Errors().size(), 1U);
    EXPECT_EQ(log.Errors()[0], levelEngine.lastError);
  }
}

TEST_F(StoryObjectsTest, AMissingStoryFileIsReportedWithItsName) {
  // The load fails, yet the loader remembers the path: the set-up that follows fails too and names
  // this file in its message.
  EXPECT_FALSE(loader.LoadFile("/nonexistent/story.json"));
  LogCapture log;
  EXPECT_FALSE(levelEngine.SetUpText());
  EXPECT_NE(levelEngine.lastError.find("/nonexistent/story.json: cannot read the file"),
            std::string::npos)
      << levelEngine.lastError;
  EXPECT_FALSE(saved.levels); // absent at start, and it stays so
  EXPECT_EQ(log.Errors().size(), 1U);
}

TEST_F(StoryObjectsTest, NoStoryAssignedIsAnErrorToo) {
  // Neither SetText nor LoadFile has run here, which gives a message of its own, distinct from
  // that of an unreadable file.
  EXPECT_FALSE(levelEngine.SetUpText());
  EXPECT_NE(levelEngine.lastError.find("no story document is assigned"), std::string::npos);
}

// Read from disk (a piece at a time), within the bound on its size; a larger file is refused by
// name and the previous table stays.
TEST_F(StoryObjectsTest, AStoryFileIsReadFromDiskWithinItsBound) {
  const auto path = TempFile("story.json", StoryJson({{u"Start", u"from disk", {}}}));
  ASSERT_TRUE(loader.LoadFile(path));
  ASSERT_TRUE(levelEngine.SetUpText()) << levelEngine.lastError;
  EXPECT_EQ(Utf8(LevelType::NextLevel(u"Start")->text), "from disk");
  loader.maxBytes = std::filesystem::file_size(path) - 1;
  EXPECT_FALSE(loader.LoadFile(path));
  LogCapture log;
  EXPECT_FALSE(levelEngine.SetUpText());
  EXPECT_NE(levelEngine.lastError.find(path.string() + ": cannot read the file: it has"),
            std::string::npos)
      << levelEngine.lastError;
  EXPECT_EQ(Utf8(LevelType::NextLevel(u"Start")->text), "from disk");
  std::filesystem::remove_all(path.parent_path());
}

// A story file that grows while it is read (an editor still writing it) is not read as the
// story: the error names the file and says it changed, and the previous table stays.
TEST_F(StoryObjectsTest, AStoryFileThatChangesWhileItIsReadKeepsThePreviousTable) {
  const auto path = TempFile("story.json", StoryJson({{u"Start", u"before", {}}}));
  ASSERT_TRUE(loader.LoadFile(path));
  ASSERT_TRUE(levelEngine.SetUpText()) << levelEngine.lastError;
  ASSERT_TRUE(loader.LoadFile(path));
  Orvanel::Platform::SetFileReadHook([](const std::filesystem::path& file, std::size_t) {
    std::ofstream(file, std::ios::binary | std::ios::app) << ' '; // still valid JSON
  });
  LogCapture log;
  EXPECT_FALSE(levelEngine.SetUpText());
  Orvanel::Platform::SetFileReadHook(nullptr);
  EXPECT_NE(levelEngine.lastError.find(path.string() + ": cannot read the file: it changed"),
            std::string::npos)
      << levelEngine.lastError;
  EXPECT_EQ(Utf8(LevelType::NextLevel(u"Start")->text), "before");
  std::filesystem::remove_all(path.parent_path());
}

// The raw string needs the delimiter "json" because the passages contain a closing parenthesis
// followed by a quote, which would end a plain raw literal early.
const std::string InfoBook = R"json({"passages": [
  {"name": "Office", "text": "(set: $Office= Loft)(set: $Image= office_loft)(set: $Price= 900)"},
  {"name": "Quoted", "text": "(set: $Name= \"Loft\")"},
  {"name": "Cut", "text": "(set: $Note= a (b) c)"},
  {"name": "Forms", "text": "(set: $Price = 900)(set: $Size=12)(SET: $Floor= 3)(set: $Image = x)"},
  {"name": "Word", "text": "(set: $Price to 900)(set: $Size= 12)"},
  {"name": "Twice", "text": "(set: $A= 1)"},
  {"name": "Twice", "text": "(set: $B= 2)(set: $A= 3)"},
  {"name": "NoText"},
  {"name": "Shared", "text": "(set: $Same= 1)(set: $Same= 2)"}
]})json";

// The two lists run in parallel: value[i] belongs to indicator[i].
struct InfoCase {
  std::u16string name;
  std::vector<std::u16string> indicator;
  std::vector<std::u16string> value;
};

TEST_F(StoryObjectsTest, InfoPassagesBecomeRowsInBodyOrder) {
  loaderInfo.SetText(InfoBook, "info.json");
  // Quotes stay part of a value, and a value ends at the first closing parenthesis, so "a (b) c"
  // is cut to "a (b". Both passages named "Twice" add their rows in order. The second "A" reads 3
  // and not 1, because a value is looked up within its own passage's text.
  const std::vector<InfoCase> cases = {
      {u"Office", {u"Office", u"Image", u"Price"}, {u"Loft", u"office_loft", u"900"}},
      {u"Quoted", {u"Name"}, {u"\"Loft\""}},
      {u"Cut", {u"Note"}, {u"a (b"}},
      // Spaced: a trailing blank in the name, the value still found; unspaced and other letter
      // case: "0".
      {u"Forms", {u"Price ", u"Size", u"Floor", u"Image "}, {u"900", u"0", u"0", u"x"}},
      // The word form's name runs on to the next "=", and that run is found again as the
      // prefix of the following assignment's value.
      {u"Word", {u"Price to 900)(set: $Size"}, {u"12"}},
      {u"Twice", {u"A", u"B", u"A"}, {u"1", u"2", u"3"}},
      {u"NoText", {}, {}},
      {u"Nobody", {}, {}},
      {u"office", {}, {}}, // names compare exactly
  };
  for (const InfoCase& c : cases) {
    InfoEngine info;
    info.SetUpText(c.name);
    EXPECT_EQ(info.Indicator(), c.indicator) << Utf8(c.name);
    EXPECT_EQ(info.Value(), c.value) << Utf8(c.name);
  }
}

TEST_F(StoryObjectsTest, ANameAssignedTwiceKeepsBothRowsAndTheFirstValue) {
  loaderInfo.SetText(InfoBook, "info.json");
  InfoEngine info;
  info.SetUpText(u"Shared");
  EXPECT_EQ(info.Indicator(), (std::vector<std::u16string>{u"Same", u"Same"}));
  // The value of a name is looked up from the start of the body, so both rows read the first.
  EXPECT_EQ(info.Value(), (std::vector<std::u16string>{u"1", u"1"}));
  // Values() is keyed by name, so the two rows collapse into one entry, while Indicator() and
  // Value() keep both.
  ASSERT_EQ(info.Values().size(), 1U);
  EXPECT_EQ(info.Values().at(u"Same"), u"1");
  // A second call gives the rows of the new name only.
  info.SetUpText(u"Quoted");
  EXPECT_EQ(info.Indicator(), (std::vector<std::u16string>{u"Name"}));
  EXPECT_EQ(info.Values().size(), 1U);
}

TEST_F(StoryObjectsTest, ABrokenOrMissingInfoBookGivesEmptyRowsAndOneErrorLine) {
  const std::vector<std::pair<std::string, std::string>> books = {
      {"{\"passages\": [", "info.json: invalid JSON"},
      {"\"text\"", "info.json: the document is not a JSON object"},
  };
  // A failed book is no exception to the caller: the rows stay empty and the reason goes to the
  // log, once for each set-up.
  for (const auto& [text, expected] : books) {
    loaderInfo.SetText(text, "info.json");
    LogCapture log;
    InfoEngine info;
    info.SetUpText(u"Office");
    EXPECT_TRUE(info.Indicator().empty());
    EXPECT_TRUE(info.Value().empty());
    ASSERT_EQ(log.Errors().size(), 1U);
    EXPECT_NE(log.Errors()[0].find(expected), std::string::npos) << log.Errors()[0];
  }
  // The failed load replaces the broken text set by the loop above, as the error now names this
  // path and not "info.json".
  loaderInfo.LoadFile("/nonexistent/info.json");
  LogCapture log;
  InfoEngine info;
  info.SetUpText(u"Office");
  EXPECT_TRUE(info.Indicator().empty());
  ASSERT_EQ(log.Errors().size(), 1U);
  EXPECT_NE(log.Errors()[0].find("/nonexistent/info.json"), std::string::npos);
}

} // namespace

namespace {

// The text of a story file goes once its table is built; a second set-up reads the file again.
TEST_F(StoryObjectsTest, TheStoryFileTextIsLetGoOnceTheTableIsBuilt) {
  const auto path = TempFile("released.json", StoryJson({{u"Start", u"Hello", {}}}));
  ASSERT_TRUE(loader.LoadFile(path));
  ASSERT_TRUE(levelEngine.SetUpText()) << levelEngine.lastError;
  EXPECT_FALSE(loader.storyText.has_value());
  EXPECT_EQ(Utf8(saved.levels->at(0).text), "Hello");
  // The file is overwritten between the two set-ups, so reading "Again" proves that the second one
  // went back to the disk and did not reuse kept text.
  std::ofstream(path, std::ios::binary) << StoryJson({{u"Start", u"Again", {}}});
  ASSERT_TRUE(levelEngine.SetUpText()) << levelEngine.lastError;
  EXPECT_EQ(Utf8(saved.levels->at(0).text), "Again");
  // Text handed over directly has no file to come back from, so it stays.
  loader.SetText(StoryJson({{u"Start", u"Given", {}}}), "given.json");
  ASSERT_TRUE(levelEngine.SetUpText()) << levelEngine.lastError;
  EXPECT_TRUE(loader.storyText.has_value());
}

} // namespace
