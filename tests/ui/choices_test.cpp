/*
 * Checks the choice buttons, the table view, the action panel and the name plate on small object
 * trees built by hand, without the whole game screen. The choice tests pass links and info links
 * to SetCells and then compare what the buttons hold, or click them and look at the picker and the
 * calls a fake controller recorded. The panel tests start an animation or a size fit and step the
 * engine by a counted number of frames, at 60 to the second, before they read positions and sizes.
 * Several fits read their input a frame after they are asked for, so the order of changes, Layout
 * and RunFrames in a test is part of what it checks.
 */
#include <gtest/gtest.h>

#include "platform/log.hpp"
#include "ui/action_panel.hpp"
#include "ui/cell.hpp"
#include "ui/character_name_panel.hpp"
#include "ui/scene_actions.hpp"
#include "ui/screenplay.hpp"
#include "ui/table_view.hpp"
#include "ui_fixture.hpp"

namespace Orvanel::UI {
namespace {

using Assets::Scripts::Story::ViewController::Cell;
using Assets::Scripts::Story::ViewController::CellType;
using Assets::Scripts::Story::ViewController::TableView;
using Story::JSON::Links;

// The number is in both the caption and the target, so a button that got the wrong link shows in a
// comparison. A count of 0 gives an empty list.
std::vector<Links> MakeLinks(int count) {
  std::vector<Links> links;
  for (int i = 0; i < count; ++i) {
    std::u16string n = Platform::ToUtf16(std::to_string(i));
    links.push_back({u"Choice " + n, u"Passage " + n});
  }
  return links;
}

std::vector<std::u16string> MakeInfo(int count) {
  std::vector<std::u16string> info;
  info.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    info.push_back(u"Info " + Platform::ToUtf16(std::to_string(i)));
  }
  return info;
}

// Six choice buttons wired to a mediator and a picker, the smallest set on which a tap can either
// move the story or open the picker.
class SceneActionsTest : public ::testing::Test {
protected:
  SceneActionsTest() {
    mediator = &engine.Create<Mediator>();
    actions = &engine.Create<SceneActions>();
    for (int i = 0; i < 6; ++i) {
      auto& cell = actions->AddChild<Cell>();
      // Each cell gets the mediator here, because no screen builder runs in this test to connect
      // them.
      cell.mediator = mediator;
      // The caption width decides where a caption wraps, and the line count in
      // AButtonGrowsWithItsCaption is worked out from this 800.
      cell.captionWidth = 800;
      actions->cellsButtons.push_back(&cell);
    }
    BuildPicker();
  }

  void BuildPicker() {
    picker = &engine.Create<Screenplay>();
    picker->screenplay = &picker->rectTransform();
    // The picker starts at its closed position, so the first info tap finds it shut.
    picker->rectTransform().anchoredPosition.y = Screenplay::ClosedY;
    picker->cellsPanel = &picker->AddChild<Platform::VerticalLayoutGroup>();
    picker->screenplayCell = &picker->cellsPanel->AddChild<ScreenplayCell>();
    // The cell is made a template once it hangs under the panel, and the picker refers to it
    // through screenplayCell.
    picker->screenplayCell->MakeTemplate();
    picker->screenplayImage = &picker->AddChild<Platform::Image>();
    // This link is how an info tap on a cell, which knows only the mediator, reaches the picker.
    mediator->screenplay = picker;
  }

  // A copy of what one button shows. The defaulted comparison covers all five fields, so one check
  // catches a wrong caption, target, info link or type.
  struct Shown {
    bool visible;
    std::u16string caption;
    std::u16string link;
    std::u16string info;
    CellType type;
    bool operator==(const Shown&) const = default;
  };
  // Entry i belongs to button i. Hidden buttons are included, so the result has six entries
  // whatever the number of links.
  std::vector<Shown> State() const {
    std::vector<Shown> out;
    for (auto* c : actions->cellsButtons) {
      out.push_back({c->activeSelf(), c->cellText->text, c->link, c->info_link, c->cellType});
    }
    return out;
  }

