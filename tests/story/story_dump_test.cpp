// The dump is written passage by passage; it must be, byte for byte, the whole tree printed.
#include "story/story_dump.hpp"

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "story/story_document.hpp"
#include "story_test_support.hpp"

namespace {

using namespace StoryTest;
namespace fs = std::filesystem;

// What the dump printed when it built the whole tree first.
std::string PrintedWhole(const std::string& dump) {
  using Json = nlohmann::ordered_json;
  // The ordered variant keeps members in the order the dump wrote them; the plain json type would
  // sort them and the texts would differ. The arguments ask for two-space indents, leave non-ASCII
  // text unescaped, and replace invalid UTF-8 instead of throwing.
  return Json::parse(dump).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

TEST(StoryDumpTest, WrittenPassageByPassageItIsTheWholeTreePrinted) {
  std::vector<std::string> documents = {
      StoryJson({}),
      StoryJson({{u"Start",
                  u"(set: $rating = 0.1)(set: $info_link= \"A\")Hi \u00E9 \"q\"\n",
                  {{u"Go", u"Next"}, {u"Stay|x", u"y|Start"}}},
                 {std::nullopt, u"", {}},
                 {u"Next", u"\U0001F600 (set: $money = -5)\ttab", {}}}),
      // Every escape the printer knows, control characters written as \u00XX, DEL left as it
      // is, and ratings that print with and without an exponent.
      StoryJson({{u"Esc\\\"",
                  u"(set: $rating = 1e30)a\u0001b\u001Fc\bd\fe\rf\u007Fg\\h/",
                  {{u"\u00A0\u2028", u"\""}}},
                 {u"R", u"(set: $rating = -2.5)(set: $character = \"x\\y\")", {}},
                 {u"S", u"(set: $rating = 3)", {}}}),
  };
  const fs::path fixtures = fs::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures" / "twine";
  ASSERT_TRUE(fs::is_directory(fixtures)) << "no fixtures at " << fixtures;
  for (const auto& entry : fs::directory_iterator(fixtures)) {
    if (entry.path().extension() == ".json") {
      documents.push_back(Orvanel::Story::ReadTextFile(entry.path()).text.value_or("{}"));
    }
  }
  for (const std::string& document : documents) {
    const auto parse = Orvanel::Story::ParseStory(document, "dump.json");
    ASSERT_TRUE(parse.table) << parse.error;
    const std::string dump = Orvanel::Story::DumpTable(*parse.table);
    EXPECT_EQ(dump, PrintedWhole(dump));
  }
  // A table made from records, not by the parser, with a lone surrogate in a name.
  std::vector<Orvanel::Story::JSON::LevelType> records(2);
  records[0].name = u"Start\xD800";
  records[0].text = u"Line\n\"two\"";
  records[0].info_link = {u"i", u""};
  records[0].links = {{.name = u"Go", .link = u"Next"}};
  records[1].rating = 0.1F;
  const Orvanel::Story::JSON::LevelTable table(std::move(records));
  const std::string dump = Orvanel::Story::DumpTable(table);
  EXPECT_EQ(dump, PrintedWhole(dump));
  EXPECT_NE(dump.find("\"rating\": 0.1,"), std::string::npos);
}

// The demo story's asides never repeat their own text earlier, so cutting each where it stands
// reads every passage exactly as cutting the first copy of its text did.
TEST(StoryDumpTest, TheDemoStoryReadsAsItDidBefore) {
  const fs::path source = fs::path(ORVANEL_SOURCE_DIR);
  const auto story = Orvanel::Story::ReadTextFile(source / "assets" / "story.json");
  const auto before =
      Orvanel::Story::ReadTextFile(source / "tests" / "fixtures" / "demo" / "story-dump.json");
  ASSERT_TRUE(story.text && before.text);
  const auto parse = Orvanel::Story::ParseStory(*story.text, "story.json");
  ASSERT_TRUE(parse.table) << parse.error;
  const auto now = nlohmann::json::parse(Orvanel::Story::DumpTable(*parse.table));
  const auto then = nlohmann::json::parse(*before.text);
  ASSERT_EQ(now["passages"].size(), then["passages"].size());
  for (std::size_t i = 0; i < now["passages"].size(); ++i) {
    EXPECT_EQ(now["passages"][i], then["passages"][i]) << then["passages"][i]["name"];
  }
}

} // namespace
