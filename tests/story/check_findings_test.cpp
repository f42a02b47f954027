// The check's findings for what the game silently reads otherwise: one case per misreading, each
// with its kind, passage, line in the file and what the game reads instead.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story_test_support.hpp"

namespace {

using Orvanel::Story::CheckFindings;
using Orvanel::Story::CheckInput;
using Orvanel::Story::Finding;
using Orvanel::Story::LoadDocument;
using Kind = Finding::Kind;

// Input for StoryFile rather than the checker's own type: each pair in links is the name shown on
// a choice and then the passage it leads to, in that order.
struct Passage {
  std::string name;
  std::string text;
  std::vector<std::pair<std::string, std::string>> links;
};

// One passage per line: passage i stands on line i + 2.
std::string StoryFile(const std::vector<Passage>& passages) {
  std::string file = "{\"passages\": [\n";
  for (std::size_t i = 0; i < passages.size(); ++i) {
    nlohmann::json links = nlohmann::json::array();
    for (const auto& [name, link] : passages[i].links) {
      links.push_back({{"name", name}, {"link", link}});
    }
    // dump() without an indent keeps the object on one line and writes a line break inside the
    // text as the two characters \n, so a text of several lines still takes one line of the file.
    // Keys come out sorted, which puts links before name and text. The comma is left off the last
    // passage because JSON allows none there.
    file += nlohmann::json{{"name", passages[i].name}, {"text", passages[i].text}, {"links", links}}
                .dump() +
            (i + 1 < passages.size() ? ",\n" : "\n");
  }
  return file + "]}\n";
}

class CheckFindingsTest : public testing::Test {
protected:
  // The process id keeps test processes that run at the same time out of each other's folder;
  // TearDown deletes the whole tree, so nothing else may be kept there.
  std::filesystem::path assets = std::filesystem::temp_directory_path() /
                                 ("orvanel-findings-test-" + std::to_string(::getpid()));

  void SetUp() override {
    std::filesystem::create_directories(assets / "pictures");
    // These are the picture keys the tests treat as present. A test that names another key, such
    // as start_apartmnt, expects a finding about it, so adding a file here can make an expected
    // finding disappear.
    for (const char* key : {"start_apartment", "you", "card_loft"}) {
      std::ofstream(assets / "pictures" / (std::string(key) + ".png")) << "png";
    }
  }
  void TearDown() override { std::filesystem::remove_all(assets); }

  // Runs the same steps on story text and, if given, info book text: pad, load, build the level
  // table, check. The intermediate results stay in the fixture's members because the input holds
  // pointers to them and because some tests read storyText, table or problems after the call. A
  // second call overwrites them all, so a test must finish with one run's members before it starts
  // another.
  std::vector<Finding> Check(const std::string& story, const std::string& info = "") {
    storyText = Orvanel::Story::WithReaderPadding(story);
    storyDocument = LoadDocument(storyText, "story.json");
    // EXPECT and not ASSERT, since an ASSERT macro returns without a value and cannot be used in a
    // function that returns the findings.
    EXPECT_TRUE(storyDocument.ok()) << storyDocument.error;
    // The table test calls Check once per case on the same fixture, so problems left from the case
    // before must go before BuildLevelTable is given the list.
    problems.clear();
    table = Orvanel::Story::BuildLevelTable(storyDocument.passages, &problems);
    CheckInput input{.storyPath = "story.json",
                     .table = table.get(),
                     .problems = &problems,
                     .story = &storyDocument,
                     .storyText = storyText,
                     .assets = assets};
    // An empty info string means a check without an info book: the input's info fields stay at
    // their defaults, even if infoDocument still holds the book of an earlier call.
    if (!info.empty()) {
      infoText = Orvanel::Story::WithReaderPadding(info);
      infoDocument = LoadDocument(infoText, "info.json");
      EXPECT_TRUE(infoDocument.ok()) << infoDocument.error;
      input.infoPath = "info.json";
      input.info = &infoDocument;
      input.infoText = infoText;
    }
    return CheckFindings(input);
  }

