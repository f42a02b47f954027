// The table keeps its passages compact and makes each record when it is first asked for; every
// field must read as the passage procedure reads it, on the demo story, the Twine fixtures and
// generated passages.
#include <algorithm>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "story/story_document.hpp"
#include "story_test_support.hpp"

namespace {

using namespace StoryTest;
namespace fs = std::filesystem;

// Gives an empty string for a value of another kind, where get<std::string> would throw. A
// generated link of 5 therefore reads as empty text.
std::u16string Utf16(const nlohmann::json& value) {
  return value.is_string() ? Orvanel::Platform::ToUtf16(value.get<std::string>()) : u"";
}

// Splits at the first bar, which belongs to neither half. "A|b" with before set gives "A", "c|P3"
// without it gives "P3", and "a|b|c" without it gives "b|c". Text without a bar comes back whole
// whichever half is asked for.
std::u16string Before(const std::u16string& text, bool before) {
  const std::size_t bar = text.find(u'|');
  if (bar == std::u16string::npos) {
    return text;
  }
  return before ? text.substr(0, bar) : text.substr(bar + 1);
}

// The record of one passage object as the procedure reads it, field by field.
LevelType Expected(const nlohmann::json& passage) {
  // A passage may be a bare number or string, as the last two generated ones are. It still yields
  // a record: empty text, no name and no links.
  const bool object = passage.is_object();
  LevelType level =
      LiteralPassage::Read(object && passage.contains("text") ? Utf16(passage["text"]) : u"");
  // A name of another kind, such as the number 7, leaves level.name absent. That differs from an
  // empty name, and ExpectSame tells the two apart.
  if (object && passage.contains("name") && passage["name"].is_string()) {
    level.name = Utf16(passage["name"]);
  }
  if (object && passage.contains("links") && passage["links"].is_array()) {
    for (const nlohmann::json& link : passage["links"]) {
      const bool linkObject = link.is_object();
      // Each element of the array yields one link, even when its members are missing or of the
      // wrong kind, so positions stay aligned. {"link": 5} becomes a link with both parts empty.
      level.links.push_back(
          {.name = Before(linkObject && link.contains("name") ? Utf16(link["name"]) : u"", true),
           .link = Before(linkObject && link.contains("link") ? Utf16(link["link"]) : u"", false)});
    }
  }
  return level;
}

// Compares field by field so that a failure names the field and the passage. A field added to
// LevelType is not checked until it gets its own line here.
void ExpectSame(const LevelType& made, const LevelType& expected, const std::string& where) {
  EXPECT_EQ(made.text, expected.text) << where;
  EXPECT_EQ(made.name, expected.name) << where;
  EXPECT_EQ(made.pid, expected.pid) << where;
  EXPECT_EQ(made.character, expected.character) << where;
  EXPECT_EQ(made.clothes, expected.clothes) << where;
  EXPECT_EQ(made.speaking_character, expected.speaking_character) << where;
  EXPECT_EQ(made.audience, expected.audience) << where;
  EXPECT_EQ(made.subscribers, expected.subscribers) << where;
  EXPECT_EQ(made.rating, expected.rating) << where;
  EXPECT_EQ(made.money, expected.money) << where;
  EXPECT_EQ(made.info_link, expected.info_link) << where;
  EXPECT_EQ(made.background, expected.background) << where;
  EXPECT_EQ(made.type, expected.type) << where;
  EXPECT_EQ(made.timer, expected.timer) << where;
  EXPECT_EQ(made.availableIf, expected.availableIf) << where;
  EXPECT_EQ(made.developer, expected.developer) << where;
  EXPECT_EQ(made.designer, expected.designer) << where;
  EXPECT_EQ(made.product, expected.product) << where;
  EXPECT_EQ(made.office, expected.office) << where;
  EXPECT_EQ(made.assistant, expected.assistant) << where;
  EXPECT_EQ(made.lawyer, expected.lawyer) << where;
  EXPECT_EQ(made.diamonds, expected.diamonds) << where;
  // The loop below indexes both lists by the size of one, so a difference in size has to stop
  // here. ASSERT leaves just this function; the calling test looks at HasFailure itself.
  ASSERT_EQ(made.links.size(), expected.links.size()) << where;
  for (std::size_t k = 0; k < made.links.size(); ++k) {
    EXPECT_EQ(made.links[k].name, expected.links[k].name) << where;
    EXPECT_EQ(made.links[k].link, expected.links[k].link) << where;
  }
}

std::vector<std::pair<std::string, std::string>> Documents() {
  std::vector<std::pair<std::string, std::string>> documents;
  const fs::path demo = fs::path(ORVANEL_SOURCE_DIR) / "assets" / "story.json";
  documents.emplace_back("demo", Orvanel::Story::ReadTextFile(demo).text.value_or("{}"));
  const fs::path fixtures = fs::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures" / "twine";
  EXPECT_TRUE(fs::is_directory(fixtures)) << "no fixtures at " << fixtures;
  for (const auto& entry : fs::directory_iterator(fixtures)) {
    if (entry.path().extension() == ".json") {
      documents.emplace_back(entry.path().filename().string(),
                             Orvanel::Story::ReadTextFile(entry.path()).text.value_or("{}"));
    }
  }
  // Generated passages: macros in every form, quotes, non-ASCII text, names repeated and absent,
  // links with and without bars, members of the wrong kind.
  std::mt19937 random(21);
  const std::vector<std::string> pieces = {"(set: $money = -100)",
                                           "(set: $rating= 2.5)",
                                           "(set: $character = \"d\xc3\xa9v\")",
                                           "(set: $type = screenplay)(set: $type = office_pick)",
                                           "(set: $info_link= \"Loft\")",
                                           "(set: $info_link= \"Loft\")",
                                           "(available if rating= 40)",
                                           "Caf\xc3\xa9 \xf0\x9f\x98\x80 ",
                                           "(set: $office = \"o\"ffice\")",
                                           "[[Go->Next]]",
                                           "(if: $x)[Yes] ",
                                           "\n",
                                           "prose "};
  // Enough passages (over 1 MiB) that a long story's reading in parts on several cores is what
  // is compared; a short one is read in one pass.
  nlohmann::json passages = nlohmann::json::array();
  for (int i = 0; i < 12000; ++i) {
    std::string text;
    for (int k = static_cast<int>(random() % 8); k > 0; --k) {
      text += pieces[random() % pieces.size()];
    }
    nlohmann::json passage = {{"text", text}};
    if (i % 9 != 4) {
      passage["name"] =
          i % 13 == 5 ? nlohmann::json(7) : nlohmann::json("P" + std::to_string(i % 40));
    }
    passage["links"] =
        i % 17 == 3 ? nlohmann::json::object()
                    : nlohmann::json::array({{{"name", "A|b"}, {"link", "c|P3"}}, {{"link", 5}}});
    passages.push_back(passage);
  }
  passages.push_back(12);
  passages.push_back("text");
  documents.emplace_back("generated", nlohmann::json{{"passages", passages}}.dump());
  return documents;
}

// The story's text read a piece of `pieceSize` bytes at a time, as a file is.
std::shared_ptr<const Orvanel::Story::JSON::LevelTable> ReadInPieces(const std::string& document,
                                                                     std::size_t pieceSize) {
  std::size_t at = 0;
  const auto read = [&](char* into, std::size_t count) {
    const std::size_t n = std::min(count, document.size() - at);
    std::copy_n(document.data() + at, n, into);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
  return Orvanel::Story::BuildLevelTableInPieces(read, document.size(), nullptr, pieceSize);
}

// The ways of reading a story: each passage read from the text on its own (in parts, for a long
// story), the same from pieces of the text (down to a byte at a time, so that a piece ends
// everywhere a piece can end, and in one piece of exactly its size), and the whole document
// parsed first. The first reading is the whole document's.
std::vector<std::pair<std::string, std::shared_ptr<const Orvanel::Story::JSON::LevelTable>>>
Readings(const std::string& document, const std::string& label) {
  const std::string padded = Orvanel::Story::WithReaderPadding(document);
  const auto whole = Orvanel::Story::LoadDocument(document, label);
  std::vector<std::pair<std::string, std::shared_ptr<const Orvanel::Story::JSON::LevelTable>>>
      readings = {
          {label + " (whole document)",
           whole.ok() ? Orvanel::Story::BuildLevelTable(whole.passages) : nullptr},
          {label + " (passage by passage)", Orvanel::Story::BuildLevelTableInPlace(padded)}};
  // A piece exactly the document's size ends where it ends: the reader must see the end without
  // losing its place (a fault the fuzzer found).
  for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{4096},
                                      std::max<std::size_t>(document.size(), 1)}) {
    readings.emplace_back(label + " (in pieces of " + std::to_string(pieceSize) + " bytes)",
                          ReadInPieces(document, pieceSize));
  }
  return readings;
}

