// The passage table, the lookup by name and the choice kinds.
#include "story/level_type.hpp"

#include <gtest/gtest.h>

#include "platform/engine.hpp"
#include "save/saved_data.hpp"
#include "story/cast_tables.hpp"
#include "story/cell_type.hpp"
#include "story_test_support.hpp"

namespace {

using namespace StoryTest;
using Orvanel::Story::JSON::LevelTable;
using Orvanel::Story::JSON::SavedData;

// Builds a record with just a name and a text. The name is optional because a record without a
// name (std::nullopt) and a record named with the empty string are different cases for the lookup.
LevelType Named(std::optional<std::u16string> name, std::u16string text = u"") {
  LevelType level;
  level.name = std::move(name);
  level.text = std::move(text);
  return level;
}

// Assigning the result to saved.levels swaps the whole table at once. The records are const from
// here on, so a test that needs other records builds another table.
std::shared_ptr<const LevelTable> Table(std::vector<LevelType> records) {
  return std::make_shared<const LevelTable>(std::move(records));
}

// NextLevel takes no table argument: it looks in the saved data that the engine creates here. The
// engine must stay declared before saved, since members are initialised in that order and saved is
// made from it.
class NextLevelTest : public testing::Test {
protected:
  Orvanel::Platform::Engine engine;
  SavedData& saved = engine.Create<SavedData>();
};

TEST_F(NextLevelTest, FindsTheFirstPassageOfANameByExactComparison) {
  // Records 0 and 3 share a name, and records 1 and 2 differ from it by case and by a trailing
  // blank. Records 4 and 5 set no name against the empty name.
  saved.levels =
      Table({Named(u"Start", u"first"), Named(u"start"), Named(u"Start ", u"blank"),
             Named(u"Start", u"second"), Named(std::nullopt, u"unnamed"), Named(u"", u"empty")});
  struct Case {
    std::optional<std::u16string> name;
    std::optional<std::string> text; // nothing: no passage
  };
  // "Start" must give record 0 and not record 3. For "start" the expected text is empty because
  // record 1 was built without one, so an empty string here still means that a passage was found.
  const std::vector<Case> cases = {
      {u"Start", "first"},    {u"start", ""}, {u"Start ", "blank"},      {u"START", std::nullopt},
      {u"Sta", std::nullopt}, {u"", "empty"}, {std::nullopt, "unnamed"},
  };
  for (const Case& c : cases) {
    const LevelType* found = LevelType::NextLevel(c.name);
    if (!c.text) {
      EXPECT_EQ(found, nullptr) << Utf8(c.name.value_or(u"(absent)"));
    } else {
      // An assertion, because the next line reads through the pointer.
      ASSERT_NE(found, nullptr) << Utf8(c.name.value_or(u"(absent)"));
      EXPECT_EQ(Utf8(found->text), *c.text);
    }
  }
  // Every overload agrees.
  const std::u16string start = u"Start";
  // These compare addresses, so the overloads must return the very same record and not just one
  // with equal contents.
  EXPECT_EQ(LevelType::NextLevel(start), LevelType::NextLevel(u"Start"));
  EXPECT_EQ(LevelType::NextLevel(std::u16string_view(start)), LevelType::NextLevel(u"Start"));
}

TEST_F(NextLevelTest, AnAbsentNameIsNeverTheEmptyName) {
  // Both directions are tried: here the table has an empty name and the lookup has none, below the
  // record has none and the lookup is for the empty name.
  saved.levels = Table({Named(u""), Named(u"A")});
  EXPECT_EQ(LevelType::NextLevel(std::optional<std::u16string>()), nullptr);
  saved.levels = Table({Named(std::nullopt), Named(u"A")});
  EXPECT_EQ(LevelType::NextLevel(u""), nullptr);
}

TEST_F(NextLevelTest, NothingIsFoundWithoutATableOrStore) {
  EXPECT_EQ(LevelType::NextLevel(u"Start"), nullptr); // no table yet
  saved.levels = Table({Named(u"Start")});
  EXPECT_NE(LevelType::NextLevel(u"Start"), nullptr);
  saved.Destroy();
  // The store is expected gone after the engine has stepped once past Destroy, and from then on
  // the test no longer uses the saved reference.
  engine.Step();
  EXPECT_EQ(SavedData::instance, nullptr);
  EXPECT_EQ(LevelType::NextLevel(u"Start"), nullptr);
}

TEST_F(NextLevelTest, ANewTableReplacesTheOldOneWhole) {
  saved.levels = Table({Named(u"Old")});
  saved.levels = Table({Named(u"New")});
  EXPECT_EQ(LevelType::NextLevel(u"Old"), nullptr);
  EXPECT_NE(LevelType::NextLevel(u"New"), nullptr);
}

TEST(LevelTableTest, TheIndexKeepsFirstMatchesInLargeTables) {
  std::vector<LevelType> records;
  records.reserve(100000);
  // The remainder makes the names p0 to p59999, and records 60000 to 99999 repeat p0 to p39999.
  // Each text is the record's own index, so it tells which of two duplicates was returned: p12345
  // is at 12345 and again at 72345.
  for (int i = 0; i < 100000; ++i) {
    records.push_back(Named(u"p" + Orvanel::Platform::ToUtf16(std::to_string(i % 60000)),
                            Orvanel::Platform::ToUtf16(std::to_string(i))));
  }
  const LevelTable table(std::move(records));
  ASSERT_EQ(table.size(), 100000U);
  for (int i : {0, 1, 59999, 12345}) {
    const auto name = u"p" + Orvanel::Platform::ToUtf16(std::to_string(i));
    EXPECT_EQ(table.IndexOf(name), static_cast<std::size_t>(i));
    EXPECT_EQ(Utf8(table.Find(name)->text), std::to_string(i));
  }
  // The remainder stops at 59999, so no record has this name although the table has a record
  // 60000.
  EXPECT_EQ(table.Find(u"p60000"), nullptr);
  // IndexOf reports a miss as the table's size, one past the last valid index, where Find reports
  // it as null.
  EXPECT_EQ(table.IndexOf(u"missing"), table.size());
  EXPECT_EQ(Utf8(table[70000].text), "70000"); // later duplicates stay reachable by index
}

TEST(LevelTableTest, ManyNamesAtOnceFindWhatEachFindsAlone) {
  // More names than one batch, duplicates, names absent and present, the empty name, unnamed
  // records; and an empty table, which has no index and scans.
  std::vector<LevelType> records;
  // Names run from n0 to n199 and then repeat, with every seventh record unnamed. Record 7 has no
  // name, so n7 is first found at 207; record 105 has none either and 305 is past the end, so n105
  // is in no record.
  for (int i = 0; i < 300; ++i) {
    records.push_back(Named(
        i % 7 == 0 ? std::nullopt
                   : std::optional(u"n" + Orvanel::Platform::ToUtf16(std::to_string(i % 200)))));
  }
  records.push_back(Named(u""));
  const LevelTable table(std::move(records));
  const LevelTable empty;
  std::vector<std::u16string> wanted = {u"", u"n", u"missing"};
  for (int i = 0; i < 260; i += 3) {
    wanted.push_back(u"n" + Orvanel::Platform::ToUtf16(std::to_string(i)));
  }
  // The views point into the strings of wanted, so wanted must not change after this line.
  const std::vector<std::u16string_view> views(wanted.begin(), wanted.end());
  for (const LevelTable* t : {&table, &empty}) {
    // 12345 is neither an index nor the size of either table (301 and 0), so a slot that the batch
    // call left unwritten would fail the comparison.
    std::vector<std::size_t> found(views.size(), 12345);
    t->IndexOf(views, found);
    for (std::size_t k = 0; k < views.size(); ++k) {
      EXPECT_EQ(found[k], t->IndexOf(views[k])) << Utf8(wanted[k]);
    }
  }
  // The loop above shows just that the two forms agree; these check the batch results against
  // known positions.
  std::vector<std::size_t> found(views.size());
  table.IndexOf(views, found);
  EXPECT_EQ(found[0], 300U);         // the empty name
  EXPECT_EQ(found[2], table.size()); // none
  EXPECT_EQ(found[3], 200U);         // "n0": record 0 has no name, 200 is the first to have it
}

TEST(LevelTableTest, AnEmptyTableFindsNothing) {
  const LevelTable table;
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.Find(u""), nullptr);
  EXPECT_EQ(table.Find(std::optional<std::u16string>()), nullptr);
}