  // What the last call of Check worked on. The table, the problems and both documents are passed
  // to the checker by address, so they have to outlive that call.
  std::string storyText;
  std::string infoText;
  Orvanel::Story::LoadedDocument storyDocument;
  Orvanel::Story::LoadedDocument infoDocument;
  std::vector<Orvanel::Story::StoryProblem> problems;
  std::shared_ptr<const Orvanel::Story::JSON::LevelTable> table;
};

// One line of text per finding, in the order given. It serves as the failure message of most
// tests, and as the value compared when two whole reports must be equal, order included.
std::string All(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& finding : findings) {
    text += finding.Text() + "\n";
  }
  return text;
}

// Returns the first finding whose message contains the part, or null if there is none, so callers
// assert on the pointer before using it. The pointer goes into the vector passed in, which must
// therefore be a named variable that stays alive, not the direct result of Check.
const Finding* FindingWith(const std::vector<Finding>& findings, const std::string& part) {
  for (const Finding& finding : findings) {
    if (finding.message.find(part) != std::string::npos) {
      return &finding;
    }
  }
  return nullptr;
}

// Start links to every other passage, so that nothing is unreachable.
std::vector<Passage> Story(const std::string& text, std::size_t links = 1) {
  // Both pictures Start asks for are among the files SetUp writes, so the start passage adds no
  // picture finding of its own.
  Passage start{"Start", "(set: $background = \"start_apartment\")(set: $character = \"you\")", {}};
  for (std::size_t i = 0; i < links; ++i) {
    // Each of these links leads from Start back to Start, so Second and Third are not linked to
    // from here. The "unreachable" case depends on that, and tests that want them reached replace
    // Start's links.
    start.links.emplace_back("Go", "Start");
  }
  return {start, {"Second", text, {{"Back", "Start"}}}, {"Third", "", {{"Back", "Start"}}}};
}