TEST(CompactTableTest, EveryFieldReadsAsThePassageProcedureReadsIt) {
  for (const auto& [label, document] : Documents()) {
    const nlohmann::json passages = nlohmann::json::parse(document)["passages"];
    for (const auto& [reading, table] : Readings(document, label)) {
      ASSERT_TRUE(table) << reading;
      ASSERT_EQ(table->size(), passages.size()) << reading;
      for (std::size_t i = 0; i < passages.size(); ++i) {
        const LevelType expected = Expected(passages[i]);
        const std::string where = reading + " passage " + std::to_string(i);
        // A copy first, then the kept record, then the record again: all read the same.
        ExpectSame(table->Copy(i), expected, where);
        ExpectSame((*table)[i], expected, where);
        EXPECT_EQ(&(*table)[i], &table->at(i)) << where;
        if (expected.name) {
          const LevelType* found = table->Find(*expected.name);
          ASSERT_NE(found, nullptr) << where;
          EXPECT_EQ(found->name, expected.name) << where;
        }
        if (testing::Test::HasFailure()) {
          return;
        }
      }
    }
  }
}

// The passage-by-passage reading delimits the document without parsing it, so it must leave
// every document it cannot vouch for to the whole reading, which refuses it with its message or
// reads it. Where it does read one, the table is the whole reading's.
TEST(CompactTableTest, ThePassageByPassageReadingLeavesWhatItCannotVouchForToTheWholeReading) {
  std::string deep;
  for (int i = 0; i < 1100; ++i) {
    deep += "[";
  }
  deep += std::string(1100, ']');
  struct Case {
    std::string document;
    bool quick; // read passage by passage
    bool valid; // read by the whole reading
  };
  const std::string passage = R"j({"name": "Start", "text": "Hi (set: $money = 5)"})j";
  const std::vector<Case> cases = {
      {"{\"passages\": [" + passage + "]}", true, true},
      {"\xEF\xBB\xBF {\"passages\": [ " + passage + " , 7, \"x\", [1], null ] } \n", true, true},
      {R"j({"name": {"a": [1, "]"]}, "passages": [], "startnode": "1"})j", true, true},
      {"{\"passages\": [" + passage + "], \"passages\": 3}", true, true}, // the first one counts
      {R"j({"passages": ["a\"]", "b\\"]})j", true, true},
      {"{\"passages\": [" + passage + "]} x", false, false},
      {"{\"passages\": [" + passage + " " + passage + "]}", false, false},
      {"{\"passages\": [" + passage + ",]}", false, false},
      {R"j({"passages": [{"text": "a", "pid": tru}]})j", false, false},
      {R"j({"passages": [], "name": tru})j", false, false},
      {R"j({"passages": [], "name": 01})j", false, false},
      {R"j({"passages": [{"text": "a"]]})j", false, false},
      {"{\"passages\": [\"\x80\"]}", false, false},
      {"{\"passages\": [], \"na\xe7"
       "e\": 3}",
       false, false},
      {"{\"passages\": [], \"na\tme\": 3}", false, false},
      {"{\"passages\": [{\"text\": \"a\tb\"}]}", false, false},
      {R"j({"passages": [{"text": "a"}])j", false, false},
      {"{\"passages\": [" + deep + "]}", false, false},
      {R"j({"passages": [{"pid": 123456789012345678901234567890}]})j", false, true},
      {R"j({"pass\u0061ges": [{"name": "Start"}]})j", false, true},
      {R"j({"passages": {}})j", false, false},
      {R"j({"other": []})j", false, true},
      // Twine's JSON story: its passages read like the export's, its members tell it apart
      // (before or after them, split across pieces too); the whole reading takes it.
      {"{\"passages\": [" + passage + "], \"start\": \"Start\"}", false, true},
      {"{\"format\": \"Harlowe\", \"passages\": [" + passage + "]}", false, true},
      {"{\"passages\": [" + passage + "], \"formatVersion\": \"3.3.8\"}", false, true},
      {"{\"startnode\": \"1\", \"format\": \"Harlowe\", \"passages\": [" + passage + "]}", true,
       true},
      {R"j([])j", false, false},
  };
  for (const Case& c : cases) {
    const auto readings = Readings(c.document, c.document);
    const auto& whole = readings[0].second;
    for (std::size_t r = 1; r < readings.size(); ++r) {
      const auto& [label, quick] = readings[r];
      EXPECT_EQ(quick != nullptr, c.quick) << label;
      if (quick && whole) {
        ASSERT_EQ(quick->size(), whole->size()) << label;
        for (std::size_t i = 0; i < quick->size(); ++i) {
          ExpectSame((*quick)[i], (*whole)[i], label);
        }
      }
    }
    const auto document = Orvanel::Story::LoadDocument(c.document, "story.json");
    EXPECT_EQ(document.ok(), c.valid) << c.document << ": " << document.error;
  }
}