// The i-th info link belongs to the i-th choice; the choice list derives each button's kind so.
TEST(CellTypeTest, InfoLinksPairWithChoicesByPosition) {
  using Assets::Scripts::Story::ViewController::CellType;
  EXPECT_EQ(static_cast<int>(CellType::Default), 0);
  EXPECT_EQ(static_cast<int>(CellType::Info_Link), 1);
  // Works from the counts alone: choice i is an info link while i is below the number of info_link
  // entries. One entry and three choices give Info_Link, Default, Default. Looping over the links
  // leaves surplus entries without a button.
  const auto kinds = [](const LevelType& level) {
    std::vector<CellType> result;
    for (std::size_t i = 0; i < level.links.size(); ++i) {
      result.push_back(i < level.info_link.size() ? CellType::Info_Link : CellType::Default);
    }
    return result;
  };
  // Repeated sets of $info_link add entries instead of replacing the last one, so "Two" ends with
  // three entries for its two choices.
  const auto parse = Orvanel::Story::ParseStory(
      StoryJson(
          {{u"Three", u"(set: $info_link= \"Loft\")", {{u"a", u"A"}, {u"b", u"B"}, {u"c", u"C"}}},
           {u"Two",
            u"(set: $info_link= \"x\")(set: $info_link= \"y\")(set: $info_link= \"z\")",
            {{u"a", u"A"}, {u"b", u"B"}}}}),
      "cells.json");
  ASSERT_TRUE(parse.table);
  EXPECT_EQ(kinds(parse.table->at(0)),
            (std::vector{CellType::Info_Link, CellType::Default, CellType::Default}));
  EXPECT_EQ(kinds(parse.table->at(1)), (std::vector{CellType::Info_Link, CellType::Info_Link}));
  EXPECT_EQ(parse.table->at(1).info_link.size(), 3U); // the third entry is carried, never used
}