TEST_F(CheckFindingsTest, EachSilentMisreadingIsAFindingWithWhatTheGameReads) {
  struct Case {
    std::string what;
    std::vector<Passage> story;
    std::string info;
    std::string messagePart;
    Kind kind;
    std::string passage;
    std::string file;
    std::size_t line;
    std::string readsAs;
  };
  std::vector<Passage> links = Story("");
  // Replaces the default link, so both other passages are reached and the only fault left for the
  // dangling case is the one added to it later.
  links[0].links = {{"Go", "Second"}, {"On", "Third"}};
  std::vector<Passage> tooMany = Story("");
  // Six links on top of the one Story gives Start make seven, one more than the six buttons, which
  // is the smallest number that overflows them.
  for (int i = 0; i < 6; ++i) {
    tooMany[0].links.emplace_back("More", "Third");
  }
  // Takes the story by value and returns the changed copy, so the links story built above stays as
  // it was. In the two cases with repeated info links it gives Second a second choice next to its
  // "Back" link, so two info links stand beside two choices.
  auto withLinks = [](std::vector<Passage> story, std::size_t passage,
                      std::vector<std::pair<std::string, std::string>> extra) {
    for (auto& link : extra) {
      story[passage].links.push_back(std::move(link));
    }
    return story;
  };
  const std::string loft = R"json({"passages": [
{"name": "Loft", "text": "(set: $Office= Loft)(set: $Image= card_loft)"},
{"name": "Bad", "text": "(set: $Office= Garage)(set: $Image = card_loft)(set: $Pricex=900)"}
]})json";
  // Each case gives the story, the info book or "", a part of the message, and then the finding's
  // expected fields. For example, two blanks before the operator in $diamonds make the game ignore
  // the 3, so readsAs is "$diamonds = 0" and the line is 3. An empty readsAs belongs to faults
  // where there is no other reading to show, such as a dangling target or an unreachable passage.
  const std::vector<Case> cases = {
      {"two blanks", Story("(set: $diamonds  = 3)"), "", "2 blanks before its operator",
       Kind::Warning, "passage \"Second\"", "story.json", 3, "$diamonds = 0"},
      {"other letter case", Story("(Set: $timer = 1)"), "", "in lower case only", Kind::Warning,
       "passage \"Second\"", "story.json", 3, "nothing"},
      {"no blank after the colon", Story("(set:$money = 5)"), "", "one blank after", Kind::Warning,
       "passage \"Second\"", "story.json", 3, "nothing"},
      {"mixed info link forms",
       withLinks(Story("(set: $info_link= \"Loft\")(set: $info_link = \"Bad\")"), 1,
                 {{"b", "Start"}}),
       loft, "the info links are written 2 times", Kind::Warning, "passage \"Second\"",
       "story.json", 3, "$info_link = [\"Bad\"]"},
      {"one info link twice",
       withLinks(Story("(set: $info_link= \"Loft\")(set: $info_link= \"Loft\")"), 1,
                 {{"b", "Start"}}),
       loft, "the info links are written 2 times", Kind::Warning, "passage \"Second\"",
       "story.json", 3, "$info_link = [\"Loft\"]"},
      {"info row spaced", Story("(set: $info_link= \"Bad\")"), loft,
       "(set: $Image = card_loft) has a blank before", Kind::Warning, "passage \"Bad\"",
       "info.json", 3, "a row \"Image \" and no picture"},
      {"info row unspaced", Story("(set: $info_link= \"Bad\")"), loft,
       "(set: $Pricex=900) has no blank after", Kind::Warning, "passage \"Bad\"", "info.json", 3,
       "\"0\""},
      {"rating with a comma", Story("(set: $rating = 2,5)"), "", "has a comma", Kind::Warning,
       "passage \"Second\"", "story.json", 3, "$rating = 25"},
      {"parentheses in prose", Story("You have a lemon tree (a small one).\nNext line"), "",
       "the game cuts \"(a small one)\"", Kind::Warning, "passage \"Second\"", "story.json", 3,
       "\"You have a lemon tree .\""},
      {"info link one letter off", Story("(set: $info_link= \"Lotf\")"), loft,
       "names no passage of the info book info.json: did you mean \"Loft\"?", Kind::Error,
       "passage \"Second\"", "story.json", 3, ""},
      {"picture one letter off", Story("(set: $background = \"start_apartmnt\")"), "",
       "has no picture: did you mean \"start_apartment\"?", Kind::Error, "passage \"Second\"",
       "story.json", 3, ""},
      {"more links than buttons", tooMany, "", "has 7 choices, but the game has 6 buttons",
       Kind::Warning, "passage \"Start\"", "story.json", 2, "6 choices"},
      {"dangling target one letter off", withLinks(links, 1, {{"On", "Thrid"}}), "",
       "leads to \"Thrid\", which no passage is "
       "named: did you mean \"Third\"?",
       Kind::Error, "passage \"Second\"", "story.json", 3, ""},
      {"word form", Story("(set: $money to 5)"), "", "(set: $money to 5) is ignored", Kind::Warning,
       "passage \"Second\"", "story.json", 3, "nothing: $money keeps its default"},
      {"unreachable", Story(""), "", "cannot be reached", Kind::Warning, "passage \"Second\"",
       "story.json", 3, ""},
  };
  for (const Case& c : cases) {
    const auto findings = Check(StoryFile(c.story), c.info);
    // The finding is looked up by its message because a story may produce others as well; with
    // Story's default links, Second cannot be reached in most cases.
    const Finding* finding = FindingWith(findings, c.messagePart);
    // Must be fatal, as the lines below read through the pointer. It ends the whole test, so later
    // cases are not run once one finding is missing.
    ASSERT_NE(finding, nullptr) << c.what << ":\n" << All(findings);
    EXPECT_EQ(finding->kind, c.kind) << c.what;
    EXPECT_EQ(finding->passage, c.passage) << c.what;
    EXPECT_EQ(finding->file, c.file) << c.what;
    EXPECT_EQ(finding->line, c.line) << c.what << ": " << finding->Text();
    // Column 1 of a passage's line is the opening brace of its JSON object, so a larger value
    // shows that the finding was placed inside the object.
    EXPECT_GT(finding->column, 1U) << c.what;
    EXPECT_EQ(finding->readsAs, c.readsAs) << c.what;
  }
}

TEST_F(CheckFindingsTest, AFindingPointsAtTheColumnOfTheTextAtFault) {
  // Escapes before the fault count as the characters they stand for in the file.
  const std::string file = "{\"passages\": [{\"name\": \"Start\", \"text\": \"A \\\"q\\\" \\u00e9 "
                           "(set: $money to 5)\"}]}";
  const auto findings = Check(file);
  const Finding* finding = FindingWith(findings, "is ignored");
  ASSERT_NE(finding, nullptr) << All(findings);
  EXPECT_EQ(finding->line, 1U);
  // find counts from 0 and columns from 1. The file is plain ASCII, so bytes and columns agree
  // here.
  EXPECT_EQ(finding->column, file.find("(set:") + 1);
  EXPECT_EQ(finding->fault, "(set: $money to 5)");
}