  Platform::Engine engine;
  Mediator* mediator = nullptr;
  SceneActions* actions = nullptr;
  Screenplay* picker = nullptr;
};

TEST_F(SceneActionsTest, LinksAndInfoLinksPairByPosition) {
  struct Case {
    const char* what;
    int links;
    std::optional<int> info; // absent: no list at all
    int pickerButtons;
  };
  // The third number is the smaller of links and info links: with three links and two infos,
  // buttons 0 and 1 open the picker and button 2 is plain. Infos beyond the last link are ignored.
  for (const auto& c : std::vector<Case>{
           {"three plain", 3, 0, 0},
           {"three, two info", 3, 2, 2},
           {"one, three info", 1, 3, 1},
           {"absent info list", 2, std::nullopt, 0},
           {"six, six info", 6, 6, 6},
           {"none", 0, 4, 0},
       }) {
    auto links = MakeLinks(c.links);
    auto info = MakeInfo(c.info.value_or(0));
    // A null pointer and an empty list are different inputs that must give the same plain buttons.
    actions->SetCells(links, c.info ? &info : nullptr);
    auto state = State();
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(std::string(c.what) + " button " + std::to_string(i));
      // For a button past the last link only the visibility counts, not what its fields hold.
      if (i >= c.links) {
        EXPECT_FALSE(state[i].visible);
        continue;
      }
      bool picker = i < c.pickerButtons;
      // The info entry is read only for a picker button, since the list can be shorter than the
      // links.
      Shown expected{true, links[i].name, links[i].link, picker ? info[i] : u"",
                     picker ? CellType::Info_Link : CellType::Default};
      EXPECT_EQ(state[i], expected);
    }
  }
}

TEST_F(SceneActionsTest, FewerLinksAfterMoreHideTheSurplusButtons) {
  actions->SetCells(MakeLinks(5), nullptr);
  // The same six buttons serve every passage. After five links and then two, buttons 2 to 4 have
  // to be hidden again.
  actions->SetCells(MakeLinks(2), nullptr);
  auto state = State();
  EXPECT_TRUE(state[1].visible);
  for (int i = 2; i < 6; ++i) {
    EXPECT_FALSE(state[i].visible) << i;
  }
}

TEST_F(SceneActionsTest, MoreLinksThanButtonsShowTheFirstAndSaySo) {
  // The capture has to exist before SetCells runs, or the message would be missed.
  Platform::LogCapture log;
  actions->SetCells(MakeLinks(8), nullptr);
  for (const auto& s : State()) {
    EXPECT_TRUE(s.visible);
  }
  EXPECT_TRUE(log.Contains("has 8 choices; the screen shows the first 6"));
}

TEST_F(SceneActionsTest, APlainTapMovesTheStoryAndAnInfoTapOpensThePicker) {
  Testing::FakeController controller;
  auto links = MakeLinks(2);
  auto info = MakeInfo(1);
  // One info for two links makes button 0 a picker choice and button 1 a plain one.
  actions->SetCells(links, &info);
  engine.RunFrames(1);
  EXPECT_TRUE(engine.Click(*actions->cellsButtons[0]));
  EXPECT_TRUE(controller.calls.empty()); // the story waits for the picker
  EXPECT_EQ(picker->link, u"Passage 0");
  EXPECT_FALSE(picker->Closing());
  // While the picker is up no other choice is taken; once it is closed the plain one is.
  EXPECT_TRUE(engine.Click(*actions->cellsButtons[1]));
  EXPECT_TRUE(controller.calls.empty());
  engine.RunFrames(36);
  picker->Back();
  // No frame runs between Back and this click: the plain choice is accepted as soon as the picker
  // starts to close.
  EXPECT_TRUE(engine.Click(*actions->cellsButtons[1]));
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"SetLevel Passage 1"}));
}