TEST(CastTablesTest, RolesTiersOfficesAndPlates) {
  namespace Cast = Orvanel::Story::Cast;
  LevelType level;
  level.designer = u"designer_medium";
  level.developer = u"developer_medium"; // not a developer tier: they are "dev_medium" and so on
  // HireNameIn reads the tier from the level's field for that role, while HireName below is given
  // the tier directly. FindRole returns null for a key without a row, as "you" shows, so
  // dereferencing it unchecked is right just for known roles.
  EXPECT_EQ(Cast::HireNameIn(*Cast::FindRole(u"designer"), level), u"Teddy Orwin");
  EXPECT_EQ(Cast::HireNameIn(*Cast::FindRole(u"developer"), level), std::nullopt);
  EXPECT_EQ(Cast::HireName(*Cast::FindRole(u"developer"), u"dev_expensive"), u"Victor Ashdown");
  EXPECT_EQ(Cast::FindRole(u"you"), nullptr);
  EXPECT_EQ(Cast::OfficeBackground(u"office_expensive"), u"info_start_office_expensive");
  EXPECT_EQ(Cast::OfficeBackground(u""), std::nullopt);
  EXPECT_EQ(Cast::FixedNamePlate(u"jordan_vance_sport"), u"Jordan Vance");
  EXPECT_EQ(Cast::FixedNamePlate(u"designer"), std::nullopt);
  for (const Cast::RoleHires& role : Cast::HireTable) {
    EXPECT_EQ(role.tiers[0].tierValue, role.role); // the cheap tier is the role key itself
  }
}

} // namespace