TEST_F(CheckFindingsTest, ADanglingTargetIsOneFindingListingWhoLinksToIt) {
  std::vector<Passage> story = Story("");
  // Start is the first of three passages that link to the missing name, so the single finding is
  // expected on Start, and the other two are listed in its message in story order.
  story[0].links = {{"Go", "Second"}, {"On", "Third"}, {"Lost", "Nowhere"}};
  story[1].links.emplace_back("Lost", "Nowhere");
  story[2].links.emplace_back("Lost", "Nowhere");
  const auto findings = Check(StoryFile(story));
  std::size_t count = 0;
  for (const Finding& finding : findings) {
    // Counts every message that names the target, so a separate finding for each linking passage
    // would give 3 and fail.
    count += finding.message.find("\"Nowhere\"") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(count, 1U) << All(findings);
  const Finding* finding = FindingWith(findings, "\"Nowhere\"");
  ASSERT_NE(finding, nullptr);
  EXPECT_EQ(finding->passage, "passage \"Start\"");
  EXPECT_NE(finding->message.find("3 choices lead there, also from passage \"Second\", passage "
                                  "\"Third\""),
            std::string::npos)
      << finding->message;
}

TEST_F(CheckFindingsTest, EveryAsideOfALineIsPlacedAndReadsAsItsWholeLine) {
  // Several asides to a line, lines with none between, a link's markup in a line: each finding
  // has its own column, and the line as shown is the one the aside stands on.
  const std::string text = "One (a) two (b) [[x (c)->Start]] three (d).\nPlain.\n\u00e9 (e) end";
  const auto findings = Check(StoryFile({{"Start", text, {{"x (c)", "Start"}}}}));
  std::vector<const Finding*> asides;
  for (const Finding& finding : findings) {
    if (finding.message.starts_with("the game cuts")) {
      asides.push_back(&finding);
    }
  }
  // Fatal, since the loops below index asides by the positions in expected. Those positions also
  // fix the order: findings come in the order of the text.
  ASSERT_EQ(asides.size(), 4U) << All(findings);
  struct Expected {
    std::string fault;
    std::string readsAs;
  };
  const std::vector<Expected> expected = {{"(a)", "\"One  two   three .\""},
                                          {"(b)", "\"One  two   three .\""},
                                          {"(d)", "\"One  two   three .\""},
                                          {"(e)", "\"\u00e9  end\""}};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(asides[k]->fault, expected[k].fault);
    EXPECT_EQ(asides[k]->readsAs, expected[k].readsAs) << expected[k].fault;
    EXPECT_EQ(asides[k]->line, 2U) << expected[k].fault;
  }
  // Columns count the characters of the file's line, the escapes as written ("\n" is two).
  const auto columnOf = [&](const std::string& fault) {
    const std::size_t at = storyText.find(fault);
    // If there is no line break before the fault, rfind returns npos and adding 1 wraps it to 0,
    // the start of the text.
    const std::size_t lineStart = storyText.rfind('\n', at) + 1;
    std::size_t column = 1;
    for (std::size_t i = lineStart; i < at; ++i) {
      column += (static_cast<unsigned char>(storyText[i]) & 0xC0U) != 0x80U ? 1 : 0;
    }
    return column;
  };
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(asides[k]->column, columnOf(expected[k].fault)) << expected[k].fault;
  }
}

