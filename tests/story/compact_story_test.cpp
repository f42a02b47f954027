// The compact story: every story reads back from it as the same passage table, it is smaller
// than the JSON export, and a damaged file is refused naming the file, never read as another
// story.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "story/compact_story.hpp"
#include "story/level_engine.hpp"
#include "story/story_document.hpp"
#include "story/story_dump.hpp"
#include "story/story_parser.hpp"

namespace {

using namespace Orvanel::Story;
namespace fs = std::filesystem;

const fs::path Source = fs::path(ORVANEL_SOURCE_DIR);

// The table dump of a story's text, read the way the game reads it.
std::string TableOf(const std::string& text, const std::string& path) {
  const std::string padded = WithReaderPadding(text);
  if (auto quick = BuildLevelTableInPlace(padded)) {
    return DumpTable(*quick);
  }
  const LoadedDocument loaded =
      LoadDocument(padded, path, DocumentKind::Story, HtmlReading::PassagesOnly);
  EXPECT_TRUE(loaded.ok()) << path << ": " << loaded.error;
  return loaded.ok() ? DumpTable(*LevelTableOf(loaded)) : std::string();
}

// A document points into the text it was read from: the text is kept beside it.
struct Loaded {
  std::string text;
  LoadedDocument document;
};
Loaded Load(const std::string& text, const std::string& path,
            HtmlReading reading = HtmlReading::Json) {
  Loaded loaded{WithReaderPadding(text), {}};
  loaded.document = LoadDocument(loaded.text, path, DocumentKind::Story, reading);
  return loaded;
}

std::string CompactOf(const std::string& text, const std::string& path) {
  const std::string padded = WithReaderPadding(text);
  const LoadedDocument loaded = LoadDocument(padded, path);
  EXPECT_TRUE(loaded.ok()) << path << ": " << loaded.error;
  return WriteCompactStory(loaded);
}

std::string TextOf(const fs::path& path) {
  FileText file = ReadTextFile(path);
  EXPECT_TRUE(file.text) << file.error;
  return file.text.value_or("");
}

TEST(CompactStory, EveryFixtureReadsBackAsTheSameTableAndSmaller) {
  std::vector<fs::path> files = {Source / "assets" / "story.json"};
  // The formats' stories too: what of a passage is code depends on the format the file names,
  // which the compact form carries.
  for (const char* folder : {"twine", "prose", "publish", "formats"}) {
    for (const auto& entry : fs::directory_iterator(Source / "tests" / "fixtures" / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".json" || extension == ".html" || extension == ".twee") {
        files.push_back(entry.path());
      }
    }
  }
  ASSERT_GT(files.size(), 10U);
  for (const fs::path& file : files) {
    const std::string text = TextOf(file);
    const std::string compact = CompactOf(text, file.string());
    ASSERT_TRUE(LooksLikeCompactStory(compact)) << file;
    EXPECT_EQ(TableOf(compact, "compact"), TableOf(text, file.string())) << file;
    if (file.extension() != ".twee") { // Twee is as terse as the compact form
      EXPECT_LT(compact.size(), text.size()) << file;
    }
    // Written again from itself, it is the same file.
    EXPECT_EQ(CompactOf(compact, "compact"), compact) << file;
  }
}

// Passages the table builder reads leniently, and texts that look like the form's own parts.
TEST(CompactStory, OddPassagesReadBackAsTheSameTable) {
  const nlohmann::json passages = nlohmann::json::array({
      {{"name", "Start"},
       {"text", "[[Go->B]] and [[C]]"},
       {"links", {{{"name", "Go"}, {"link", "B"}}, {{"name", "C"}, {"link", "C"}}}}},
      // Links edited after the export: not what the text says.
      {{"name", "B"},
       {"text", "[[Go->C]]"},
       {"links", {{{"name", "Elsewhere"}, {"link", "Start"}}}}},
      {{"name", "C"}, {"text", "- 12 = 3\n=\npassages 4\n\n"}},
      {{"text", "no name, a NUL \u0000 and \u00e9\U0001F600"}, {"links", "not a list"}},
      {{"name", 7}, {"text", 8}, {"links", {{{"name", 1}}, "not a link"}}},
      "not a passage",
      {{"name", ""}, {"text", ""}, {"links", nlohmann::json::array()}},
  });
  const std::string text = nlohmann::json({{"passages", passages}, {"name", "Odd"}}).dump();
  const std::string compact = CompactOf(text, "odd.json");
  EXPECT_EQ(TableOf(compact, "odd.txt"), TableOf(text, "odd.json"));
  EXPECT_EQ(IdentityOf(Load(compact, "odd.txt").document).name, "Odd");
}

// A long story's table is read in stretches on every core: the same table as in one piece.
TEST(CompactStory, ALongStoryReadInStretchesGivesTheSameTable) {
  nlohmann::json passages = nlohmann::json::array();
  for (int i = 0; i < 9000; ++i) {
    const std::string next = "P" + std::to_string(i + 1);
    passages.push_back(
        {{"name", i == 0 ? std::string("Start") : "P" + std::to_string(i)},
         {"text", "Passage " + std::to_string(i) + " (set: $money = " + std::to_string(i % 7) +
                      ")(set: $character = \"c" + std::to_string(i % 5) + "\")\n[[On->" + next +
                      "]]"},
         {"links", i % 3 == 0 ? nlohmann::json::array({{{"name", "Back"}, {"link", "Start"}}})
                              : nlohmann::json::array({{{"name", "On"}, {"link", next}}})}});
  }
  const std::string text = nlohmann::json({{"passages", passages}}).dump();
  const std::string compact = CompactOf(text, "long.json");
  const Loaded read = Load(compact, "long.txt", HtmlReading::PassagesOnly);
  const LoadedDocument& loaded = read.document;
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  EXPECT_EQ(DumpTable(*LevelTableOf(loaded)), TableOf(text, "long.json"));
  // And as the one-piece reading of the same passages gives it.
  EXPECT_EQ(DumpTable(*BuildLevelTable(loaded.twine->raw)), TableOf(text, "long.json"));
}

TEST(CompactStory, ToolsReadItsJsonTreeAsTheExportItStandsFor) {
  const fs::path page = Source / "tests" / "fixtures" / "publish" / "night-ferry.html";
  const std::string compact = CompactOf(TextOf(page), page.string());
  const Loaded read = Load(compact, "ferry.txt");
  const LoadedDocument& tree = read.document;
  ASSERT_TRUE(tree.ok()) << tree.error;
  ASSERT_TRUE(tree.document);
  EXPECT_EQ(tree.passages.Size(), 5U);
  EXPECT_EQ(DumpTable(*BuildLevelTable(tree.passages)), TableOf(compact, "ferry.txt"));
  const StoryIdentity identity = IdentityOf(tree);
  EXPECT_EQ(identity.name, "The Night Ferry");
  EXPECT_EQ(identity.ifid, "7D3A9C41-2B6E-4F18-A0D5-3E9B61C4F8A2");
}

TEST(CompactStory, EveryCutOrDamagedFileIsRefusedNamingIt) {
  const std::string text =
      nlohmann::json({{"passages",
                       {{{"name", "Start"},
                         {"text", "Hello [[Go->End]]"},
                         {"links", {{{"name", "Elsewhere"}, {"link", "End"}}}}},
                        {{"text", "The end."}}}}})
          .dump();
  const std::string compact = CompactOf(text, "small.json");
  // Cut anywhere after the first line, it is no story.
  for (std::size_t size = CompactStoryMagic.size(); size < compact.size(); ++size) {
    const Loaded read = Load(compact.substr(0, size), "cut.txt", HtmlReading::PassagesOnly);
    const LoadedDocument& cut = read.document;
    EXPECT_FALSE(cut.ok()) << "cut at " << size;
    EXPECT_TRUE(cut.error.starts_with("cut.txt: not a readable compact story at byte"))
        << cut.error;
  }
  const std::string header(CompactStoryMagic);
  for (const std::string& damaged : {
           compact + "x",                                 // after the last passage
           header + "passages 99999999999999\n",          // more than the file holds
           header + "passages 1\n5 3 =\nStart",           // the text cut short
           header + "passages 1\n-5 3 =\nabc\n",          // a negative length
           header + "passages 1\n0 3 x\nabc\n",           // neither links nor "="
           header + "passages 1\n0 3 1\nabc\n1 99\nab\n", // a link cut short
           header + "passages 18446744073709551616\n",    // beyond 64 bits
           header + "name 99\nshort\npassages 0\n",       // a field cut short
       }) {
    const Loaded read = Load(damaged, "bad.txt");
    const LoadedDocument& refused = read.document;
    EXPECT_FALSE(refused.ok()) << damaged;
    EXPECT_TRUE(refused.error.starts_with("bad.txt: ")) << refused.error;
  }
  // Fields of later versions are passed over.
  const Loaded read = Load(header + "cover 3\nabc\npassages 1\n5 2 =\nStartHi\n", "later.txt");
  const LoadedDocument& later = read.document;
  ASSERT_TRUE(later.ok()) << later.error;
  EXPECT_EQ(later.passages.Size(), 1U);
}

} // namespace