TEST_F(SceneActionsTest, AButtonGrowsWithItsCaption) {
  auto& cell = *actions->cellsButtons[0];
  cell.SetData({u"Go", u"x"}, u"", CellType::Default);
  // A caption of one short line does not shrink the button below its minimum height.
  EXPECT_FLOAT_EQ(cell.rectTransform().sizeDelta.y, cell.minHeight);
  // 20 units per character (0.5 em of 40): 40 on a line of 800, so 100 make 3 lines of 50.
  cell.SetData({std::u16string(100, u'a'), u"x"}, u"", CellType::Default);
  EXPECT_FLOAT_EQ(cell.rectTransform().sizeDelta.y, 3 * 50 + 2 * cell.captionPadding);
}

TEST(TableViewTest, CreatesItsRowsOnceOnTheFirstFrame) {
  struct Case {
    int count;
    float cellHeight;
  };
  for (const auto& c : std::vector<Case>{{10, 100}, {3, 64}, {0, 100}}) {
    // A new engine for each case, so no rows carry over from the case before.
    Platform::Engine engine;
    auto& table = engine.Create<TableView>();
    auto& content = table.AddChild<Platform::Object>();
    auto& row = table.AddChild<Platform::Label>();
    // The factory tells the table how to make a row of the template's kind under a given parent.
    row.SetTemplateFactory([](Platform::Object& parent) -> Platform::Object& {
      return parent.AddChild<Platform::Label>();
    });
    table.rowTemplate = &row;
    table.contentContainer = &content;
    table.cellHeight = c.cellHeight;
    // Ten is the count the table creates by itself on its first frame, so that case only runs
    // frames. Three frames must still leave ten rows, not thirty.
    if (c.count == 10) {
      engine.RunFrames(3); // the first frame calls CreateCells(10), and only the first
    } else {
      table.CreateCells(c.count);
    }
    EXPECT_FLOAT_EQ(content.rectTransform().sizeDelta.y, c.cellHeight * c.count);
    ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(c.count));
    ASSERT_EQ(content.children().size(), static_cast<std::size_t>(c.count));
    for (int i = 0; i < c.count; ++i) {
      // Rows go downwards from the top, so y is negative: with a height of 64, row 2 is at -128.
      EXPECT_EQ(table.rows[i]->rectTransform().anchoredPosition,
                (Platform::Vec2{0, -c.cellHeight * i}));
    }
  }
}

// The children add up to 40 + 200 + 120 = 360 while the panel starts at 300, so a fit that does
// nothing is noticed.
class PanelsTest : public ::testing::Test {
protected:
  PanelsTest() {
    panel = &engine.Create<ActionPanel>();
    panel->rectTransform().sizeDelta = {900, 300};
    for (float h : {40.0F, 200.0F, 120.0F}) {
      auto& child = panel->AddChild<Platform::Object>();
      child.rectTransform().sizeDelta = {0, h};
      panel->sceneActionChilds.push_back(&child.rectTransform());
    }
  }
  Platform::Vec2 Size() const { return panel->rectTransform().sizeDelta; }
  float Y() const { return panel->rectTransform().anchoredPosition.y; }

  Platform::Engine engine;
  ActionPanel* panel = nullptr;
};

TEST_F(PanelsTest, TheDropStaysAwayTwoSecondsAndIsBackAtThreeSeconds) {
  panel->AnimPanel();
  // At 60 frames a second the panel falls for 30 frames, stays away for 120 (two seconds) and
  // rises for 30, which puts it back at frame 180.
  for (int frame = 1; frame <= 240; ++frame) {
    engine.RunFrames(1);
    SCOPED_TRACE(frame);
    if (frame < 30) {
      EXPECT_GT(Y(), -2000);
      EXPECT_LT(Y(), 0);
    } else if (frame <= 150) {
      EXPECT_FLOAT_EQ(Y(), -2000);
    } else if (frame < 180) {
      EXPECT_GT(Y(), -2000);
      EXPECT_LT(Y(), 0);
    } else {
      EXPECT_FLOAT_EQ(Y(), 0);
    }
  }
}