TEST_F(CheckFindingsTest, ATableMadeFromRecordsChecksLikeTheParsedOne) {
  // Puts many kinds of fault in one story: a misspelt info link, mixed forms, a missing picture,
  // extra blanks, a comma, an aside, accented letters, a target with a leading blank and a second
  // passage named Third. The more the report contains, the more the comparison at the end covers.
  std::vector<Passage> story =
      Story("(set: $info_link= \"Lotf\")(set: $info_link = \"Bad\")(set: $background = \"office\")"
            "(set: $office = \"Garage\")(set: $character = \"lawyer\")(set: $diamonds  = 3)"
            "(set: $rating = 2,5) Caf\u00e9 (aside) [[b->Start]]");
  story[1].links.emplace_back("b", "Start");
  story[2].links.emplace_back("Lost \u00e9", " Third");
  story.push_back({"Third", "(set: $background = \"start_apartmnt\")", {}});
  const std::string loft = R"json({"passages": [
{"name": "Loft", "text": "(set: $Office= Loft)(set: $Image= card_loft)"},
{"name": "Bad", "text": "(set: $Office= Garage)(set: $Image= card_loft)"}
]})json";
  const auto parsed = Check(StoryFile(story), loft);
  // Guards against the comparison passing because both reports are empty or nearly so.
  ASSERT_GT(parsed.size(), 5U) << All(parsed);
  std::vector<Orvanel::Story::JSON::LevelType> records;
  // Copies the records out of the table Check has just built, so the new table holds the same
  // levels and differs only in how it was made.
  for (std::size_t i = 0; i < table->size(); ++i) {
    records.push_back(table->Copy(i));
  }
  const Orvanel::Story::JSON::LevelTable made(std::move(records));
  // Shows that the second check really runs on a table without a compact form; otherwise both runs
  // could take the same route and the comparison would say nothing.
  ASSERT_EQ(made.Compact(), nullptr);
  // Everything but the table is what the first run used, so a difference in the report can only
  // come from the table.
  CheckInput input{.storyPath = "story.json",
                   .table = &made,
                   .problems = &problems,
                   .story = &storyDocument,
                   .storyText = storyText,
                   .infoPath = "info.json",
                   .info = &infoDocument,
                   .infoText = infoText,
                   .assets = assets};
  EXPECT_EQ(All(CheckFindings(input)), All(parsed));
}

TEST_F(CheckFindingsTest, ALongStoryReadsAsOneAcrossItsStretches) {
  // Several thousand passages are read in stretches side by side: what one passage's finding says
  // of others, the first use of a picture key and every position are the same as in one reading.
  const std::size_t count = 7000;
  std::vector<Passage> story;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string next = i + 1 < count ? "P" + std::to_string(i + 1) : "Start";
    story.push_back({i == 0 ? "Start" : "P" + std::to_string(i), "Plain.", {{"Next", next}}});
  }
  for (const std::size_t i : {10U, 3000U, 6500U}) {
    story[i].links.emplace_back("Lost", "Nowhere");
  }
  story[100].text = "(set: $character = \"ghost\")";
  story[5000].text = "(set: $background = \"ghost\")";
  // Pairs on either side of 2048 and 4096, one shortly after, and the very last passage, where an
  // error in joining stretches would shift a position or lose a finding.
  const std::vector<std::size_t> asides{2047, 2048, 4095, 4096, 4100, 6999};
  for (const std::size_t i : asides) {
    story[i].text = "Words (aside " + std::to_string(i) + ") more";
  }
  // Makes a second P3000 far from the first. No passage is called P4500 any more, so the link from
  // P4499 loses its target too; the checks below therefore pick findings by their text and do not
  // count the whole report.
  story[4500].name = "P3000";
  const std::string file = StoryFile(story);
  const auto findings = Check(file);

  std::vector<std::string_view> lines;
  // Steps to the character after each line break, which relies on StoryFile ending its last line
  // with one. The views point into file, so it must stay alive and unchanged.
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t end = file.find('\n', at);
    lines.push_back(std::string_view(file).substr(at, end - at));
    at = end + 1;
  }
  std::size_t asidesFound = 0;
  std::size_t lastLine = 0;
  for (const Finding& finding : findings) {
    // The findings must be in file order across the whole story, not only within a stretch;
    // several on one line are allowed.
    EXPECT_GE(finding.line, lastLine) << finding.Text();
    lastLine = finding.line;
    if (finding.fault.starts_with("(aside")) {
      ++asidesFound;
      // The prefix "(aside " is seven characters long, and stoul stops at the closing parenthesis,
      // so "(aside 2047)" gives 2047.
      const std::size_t passage = std::stoul(finding.fault.substr(7));
      EXPECT_EQ(finding.passage, "passage \"P" + std::to_string(passage) + "\"");
      // Fatal because the next line uses the finding's line as an index into lines.
      ASSERT_EQ(finding.line, passage + 2) << finding.Text();
      EXPECT_EQ(finding.column, lines[finding.line - 1].find(finding.fault) + 1) << finding.Text();
    }
  }
  EXPECT_EQ(asidesFound, asides.size()) << All(findings);

  std::vector<const Finding*> lost;
  std::vector<const Finding*> ghosts;
  for (const Finding& finding : findings) {
    if (finding.message.find("\"Nowhere\"") != std::string::npos) {
      lost.push_back(&finding);
    }
    if (finding.message.find("\"ghost\" has no picture") != std::string::npos) {
      ghosts.push_back(&finding);
    }
  }
  // One finding for the three links to Nowhere from passages 10, 3000 and 6500: it belongs to the
  // first, and its message names the other two.
  ASSERT_EQ(lost.size(), 1U) << All(findings);
  EXPECT_EQ(lost[0]->passage, "passage \"P10\"");
  EXPECT_NE(
      lost[0]->message.find("3 choices lead there, also from passage \"P3000\", passage \"P6500\""),
      std::string::npos)
      << lost[0]->message;
  ASSERT_EQ(ghosts.size(), 2U) << All(findings);
  for (const Finding* ghost : ghosts) {
    // The key was first asked for as a portrait, in the first stretch.
    EXPECT_TRUE(ghost->message.starts_with("portrait \"ghost\"")) << ghost->message;
  }
  EXPECT_EQ(ghosts[1]->passage, "passage \"P5000\"");
  const Finding* twice = FindingWith(findings, "same name");
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->passage, "passage \"P3000\"");
  EXPECT_EQ(twice->line, 4502U);
  EXPECT_NE(twice->message.find("(#3001)"), std::string::npos) << twice->message;
}

