// Every kind of finding of the author check, and a clean story without any.
#include "story/story_check.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "story_test_support.hpp"

namespace {

using namespace StoryTest;
using Orvanel::Story::CheckInput;
using Orvanel::Story::CheckStory;
using Orvanel::Story::LoadDocument;
using Orvanel::Story::ParseStory;

// Builds small stories in memory, runs the author check on them and looks for expected parts in
// the findings it returns. Tests hand passages to Check, which turns them into JSON, parses them
// and calls CheckStory, adding an info book and a picture folder only when asked to. Pictures are
// looked for in a temporary folder that SetUp makes and TearDown deletes, so a test has to call
// AddPicture before Check. HasFinding then searches the result, and All prints it when an
// expectation fails.
class StoryCheckTest : public testing::Test {
protected:
  // The process id keeps test processes that run at the same time out of each other's folder,
  // which TearDown deletes whole.
  std::filesystem::path assets =
      std::filesystem::temp_directory_path() / ("orvanel-check-test-" + std::to_string(::getpid()));

  void SetUp() override { std::filesystem::create_directories(assets / "pictures"); }
  void TearDown() override { std::filesystem::remove_all(assets); }

  // The file holds just the letters "png" and no image, so a test that passes with it rests on a
  // file of that name being there.
  void AddPicture(const std::string& key) {
    std::ofstream(assets / "pictures" / (key + ".png")) << "png";
  }

  std::vector<std::string> Check(const std::vector<PassageInput>& passages,
                                 const std::string& infoBook = "", bool withAssets = false) {
    const auto parse = ParseStory(StoryJson(passages), "story.json", true);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(parse.table) << parse.error;
    CheckInput input{
        .storyPath = "story.json", .table = parse.table.get(), .problems = &parse.problems};
    // Declared outside the if because input.info points at it until CheckStory has run.
    Orvanel::Story::LoadedDocument book;
    if (!infoBook.empty()) {
      bookText = infoBook;
      book = LoadDocument(bookText, "info.json");
      EXPECT_TRUE(book.ok()) << book.error;
      input.infoPath = "info.json";
      input.info = &book;
    }
    // Without this the field keeps its default, so tests about links or assignments need no
    // picture files.
    if (withAssets) {
      input.assets = assets;
    }
    return CheckStory(input);
  }