TEST_F(PanelsTest, WithReducedMotionTheDropIsTwoCutsInsideTheSameTimes) {
  panel->reduceMotion = true;
  panel->AnimPanel();
  for (int frame = 1; frame <= 240; ++frame) {
    engine.RunFrames(1);
    SCOPED_TRACE(frame);
    float y = Y();
    EXPECT_TRUE(y == 0 || y == -2000) << "never in between";
    // Frames 15 to 29 and 151 to 179 are checked only for being one of the two positions, so each
    // cut may fall anywhere inside its half of the slide.
    if (frame >= 30 && frame <= 150) {
      EXPECT_FLOAT_EQ(y, -2000);
    } else if (frame >= 180 || frame < 15) {
      EXPECT_FLOAT_EQ(y, 0);
    }
  }
}

TEST_F(PanelsTest, TheHeightFitIsOneFrameLateAndCountsHiddenChildren) {
  // The hidden child still counts with its 200 in the sum at the end.
  panel->sceneActionChilds[1]->owner().SetActive(false);
  panel->SetHeigth();
  // Sizes set later in the calling frame are the ones the fit reads.
  panel->sceneActionChilds[2]->sizeDelta.y = 160;
  EXPECT_EQ(Size(), (Platform::Vec2{900, 300}));
  engine.RunFrames(1);
  EXPECT_EQ(Size(), (Platform::Vec2{900, 300})); // the tween takes its start value here
  engine.RunFrames(12);                          // 0.2 s
  EXPECT_EQ(Size(), (Platform::Vec2{900, 40 + 200 + 160}));
}

TEST_F(PanelsTest, ALaterFitDecidesTheFinalHeight) {
  panel->SetHeigth();
  engine.RunFrames(5);
  // The second fit starts while the first is still moving towards 360. Its own sum is 0 + 200 +
  // 120 = 320, and 30 frames outlast both, so a late write by the first would show.
  panel->sceneActionChilds[0]->sizeDelta.y = 0;
  panel->SetHeigth();
  engine.RunFrames(30);
  EXPECT_FLOAT_EQ(Size().y, 320);
}

TEST_F(PanelsTest, TheHeightFitReadsALabelSizedToItsNewText) {
  auto& label = panel->AddChild<Platform::Label>();
  label.rectTransform().sizeDelta = {400, 0};
  label.fitHeight = true;
  label.fontSize = 40;
  panel->sceneActionChilds = {&label.rectTransform()};
  // 45 characters of 20 units are 900, which is more than two lines of 400.
  label.text = std::u16string(45, u'x'); // 20 per line of 400: three lines of 50
  panel->SetHeigth();
  // The label's height is still 0 when the fit is asked for. Layout gives it 150 before the next
  // frame reads it.
  engine.Layout(); // the end of the calling frame
  engine.RunFrames(20);
  EXPECT_FLOAT_EQ(Size().y, 150);
}

TEST(NamePlateTest, TheWidthFitAddsLaidOutWidthsNotSizeDeltas) {
  Platform::Engine engine;
  auto& plate = engine.Create<CharacterNamePanel>();
  plate.rectTransform().sizeDelta = {100, 76};
  auto& name = plate.AddChild<Platform::Label>();
  name.fitWidth = true;
  name.fitPadding = 30;
  name.fontSize = 40;
  name.rectTransform().SetAnchors({0, 0.5F}, {0, 0.5F});
  auto& stretched = plate.AddChild<Platform::Object>();
  // Its size delta stays 0 because the anchors give it its width. A sum of size deltas would
  // therefore miss it.
  stretched.rectTransform().SetAnchors({0, 0}, {0.5F, 1}); // half the plate's laid-out width
  stretched.rectTransform().sizeDelta = {0, 0};
  plate.sceneActionChilds = {&name.rectTransform(), &stretched.rectTransform()};

  name.text = u"Anna";
  plate.SetWidth();
  engine.Layout(); // the end of the calling frame
  // One frame for the tween to take its start value and twelve for its 0.2 s.
  engine.RunFrames(13);
  // "Anna": 4 x 20 + 2 x 30 = 140; the stretched child was 50 wide (half of 100) when read.
  EXPECT_EQ(plate.rectTransform().sizeDelta, (Platform::Vec2{190, 76}));
}

} // namespace
} // namespace Orvanel::UI