TEST_F(CheckFindingsTest, TheDemoStoryChecksClean) {
  // Checks the demo in the source tree against its own pictures, so the input is put together here
  // and not by Check, which always uses the temporary folder.
  const std::filesystem::path demo = std::filesystem::path(ORVANEL_SOURCE_DIR) / "assets";
  const auto story = Orvanel::Story::ReadTextFile(demo / "story.json");
  const auto info = Orvanel::Story::ReadTextFile(demo / "info.json");
  // Both texts are dereferenced right after this, so a file that cannot be read has to stop the
  // test here.
  ASSERT_TRUE(story.text && info.text);
  const auto storyDoc = LoadDocument(*story.text, "story.json");
  const auto infoDoc = LoadDocument(*info.text, "info.json");
  std::vector<Orvanel::Story::StoryProblem> found;
  const auto levels = Orvanel::Story::BuildLevelTable(storyDoc.passages, &found);
  const auto findings = CheckFindings({.storyPath = "story.json",
                                       .table = levels.get(),
                                       .problems = &found,
                                       .story = &storyDoc,
                                       .storyText = *story.text,
                                       .infoPath = "info.json",
                                       .info = &infoDoc,
                                       .infoText = *info.text,
                                       .assets = demo});
  // Warnings count as well as errors, so a new check that reports anything in the demo story fails
  // this test.
  EXPECT_TRUE(findings.empty()) << All(findings);
}

TEST_F(CheckFindingsTest, JsonLinesCarryEveryField) {
  const auto findings = Check(StoryFile(Story("(set: $money to 5)")));
  ASSERT_FALSE(findings.empty());
  for (const Finding& finding : findings) {
    const std::string line = finding.Json();
    // One object per line is what lets a reader split the output at line breaks, so a break within
    // a message or fault has to be escaped.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const auto object = nlohmann::json::parse(line);
    for (const char* key :
         {"kind", "file", "passage", "line", "column", "fault", "readsAs", "message"}) {
      // The story also gives an unreachable finding, which has no readsAs to show; its key must be
      // there all the same. Only the key's presence is tested, not its value.
      EXPECT_TRUE(object.contains(key)) << key << " in " << line;
    }
  }
  // Swapping two neighbouring letters costs 2, as two replacements, so a limit of 2 is needed for
  // "Lotf" to suggest "Loft".
  EXPECT_EQ(Orvanel::Story::EditDistance(u"Loft", u"Lotf", 2), 2U);
  // The two words share no letter and are six edits apart, but anything over the limit comes back
  // as the limit plus one, here 3.
  EXPECT_EQ(Orvanel::Story::EditDistance(u"Loft", u"Garage", 2), 3U);
}

} // namespace