  std::string bookText;
};

// The whole part must stand within one finding; text spread over two does not match, while further
// findings beside the matching one are allowed.
bool HasFinding(const std::vector<std::string>& findings, const std::string& part) {
  for (const std::string& finding : findings) {
    if (finding.find(part) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string All(const std::vector<std::string>& findings) {
  std::string text;
  for (const std::string& finding : findings) {
    text += finding + "\n";
  }
  return text;
}

// Both passages link to each other, so neither is unreachable, and the info link is written
// without a blank before "=", the form that the "repeated info link" case below asks for.
TEST_F(StoryCheckTest, ACleanStoryHasNoFindings) {
  AddPicture("start_apartment");
  AddPicture("you");
  // The one word "designer" in the story calls for a portrait of each of these hires, stored under
  // the full name with its blank.
  for (const char* hire : {"Noreen Valt", "Teddy Orwin", "Carla Beaumain"}) {
    AddPicture(hire);
  }
  AddPicture("info_start_office_cheap");
  AddPicture("office_loft");
  const auto findings = Check(
      {{u"Start",
        u"(set: $background = \"start_apartment\")(set: $character = \"you\")Hi [[Pick->Office]]",
        {{u"Pick", u"Office"}}},
       {u"Office",
        u"(set: $info_link= \"Loft\")(set: $character = \"designer\")(set: $office = \"office\")",
        {{u"Loft", u"Start"}}}},
      R"json({"passages": [{"name": "Loft", "text": "(set: $Office= Loft)(set: $Image= office_loft)"}]})json",
      true);
  EXPECT_TRUE(findings.empty()) << All(findings);
}

struct FindingCase {
  std::string what;
  std::vector<PassageInput> passages;
  std::string expected; // a part of one finding
};

TEST_F(StoryCheckTest, EachProblemIsOneFindingNamingFileAndPassage) {
  // Has no links, so a passage placed beside it, such as "Island", is out of reach.
  const PassageInput start{u"Start", u"", {}};
  // Passages are numbered from 1: the unnamed one after Start is #2, and the second Start points
  // back to #1. With seven choices the last has no button, so "Seventh", linked only there, is
  // unreachable; in "too many links" every target is Start, which leaves the count itself as the
  // problem. In the last case the ")" after 5 closes the inner "(", the one before "approx" stays
  // open, and the loss runs from there to that ")", with the line break quoted as a blank.
  const std::vector<FindingCase> cases = {
      {"no Start", {{u"Begin", u"", {}}}, "story.json: passage \"Start\": there is none"},
      {"dangling link",
       {{u"Start", u"", {{u"Go", u"Nowhere"}}}},
       "story.json: passage \"Start\": the choice \"Go\" leads to \"Nowhere\", which no passage is "
       "named: fix the link or add the passage"},
      {"blank around a target",
       {{u"Start", u"", {{u"Go", u" Next"}}}, {u"Next", u"", {}}},
       "remove the blanks around the target (a passage \"Next\" exists)"},
      {"duplicate name",
       {start, {u"Start", u"", {}}},
       "story.json: passage \"Start\": another passage (#1) has the same name"},
      {"unnamed",
       {start, {std::nullopt, u"", {}}},
       "story.json: passage #2 (no name): has no \"name\""},
      {"unreachable",
       {start, {u"Island", u"", {}}},
       "story.json: passage \"Island\": cannot be reached from \"Start\""},
      {"reached only by a choice without a button",
       {{u"Start",
         u"",
         {{u"1", u"Start"},
          {u"2", u"Start"},
          {u"3", u"Start"},
          {u"4", u"Start"},
          {u"5", u"Start"},
          {u"6", u"Start"},
          {u"7", u"Seventh"}}},
        {u"Seventh", u"", {}}},
       "story.json: passage \"Seventh\": cannot be reached from \"Start\""},
      {"too many links",
       {{u"Start",
         u"",
         {{u"1", u"Start"},
          {u"2", u"Start"},
          {u"3", u"Start"},
          {u"4", u"Start"},
          {u"5", u"Start"},
          {u"6", u"Start"},
          {u"7", u"Start"}}}},
       "has 7 choices, but the game has 6 buttons"},
      {"unread number",
       {{u"Start", u"(set: $money = $money - 100)", {}}},
       "$money is set to \"$money - 100\", which is not a whole number within the 32-bit range, so "
       "the game keeps 0"},
      {"unread rating",
       {{u"Start", u"(set: $rating = 1e99)", {}}},
       "which is not a decimal number"},
      {"word form", {{u"Start", u"(set: $money to 5)", {}}}, "(set: $money to 5) is ignored"},
      {"blank before =",
       {{u"Start", u"(set: $money =-100)", {}}},
       "(set: $money =-100) is ignored by the game (a blank before \"=\" but none after it): write "
       "(set: $money = -100)"},
      {"repeated info link",
       {{u"Start", u"(set: $info_link = \"Loft\")", {}}},
       "the info link \"Loft\" is read ten times because of the form it is written in: write "
       "(set: $info_link= \"Loft\")"},
      {"unclosed parenthesis",
       {{u"Start", u"Price (approx\nmore (set: $money = 5) end", {}}},
       "an opening \"(\" has no \")\" of its own, so the display text loses \"(approx more (set: "
       "$money = 5)\""},
  };
  for (const FindingCase& c : cases) {
    const auto findings = Check(c.passages);
    EXPECT_TRUE(HasFinding(findings, c.expected)) << c.what << ":\n" << All(findings);
  }
}

// The scheme decides, in either case of letters: http and https targets are left alone, while a
// file target is reported like a misspelt passage name.
TEST_F(StoryCheckTest, AWebAddressIsNoBrokenLinkButAnyOtherMissingTargetIs) {
  const auto findings = Check({{u"Start",
                                u"",
                                {{u"Manual", u"https://example.org/manual"},
                                 {u"Old", u"HTTP://example.org"},
                                 {u"Local", u"file:///etc/passwd"}}}});
  // Both web links share this host name, so one search covers the two of them.
  EXPECT_FALSE(HasFinding(findings, "example.org")) << All(findings);
  EXPECT_TRUE(HasFinding(findings, "leads to \"file:///etc/passwd\", which no passage is named"))
      << All(findings);
}

TEST_F(StoryCheckTest, InfoLinksAndInfoPassagesAreCheckedAgainstTheInfoBook) {
  // "Loft" is in the book and has an assignment, "Ghost" is missing from it, and "Empty" is there
  // but sets nothing, which gives one good entry and one problem on each side.
  const auto findings = Check({{u"Start",
                                u"(set: $info_link= \"Loft\")(set: $info_link= \"Ghost\")",
                                {{u"a", u"Start"}, {u"b", u"Start"}}}},
                              R"json({"passages": [{"name": "Loft", "text": "(set: $Office= Loft)"},
                       {"name": "Empty", "text": "Only prose."}]})json");
  EXPECT_TRUE(HasFinding(findings,
                         "story.json: passage \"Start\": the info link \"Ghost\" names no "
                         "passage of the info book info.json"))
      << All(findings);
  EXPECT_FALSE(HasFinding(findings, "\"Loft\" names no passage"));
  EXPECT_TRUE(HasFinding(findings, "info.json: passage \"Empty\": has no assignment"))
      << All(findings);
}

// Only Noreen Valt has a picture, so "designer" must yield findings for the other two hires and
// none for her. The office value "office_medium" is looked up as "info_start_office_medium".
TEST_F(StoryCheckTest, MissingPicturesAreNamedWithTheFileToAdd) {
  AddPicture("Noreen Valt");
  const auto findings = Check(
      {{u"Start",
        u"(set: $background = \"office\")(set: $office = \"office_medium\")(set: $character = "
        u"\"designer\")",
        {{u"a", u"Next"}}},
       {u"Next",
        u"(set: $background = \"../etc/passwd\")(set: $character = \"jordan_vance\")",
        {}}},
      R"json({"passages": [{"name": "Loft", "text": "(set: $Image= office_loft)"}]})json", true);
  // The folder name contains the process id, so the expected path has to be built at run time.
  const std::string pictures = (assets / "pictures").string();
  // The vector type is spelled out because the first entry is a std::string and the others are
  // literals, from which no common type could be deduced. The background with "../" is expected to
  // be refused as a name, not reported as a missing file.
  for (const std::string& expected : std::vector<std::string>{
           "passage \"Start\": office background \"info_start_office_medium\" has no picture: "
           "add " +
               pictures + "/info_start_office_medium.png",
           "passage \"Start\": portrait of designer \"Teddy Orwin\" has no picture",
           "passage \"Start\": portrait of designer \"Carla Beaumain\" has no picture",
           "passage \"Next\": background \"../etc/passwd\" is not a picture name",
           "passage \"Next\": portrait \"jordan_vance\" has no picture",
           "info.json: passage \"Loft\": Image \"office_loft\" has no picture"}) {
    EXPECT_TRUE(HasFinding(findings, expected)) << expected << "\n" << All(findings);
  }
  EXPECT_FALSE(HasFinding(findings, "Noreen Valt")) << All(findings);
}

} // namespace