// A story file that cannot be read to its end (a failed read, or cut short) gives no table from
// the reading in pieces, however far it got: the whole reading then says why.
TEST(CompactTableTest, AReadingInPiecesThatFailsGivesNoTable) {
  const std::string passage = R"j({"name": "Start", "text": "Hi (set: $money = 5)"})j";
  std::string document = "{\"passages\": [" + passage;
  for (int i = 0; i < 40000; ++i) {
    document += ", " + passage; // over 1 MiB: read in parts on several cores where there are some
  }
  document += "]}";
  for (const std::size_t failAt :
       {std::size_t{0}, std::size_t{10}, document.size() / 2, document.size() - 1}) {
    std::size_t at = 0;
    const auto read = [&](char* into, std::size_t count) -> std::ptrdiff_t {
      if (at >= failAt) {
        return -1;
      }
      const std::size_t n = std::min(count, failAt - at);
      std::copy_n(document.data() + at, n, into);
      at += n;
      return static_cast<std::ptrdiff_t>(n);
    };
    EXPECT_FALSE(Orvanel::Story::BuildLevelTableInPieces(read, document.size())) << failAt;
  }
  EXPECT_TRUE(ReadInPieces(document, 4096));
}

// Records made before a move stay where they are; the table moved from is empty. What a table
// reads after a move is the point here.
// NOLINTBEGIN(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
TEST(CompactTableTest, AMovedTableKeepsItsRecordsAndTheOneMovedFromIsEmpty) {
  using Orvanel::Story::JSON::CompactPassages;
  using Orvanel::Story::JSON::LevelTable;
  CompactPassages passages;
  for (const char* name : {"Start", "Next"}) {
    CompactPassages::Record record;
    record.hasName = true;
    record.name = passages.Add(name);
    record.text = passages.AddWithoutQuotes("say \"hi\"");
    passages.records.push_back(record);
  }
  LevelTable first(std::move(passages));
  // This lookup makes the record before the move. Its address is kept so that the moved table can
  // be shown to hand out the same object.
  const LevelType* start = first.Find(u"Start");
  ASSERT_NE(start, nullptr);
  LevelTable second(std::move(first));
  EXPECT_EQ(first.size(), 0U);
  EXPECT_EQ(first.Find(u"Start"), nullptr);
  EXPECT_EQ(second.Find(u"Start"), start);
  EXPECT_EQ(Utf8(second.at(1).text), "say hi");
  // Assigns into a table that was itself emptied by a move, so it must become fully usable again:
  // lookup by name and by index both work below.
  first = std::move(second);
  EXPECT_EQ(second.size(), 0U);
  EXPECT_EQ(first.Find(u"Next"), &first[1]);
  EXPECT_THROW((void)first.at(2), std::out_of_range);
}
// NOLINTEND(bugprone-use-after-move,clang-analyzer-cplusplus.Move)

} // namespace
