// Which passages count as the story's endings: those without links that a route from "Start"
// reaches.
#include "story/story_endings.hpp"

#include <gtest/gtest.h>

#include "story_test_support.hpp"

namespace {

using namespace StoryTest;

// Parses a story given as passages and returns the names of its reachable endings, which the table
// of cases below compares with the expected lists. A failed parse is recorded as a test failure
// and gives an empty list, so the null table is not dereferenced.
std::vector<std::u16string> EndingsOf(const std::vector<PassageInput>& passages) {
  const auto parse = Orvanel::Story::ParseStory(StoryJson(passages), "story.json");
  EXPECT_TRUE(parse.table) << parse.error;
  return parse.table ? Orvanel::Story::JSON::ReachableEndings(*parse.table)
                     : std::vector<std::u16string>{};
}

TEST(StoryEndings, AreTheLinklessPassagesARouteFromStartReaches) {
  struct Case {
    const char* what;
    std::vector<PassageInput> story;
    // Compared as a list, so order and repeats count as well as the names.
    std::vector<std::u16string> endings;
  };
  // In the second case Start offers X, Y and X again, yet the result is Y, X, because Y stands
  // first in the document and X counts once. "Hidden" has no links but hangs on the seventh choice
  // alone, so it is left out.
  const std::vector<Case> cases{
      {"an unreachable link-less passage is not counted",
       {{u"Start", u"", {{u"a", u"A"}, {u"b", u"B"}}},
        {u"Orphan", u"", {}},
        {u"B", u"", {}},
        {u"A", u"", {{u"on", u"B"}}}},
       {u"B"}},
      {"endings in document order, each once, however many routes lead there",
       {{u"Start", u"", {{u"x", u"X"}, {u"y", u"Y"}, {u"x again", u"X"}}},
        {u"Y", u"", {}},
        {u"X", u"", {}}},
       {u"Y", u"X"}},
      {"a passage linking to nowhere is no ending, and nowhere is none either",
       {{u"Start", u"", {{u"gone", u"Gone"}, {u"end", u"End"}}}, {u"End", u"", {}}},
       {u"End"}},
      {"a choice beyond the sixth button leads nowhere the player goes",
       {{u"Start",
         u"",
         {{u"1", u"End"},
          {u"2", u"End"},
          {u"3", u"End"},
          {u"4", u"End"},
          {u"5", u"End"},
          {u"6", u"End"},
          {u"7", u"Hidden"}}},
        {u"End", u"", {}},
        {u"Hidden", u"", {}}},
       {u"End"}},
      {"a Start without links is the one ending", {{u"Start", u"", {}}}, {u"Start"}},
      {"a story that never ends has none",
       {{u"Start", u"", {{u"a", u"A"}}}, {u"A", u"", {{u"back", u"Start"}}}},
       {}},
      {"no Start, no endings", {{u"A", u"", {}}}, {}},
  };
  for (const Case& c : cases) {
    // EXPECT lets the remaining cases run after a mismatch, and the label tells which one failed.
    EXPECT_EQ(EndingsOf(c.story), c.endings) << c.what;
  }
}

} // namespace
