// What an update of a story does to saved games, on one small story changed in one way per case.
#include <gtest/gtest.h>

#include "analysis/story_diff.hpp"
#include "analysis_support.hpp"

namespace Orvanel::AnalysisTest {
namespace {

using Tools::DiffStories;
using Tools::StoryDiff;

const std::string HuntText = "(set: $background = \"city_street\")(set: $info_link= "
                             "\"info_garage\")You walk the streets looking for a place to work.";
const std::string GarageText = "(set: $money = -400)(set: $background = \"garage\")"
                               "A garage that smells of oil and bread from next door.";

// The cases below address these passages by position: 0 is Start, 1 Office Hunt, 2 Garage and 3
// The End. A new passage in between would shift them.
std::vector<PassageText> OldStory() {
  return {{"Start", "(set: $character = \"you\")It begins.", {{"Go", "Office Hunt"}}},
          {"Office Hunt", HuntText, {{"The garage", "Garage"}, {"Give up", "The End"}}},
          {"Garage", GarageText, {{"Done", "The End"}}},
          {"The End", "It ends.", {}}};
}

// One update of OldStory and all that may be reported for it. An empty list means that nothing of
// that kind may appear.
struct DiffCase {
  // Also becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  std::string name;
  std::vector<PassageText> updated;
  std::vector<std::string> removed;
  std::vector<std::pair<std::string, std::string>> renamed;
  std::vector<std::string> changed; // "passage: variable before -> after"
  std::vector<std::string> lostPictures;
  std::vector<std::string> lostInfoLinks;
};

// Takes the story by value, so the caller's list stays as it was. The index must exist, as it is
// not checked.
std::vector<PassageText> With(std::vector<PassageText> story, std::size_t index,
                              const PassageText& passage) {
  story[index] = passage;
  return story;
}

const std::vector<DiffCase>& Cases() {
  static const std::vector<DiffCase> cases{
      {"Unchanged", OldStory(), {}, {}, {}, {}, {}},
      {"Renamed",
       [] {
         // The text changes along with the name, so the rename has to be found by likeness and not
         // by equal text.
         auto story = With(OldStory(), 1,
                           {"Office Search",
                            HuntText + " Again.",
                            {{"The garage", "Garage"}, {"Give up", "The End"}}});
         // Start has to lead to the new name, or its link would point at a passage that no longer
         // exists. The changed target itself is not reported.
         story[0].links = {{"Go", "Office Search"}};
         return story;
       }(),
       {},
       {{"Office Hunt", "Office Search"}},
       {},
       {},
       {}},
      {"Removed",
       [] {
         auto story = OldStory();
         // After this, index 1 is still Office Hunt, whose link to the Garage is dropped next. No
         // remaining passage shows the "garage" picture, so it counts as lost, while "city_street"
         // is still in use.
         story.erase(story.begin() + 2);
         story[1].links = {{"Give up", "The End"}};
         return story;
       }(),
       {"Garage"},
       {},
       {},
       {"garage"},
       {}},
      {"CostChanged",
       With(OldStory(), 2,
            {"Garage",
             "(set: $money = -600)(set: $diamonds = -1)(set: $background = \"garage\")",
             {{"Done", "The End"}}}),
       {},
       {},
       {"Garage: money -400 -> -600", "Garage: diamonds 0 -> -1"},
       {},
       {}},
      {"InfoLinkAndPictureGone",
       With(OldStory(), 1,
            {"Office Hunt",
             "You walk the streets looking for a place to work.",
             {{"The garage", "Garage"}, {"Give up", "The End"}}}),
       {},
       {},
       {},
       {"city_street"},
       {"info_garage"}},
  };
  return cases;
}

class Updates : public ::testing::TestWithParam<DiffCase> {};

TEST_P(Updates, AreReportedForSavedGames) {
  const DiffCase& c = GetParam();
  const ParsedStory before = Parse(OldStory());
  const ParsedStory after = Parse(c.updated);
  const StoryDiff diff = DiffStories(*before.table, *after.table);

  EXPECT_EQ(diff.removed, c.removed);
  std::vector<std::pair<std::string, std::string>> renamed;
  for (const Tools::Rename& rename : diff.renamed) {
    renamed.emplace_back(rename.from, rename.to);
    // Checks that a reported rename reaches the threshold and that the score is a share of at most
    // 1.
    EXPECT_GE(rename.score, Tools::RenameScore);
    EXPECT_LE(rename.score, 1.0);
  }
  EXPECT_EQ(renamed, c.renamed);
  EXPECT_TRUE(diff.added.empty()) << "a rename is not also an addition";
  std::vector<std::string> changed;
  // A variable the old passage never set counts as 0: the Garage had no diamonds macro, so the new
  // price reads "diamonds 0 -> -1". Its prose is gone as well, which is not a change of value.
  for (const Tools::ValueChange& change : diff.changed) {
    changed.push_back(change.passage + ": " + change.variable + " " + change.before + " -> " +
                      change.after);
  }
  EXPECT_EQ(changed, c.changed);
  EXPECT_EQ(diff.lostPictures, c.lostPictures);
  EXPECT_EQ(diff.lostInfoLinks, c.lostInfoLinks);
  // Only the unchanged story may give an empty diff. Each other case has at least one entry in
  // some list.
  EXPECT_EQ(diff.Empty(), c.name == "Unchanged");

  const nlohmann::json json = Tools::DiffJson(diff);
  EXPECT_EQ(json["removed"].size(), c.removed.size());
  EXPECT_EQ(json["renamed"].size(), c.renamed.size());
  EXPECT_EQ(json["changed"].size(), c.changed.size());
}

INSTANTIATE_TEST_SUITE_P(Diff, Updates, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// A new passage that shares nothing with the vanished one is a removal and an addition.
TEST(Diff, AnUnrelatedNewPassageIsNoRename) {
  // Bakery takes the Garage's place in the list, so a comparison by position would wrongly see a
  // rename.
  auto story = OldStory();
  story[2] = {"Bakery", "Fresh bread every morning at five, and a queue to match.", {}};
  story[1].links = {{"The bakery", "Bakery"}};
  // Both parsed stories are temporaries that end with this statement, so the checks below need a
  // diff that does not point into them.
  const StoryDiff diff = DiffStories(*Parse(OldStory()).table, *Parse(story).table);
  EXPECT_EQ(diff.removed, std::vector<std::string>{"Garage"});
  EXPECT_EQ(diff.added, std::vector<std::string>{"Bakery"});
  EXPECT_TRUE(diff.renamed.empty());
  EXPECT_NE(Tools::DiffText(diff).find("removed: \"Garage\": players saved there go back to "
                                       "\"Start\""),
            std::string::npos);
}

} // namespace
} // namespace Orvanel::AnalysisTest
