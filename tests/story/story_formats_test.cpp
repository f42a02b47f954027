// Navigation written as a story format's macros: which forms are read as choices (and with what
// caption and target), which are computed and left unfollowed, and how the choices of a story of
// each format come out of its file.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/text.hpp"
#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story/story_formats.hpp"
#include "story/story_parser.hpp"

namespace {

namespace fs = std::filesystem;
using Orvanel::Story::Finding;
using Orvanel::Story::MacroKind;
using Orvanel::Story::MacroLink;

const fs::path Fixtures = fs::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures" / "formats";

struct Expected {
  MacroKind kind;
  std::string caption; // "" with target "": not followed
  std::string target;
};

TEST(StoryFormatsTest, MacroLinksAreReadWithTheirCaptionAndTarget) {
  const struct {
    std::string text;
    std::vector<Expected> links;
  } cases[] = {
      {R"(<<link "Go" "Hall">><</link>>)", {{MacroKind::SugarCubeLink, "Go", "Hall"}}},
      {"<<button 'Ring' 'Bell'>><</button>>", {{MacroKind::SugarCubeLink, "Ring", "Bell"}}},
      // A bare word is a string to SugarCube; a variable or an expression is computed.
      {"<<goto Hall>> <<goto $next>> <<goto `$a + 'b'`>>",
       {{MacroKind::SugarCubeGoto, "Hall", "Hall"},
        {MacroKind::SugarCubeGoto, "", ""},
        {MacroKind::SugarCubeGoto, "", ""}}},
      // The <<goto>> inside a <<link>> takes its caption.
      {R"(<<link "Wait">><<set $x to 1>><<goto "Dusk">><</link>> <<goto "Dawn">>)",
       {{MacroKind::SugarCubeGoto, "Wait", "Dusk"}, {MacroKind::SugarCubeGoto, "Dawn", "Dawn"}}},
      // A [[link]] argument is read as every [[link]] is, not twice.
      {"<<link [[Go|Hall]]>><</link>> <<goto [[Hall]]>>", {}},
      {"<<back>> <<return>>",
       {{MacroKind::SugarCubeBack, "", ""}, {MacroKind::SugarCubeBack, "", ""}}},
      {R"(<<if random(1,10) gt 5>>lucky<</if>> <<set $a to "b">>)", {}},
      {R"((link-goto: "Look", "Pool") (link-goto: 'Crab') (Link-Goto: "x" + $y))",
       {{MacroKind::HarloweLinkGoto, "Look", "Pool"},
        {MacroKind::HarloweLinkGoto, "Crab", "Crab"},
        {MacroKind::HarloweLinkGoto, "", ""}}},
      {R"(|s>[shell] (click-goto: ?s, "Shell") (if: $a)[(goto: "Flood")] (goto: $where))",
       {{MacroKind::HarloweClickGoto, "Shell", "Shell"},
        {MacroKind::HarloweGoto, "Flood", "Flood"},
        {MacroKind::HarloweGoto, "", ""}}},
      // A comma inside the caption's string is no separator.
      {R"((link-goto: "Yes, go", "Hall"))", {{MacroKind::HarloweLinkGoto, "Yes, go", "Hall"}}},
      {"{reveal link: 'Climb', passage: 'Tree'} {reveal link: 'More', text: 'words'}",
       {{MacroKind::ChapbookRevealLink, "Climb", "Tree"}}},
      {"{link to: 'Gate', label: 'Leave'} {link to: 'Gate'} {link to: nextRow}",
       {{MacroKind::ChapbookLinkTo, "Leave", "Gate"},
        {MacroKind::ChapbookLinkTo, "Gate", "Gate"},
        {MacroKind::ChapbookLinkTo, "", ""}}},
      {"<% if (s.lamp) { story.show('Lamp'); } %> <%= s.name %>",
       {{MacroKind::SnowmanCode, "", ""}}},
      // Unclosed forms end the reading without a link.
      {R"(<<link "Go" "Hall" (link-goto: "A", "B" {link to: 'C')", {}},
      {"plain prose (an aside) with [[a link]]", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<MacroLink> links = Orvanel::Story::ReadMacroLinks(c.text);
    ASSERT_EQ(links.size(), c.links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
      EXPECT_EQ(links[i].kind, c.links[i].kind) << i;
      EXPECT_EQ(links[i].followed, !c.links[i].target.empty()) << i;
      EXPECT_EQ(links[i].caption, c.links[i].caption) << i;
      EXPECT_EQ(links[i].target, c.links[i].target) << i;
      // The macro's place covers its text.
      EXPECT_LE(links[i].offset + links[i].length, c.text.size()) << i;
    }
  }
}

// The choices of each story's first passage as the game reads them: its [[links]] first, then
// its followed macros in the order they stand.
TEST(StoryFormatsTest, EachFormatsMacroLinksAreChoicesAfterTheLinks) {
  const struct {
    const char* file;
    std::vector<std::pair<std::string, std::string>> choices;
    std::string text; // as shown
  } cases[] = {
      {"sugarcube-macros.twee",
       {{"Climb the ladder", "Ladder"},
        {"Walk to the pier", "Pier"},
        {"Ring the bell", "Bell"},
        {"Wait for dusk", "Dusk"}},
       "The lamps along the quay are dark.\nA gull cries."},
      // Harlowe's macros go as every parenthesised run; its hook stays.
      {"harlowe-macros.twee",
       {{"Look closer", "Anemone"}, {"Crab", "Crab"}, {"Shell", "Shell"}, {"Flood", "Flood"}},
       "Water fills the rock pools.\n\n\n|shell>[a shell] \n[]"},
      {"chapbook-macros.twee",
       {{"Climb a tree", "Branches"}, {"Leave by the gate", "Gate"}},
       "Rows of trees,  apples on the grass."},
      {"snowman-macros.twee", {{"Climb", "Stairs"}}, "The stairs wind upwards."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto read = Orvanel::Story::ReadTextFile(Fixtures / c.file);
    ASSERT_TRUE(read.text) << read.error;
    const Orvanel::Story::LoadedDocument loaded = Orvanel::Story::LoadDocument(*read.text, c.file);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    const auto table = Orvanel::Story::LevelTableOf(loaded);
    const auto* start = table->Find(u"Start");
    ASSERT_NE(start, nullptr);
    std::vector<std::pair<std::string, std::string>> choices;
    for (const auto& link : start->links) {
      choices.emplace_back(Orvanel::Platform::ToUtf8(link.name),
                           Orvanel::Platform::ToUtf8(link.link));
    }
    EXPECT_EQ(choices, c.choices);
    // The format's code is the author's, not the reader's.
    EXPECT_EQ(Orvanel::Platform::ToUtf8(start->text), c.text);
  }
}

// What each format's code is, in the text the reader is not shown.
TEST(StoryFormatsTest, CodeSpansAreTheFormatsCodeOnly) {
  using Orvanel::Story::StoryFormatKind;
  const struct {
    StoryFormatKind format;
    std::string text;
    std::vector<std::string> code;
  } cases[] = {
      {StoryFormatKind::SugarCube, "A <<if $a>>b<</if>> c <<unclosed", {"<<if $a>>", "<</if>>"}},
      {StoryFormatKind::Snowman, "A <% x() %> b <%= s.y %>", {"<% x() %>", "<%= s.y %>"}},
      {StoryFormatKind::Chapbook,
       "apples: 3\nmood: 'calm'\n--\nA {apples} b",
       {"apples: 3\nmood: 'calm'\n--\n", "{apples}"}},
      // A "--" under prose is no vars section.
      {StoryFormatKind::Chapbook, "Prose first.\n--\nMore prose.", {}},
      // Harlowe's macros are parenthesised runs, which the game already takes out.
      {StoryFormatKind::Harlowe, "(set: $a to 1)<<b>>{c}", {}},
      {StoryFormatKind::None, "<<a>> <% b %> {c}", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> code;
    for (const auto& [begin, end] : Orvanel::Story::CodeSpans(c.format, c.text)) {
      code.push_back(c.text.substr(begin, end - begin));
    }
    EXPECT_EQ(code, c.code);
  }
}

// The check speaks of each kind of navigation macro once, where it first stands: those read as
// choices with the [[link]] they play as, those it cannot follow with what to write instead; and
// of the code it left out. No aside is found in the format's code.
TEST(StoryFormatsTest, TheCheckReportsEachKindOfMacroOnce) {
  const struct {
    const char* file;
    std::vector<std::string> findings; // "line:column kind: start of the message"
  } cases[] = {
      {"sugarcube-macros.twee",
       {"0:0 note: SugarCube's code is left out of the display text and not run (its navigation "
        "to a fixed passage plays as choices): <<macros>>, 14 in 4 passages",
        "14:1 note: 2 <<link>> in 1 passage (Start) at 14:1, 15:1: read as choices",
        "17:1 warning: 1 <<link>> in 1 passage (Start): the target is computed",
        "16:25 note: 1 <<goto>> in 1 passage (Start): read as choices after each passage's "
        "[[links]], within the 6 buttons: <<goto \"Dusk\">> plays as [[Wait for dusk->Dusk]]",
        "21:1 warning: 1 <<back>> in 1 passage (Ladder): the game has no way back"}},
      {"snowman-macros.twee",
       {"0:0 note: Snowman's code is left out", "9:1 warning: 1 <% %> in 1 passage (Start): the "
                                                "game runs no JavaScript"}},
      {"chapbook-macros.twee",
       {"0:0 note: Chapbook's code is left out of the display text and not run (its navigation "
        "to a fixed passage plays as choices): {inserts}, 4 in 1 passage",
        "0:0 note: Chapbook's code is left out of the display text and not run (its navigation "
        "to a fixed passage plays as choices): vars sections, 1 in 1 passage",
        "11:1 note: 1 {reveal link:} in 1 passage (Start): read as choices",
        "12:1 note: 1 {link to:} in 1 passage (Start): read as choices",
        "13:1 warning: 1 {link to:} in 1 passage (Start): the target is computed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto read = Orvanel::Story::ReadTextFile(Fixtures / c.file);
    ASSERT_TRUE(read.text) << read.error;
    const auto loaded = Orvanel::Story::LoadDocument(*read.text, c.file);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    std::vector<Orvanel::Story::StoryProblem> problems;
    const auto table = Orvanel::Story::LevelTableOf(loaded, &problems);
    std::vector<std::string> found;
    for (const Finding& finding : Orvanel::Story::CheckFindings({.storyPath = c.file,
                                  .table = table.get(),
                                  .problems = &problems,
                                  .story = &loaded,
                                  .storyText = *read.text})) {
      EXPECT_EQ(finding.message.find("the game cuts"), std::string::npos) << finding.Text();
      const bool macro = finding.message.find("code is left out") != std::string::npos ||
                         finding.message.find(" in 1 passage (") != std::string::npos;
      if (macro) {
        found.push_back(std::to_string(finding.line) + ":" + std::to_string(finding.column) + " " +
                        Finding::KindName(finding.kind) + ": " + finding.message);
      }
    }
    ASSERT_EQ(found.size(), c.findings.size()) << ::testing::PrintToString(found);
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].substr(0, c.findings[i].size()), c.findings[i]);
    }
  }
}

// The format's own passages and the passages holding navigation the game cannot follow.
TEST(StoryFormatsTest, TheReadingNamesOwnPassagesAndUnfollowedNavigation) {
  const auto read = Orvanel::Story::ReadTextFile(Fixtures / "sugarcube-macros.twee");
  ASSERT_TRUE(read.text) << read.error;
  const auto loaded = Orvanel::Story::LoadDocument(*read.text, "sugarcube-macros.twee");
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  const Orvanel::Story::FormatReading reading = Orvanel::Story::ReadFormat(loaded);
  EXPECT_EQ(reading.format.kind, Orvanel::Story::StoryFormatKind::SugarCube);
  const std::vector<std::string> roles = {"StoryInit", "", "", "", "", "", ""};
  EXPECT_EQ(reading.roles, roles);
  // Start's computed <<link>>, Ladder's <<back>>.
  const std::vector<std::uint32_t> unfollowed = {0, 1, 1, 0, 0, 0, 0};
  EXPECT_EQ(reading.unfollowed, unfollowed);
}

} // namespace

namespace {

Finding Aside(const std::string& passage, const std::string& aside,
              Finding::Kind kind = Finding::Kind::Warning) {
  return {.kind = kind,
          .file = "story.html",
          .passage = "passage \"" + passage + "\"",
          .message = "the game cuts \"" + aside + "\" from the display text"};
}

// A flood of one kind reads as three findings and their count, placed where the third stands;
// the cap counts the rest and keeps the gravest kind, so the exit status still says what must be
// fixed.
TEST(StoryFormatsTest, FoldingKeepsAFewOfEachKindAndCountsTheRest) {
  std::vector<std::vector<Finding>> stretches(2);
  for (int i = 0; i < 6; ++i) {
    stretches[i / 3].push_back(Aside("P" + std::to_string(i), "(x" + std::to_string(i) + ")"));
  }
  stretches[1].push_back(Aside("Q", "(y)", Finding::Kind::Error));
  stretches[1].push_back({.kind = Finding::Kind::Note, .file = "story.html", .message = "other"});
  Orvanel::Story::FoldFindings(stretches, 3, 100);
  std::vector<std::string> lines;
  for (const auto& stretch : stretches) {
    for (const Finding& finding : stretch) {
      lines.push_back(std::string(Finding::KindName(finding.kind)) + " " + finding.passage + " " +
                      finding.message.substr(0, 40));
    }
  }
  // An error is a kind of its own: never folded into warnings.
  const std::vector<std::string> expected = {
      "warning passage \"P0\" the game cuts \"(x0)\" from the display te",
      "warning passage \"P1\" the game cuts \"(x1)\" from the display te",
      "warning passage \"P2\" the game cuts \"(x2)\" from the display te",
      "warning  3 more like the last (\"the game cuts \"(x",
      "error passage \"Q\" the game cuts \"(y)\" from the display tex",
      "note  other",
  };
  ASSERT_EQ(lines, expected);
  EXPECT_NE(stretches[0].back().message.find(
                "in 3 passages: passage \"P3\", passage \"P4\", passage \"P5\"; --all"),
            std::string::npos)
      << stretches[0].back().message;

  std::vector<std::vector<Finding>> many(1);
  for (int i = 0; i < 10; ++i) {
    many[0].push_back({.kind = i == 9 ? Finding::Kind::Error : Finding::Kind::Note,
                       .file = "story.html",
                       .message = "kind " + std::to_string(i)});
  }
  Orvanel::Story::FoldFindings(many, 3, 4);
  ASSERT_EQ(many[0].size(), 5U);
  EXPECT_EQ(many[0].back().kind, Finding::Kind::Error);
  EXPECT_EQ(many[0].back().message.substr(0, 29), "6 more findings not listed af");
}

} // namespace
