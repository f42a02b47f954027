/*
 * Takes the picker that shows an option's details from opening to closing, and checks its rows,
 * picture, padding and height at chosen frames. The fixture builds an engine with a book of info
 * passages and one Screenplay wired by hand; requested pictures stay pending until a test
 * completes them. Open takes a link and the name of an info passage, and Back or Pick slides the
 * picker out again. Time is counted in frames, 60 to the second, so a slide must be given its
 * frames before its result is checked. The last test covers ScreenplayPanel, whose texts wait for
 * its picture's load to end.
 */
#include <gtest/gtest.h>

#include "platform/log.hpp"
#include "platform/tween.hpp"
#include "story/loader_info.hpp"
#include "ui/screenplay.hpp"
#include "ui/screenplay_panel.hpp"
#include "ui_fixture.hpp"

namespace Orvanel::UI {
namespace {

using RowList = std::vector<std::pair<std::u16string, std::u16string>>;

// Each passage is one case of turning assignments into rows and pictures. TwoPictures stands here
// twice, and opening it gathers the assignments of both entries: one row for Hire and two picture
// requests.
constexpr const char* InfoBook = R"json({"passages": [
  {"name": "Loft", "text": "(set: $Office= Loft)(set: $Image= office_loft)(set: $Price= 900)(set: $Floor= 3)"},
  {"name": "Single", "text": "(set: $Designer= Mia)"},
  {"name": "ImageFirst", "text": "(set: $Image= pic_a)(set: $Salary= 100)"},
  {"name": "LowerCase", "text": "(set: $Hire= Tom)(set: $image= pic_b)"},
  {"name": "TwoPictures", "text": "(set: $Hire= Ann)(set: $Image= first)"},
  {"name": "TwoPictures", "text": "(set: $Image= second)"},
  {"name": "Broken", "text": "(set: $Hire= Bo)(set: $Image= missing)"}
]})json";

class ScreenplayTest : public ::testing::Test {
protected:
  ScreenplayTest() : engine(Platform::Engine::Services{.assets = assets}) {
    auto& book = engine.Create<Story::JSON::Info::LoaderInfo>();
    book.SetText(InfoBook, "info.json");
    picker = &engine.Create<Screenplay>();
    picker->rectTransform().Stretch();
    picker->rectTransform().anchoredPosition.y = Screenplay::ClosedY;
    picker->screenplay = &picker->rectTransform();
    picker->cellsPanel = &picker->AddChild<Platform::VerticalLayoutGroup>();
    picker->cellsPanel->rectTransform().Stretch();
    picker->cellsPanel->paddingTop = Screenplay::ClosedPadding;
    // The template is itself a child of the panel and serves as the first row, so a passage with
    // three rows adds two copies, and one child is left after closing.
    picker->screenplayCell = &picker->cellsPanel->AddChild<ScreenplayCell>();
    picker->screenplayCell->MakeTemplate();
    picker->screenplayImage = &picker->AddChild<Platform::Image>();
    picker->screenplayImage->SetActive(false);
  }

  RowList Rows() const {
    RowList rows;
    for (auto* cell : picker->cells) {
      rows.emplace_back(cell->name->text, cell->text->text);
    }
    return rows;
  }
  // Counts the panel's children rather than the picker's own list, so copies that have left the
  // list but still exist would show up.
  std::size_t RowObjects() const { return picker->cellsPanel->children().size(); }
  float Y() const { return picker->rectTransform().anchoredPosition.y; }
  float Padding() const { return picker->cellsPanel->paddingTop; }

  // Steps until the pending picture loads have been delivered to the picker.
  void Deliver() { engine.RunFrames(2); }

  // Must stay declared before the engine: members are built in declaration order, and the
  // constructor hands this pointer to the engine's services.
  std::shared_ptr<Testing::ManualAssets> assets = std::make_shared<Testing::ManualAssets>();
  Platform::Engine engine;
  Screenplay* picker = nullptr;
};

TEST_F(ScreenplayTest, RowsFollowTheAssignmentsAndImageNamesThePicture) {
  struct Case {
    const char* info;
    RowList rows;
    std::vector<std::string> pictures;
    float padding;
    bool imageShown;
  };
  // Loft assigns four names: Image goes to the picture and the other three become rows. Naming a
  // picture also raises the top padding from 50 to 500.
  for (const auto& c : std::vector<Case>{
           {"Loft",
            {{u"Office", u"Loft"}, {u"Price", u"900"}, {u"Floor", u"3"}},
            {"office_loft"},
            500,
            true},
           {"Single", {{u"Designer", u"Mia"}}, {}, 50, false},
           // The first entry always fills the first row, whatever its name.
           {"ImageFirst", {{u"Image", u"pic_a"}, {u"Salary", u"100"}}, {}, 50, false},
           // Only "Image" exactly names the picture.
           {"LowerCase", {{u"Hire", u"Tom"}, {u"image", u"pic_b"}}, {}, 50, false},
       }) {
    SCOPED_TRACE(c.info);
    // The list of requests grows for as long as the fixture lives, so each case empties it to see
    // its own.
    assets->requested.clear();
    picker->Open(u"Target", Platform::ToUtf16(c.info));
    EXPECT_EQ(Rows(), c.rows); // filled within the call
    EXPECT_EQ(RowObjects(), c.rows.size());
    EXPECT_EQ(assets->requested, c.pictures);
    EXPECT_EQ(Padding(), c.padding);
    // Loft's load is never completed in this test, so the image is active and its room reserved
    // from the request on, not from the picture's arrival.
    EXPECT_EQ(picker->screenplayImage->activeSelf(), c.imageShown);
    EXPECT_EQ(picker->cells.front(), picker->screenplayCell);
    engine.RunFrames(36); // Back is taken once the picker has opened
    picker->Back();
    // The slide-out takes 30 frames; one more leaves the picker closed before the next case opens
    // it.
    engine.RunFrames(31);
    EXPECT_EQ(RowObjects(), 1U); // only the template stays
    EXPECT_EQ(Padding(), 50);
  }
}

TEST_F(ScreenplayTest, TheRowsTakeTheLayoutGroupOnAndOffForSevenFrames) {
  picker->Open(u"Target", u"Loft");
  std::vector<bool> enabled{picker->cellsPanel->enabled};
  for (int frame = 1; frame <= 9; ++frame) {
    engine.RunFrames(1);
    enabled.push_back(picker->cellsPanel->enabled);
  }
  // The first entry is taken right after Open, before a frame has run. Seven flips from false end
  // on true, and the last two entries show that the group then stays enabled.
  EXPECT_EQ(enabled,
            (std::vector<bool>{false, true, false, true, false, true, false, true, true, true}));
}

TEST_F(ScreenplayTest, ItSlidesInAfterATenthOfASecondAndIsOpenAtSixTenths) {
  picker->Open(u"Target", u"Single");
  // Six frames are the 0.1 s delay, so nothing has moved yet. The seventh frame is the first to
  // move, and 29 more make 36, or 0.6 s.
  engine.RunFrames(6);
  EXPECT_FLOAT_EQ(Y(), -2000);
  engine.RunFrames(1);
  EXPECT_GT(Y(), -2000);
  engine.RunFrames(29);
  EXPECT_FLOAT_EQ(Y(), 0);
}

TEST_F(ScreenplayTest, BackRemovesTheCopiesAtTheEndOfTheSlideOut) {
  picker->Open(u"Target", u"Loft");
  assets->Complete(u"office_loft", true);
  // Past the 36 frames of opening, since Back is not taken before the picker is open.
  engine.RunFrames(40);
  ASSERT_EQ(RowObjects(), 3U);
  picker->Back();
  // One frame short of the end: copies, picture and padding must all still be there, or the
  // content would vanish while the picker is in view.
  engine.RunFrames(29);
  EXPECT_EQ(RowObjects(), 3U);
  EXPECT_TRUE(picker->screenplayImage->activeSelf());
  EXPECT_EQ(Padding(), 500);
  engine.RunFrames(1); // 0.5 s after the tap
  EXPECT_EQ(RowObjects(), 1U);
  EXPECT_FALSE(picker->screenplayImage->activeSelf());
  EXPECT_EQ(Padding(), 50);
  EXPECT_FLOAT_EQ(Y(), -2000);
  EXPECT_EQ(picker->screenplayCell->name->text, u"Office"); // relabelled, never destroyed
}

TEST_F(ScreenplayTest, PickChoosesBeforeTheSlideOutAndClosesEvenWhenRefused) {
  // Its constructor registers it as the story controller, so it must exist before Pick; the picker
  // is not handed it directly.
  Testing::FakeController controller; // refuses nothing, moves nothing: the story stays
  picker->Open(u"Hire Mia", u"Single");
  engine.RunFrames(40);
  picker->Pick();
  // The link given to Open reaches the controller unchanged and within the call; the info passage
  // name plays no part in the choice.
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"SetLevel Hire Mia"}));
  EXPECT_FLOAT_EQ(Y(), 0); // not moved yet
  picker->Pick();          // a second tap while it slides out chooses nothing more
  picker->Back();
  EXPECT_EQ(controller.calls.size(), 1U);
  engine.RunFrames(30);
  EXPECT_FLOAT_EQ(Y(), -2000);
}

// Another option's picture is never shown: an option whose picture fails to load shows none,
// and its rows close up the room the picture would have taken.
TEST_F(ScreenplayTest, AFailedPictureShowsNoneRatherThanAnEarlierOne) {
  auto old = assets->Picture(u"old");
  // Puts an earlier picture in place first, so that the null sprite below proves it was cleared
  // and not merely never set.
  picker->screenplayImage->sprite = old;
  picker->Open(u"Target", u"Broken");
  assets->Complete(u"missing", false);
  Deliver();
  EXPECT_EQ(picker->screenplayImage->sprite, nullptr);
  EXPECT_FALSE(picker->screenplayImage->activeSelf());
  EXPECT_EQ(Padding(), 50);
}

TEST_F(ScreenplayTest, OfTwoPicturesTheOneLoadedLastIsShown) {
  picker->Open(u"Target", u"TwoPictures");
  EXPECT_EQ(assets->requested, (std::vector<std::string>{"first", "second"}));
  // Completed in the reverse of the order requested. Arrival decides: "second" shows while it is
  // the one loaded, then "first" replaces it although it was asked for earlier.
  assets->Complete(u"second", true);
  Deliver();
  EXPECT_EQ(picker->screenplayImage->sprite, assets->Picture(u"second"));
  assets->Complete(u"first", true);
  Deliver();
  EXPECT_EQ(picker->screenplayImage->sprite, assets->Picture(u"first"));
  EXPECT_EQ(Rows(), (RowList{{u"Hire", u"Ann"}}));
}

TEST_F(ScreenplayTest, AMissingInfoPassageShowsItsNameAndSaysSo) {
  // Has to exist before Open, which logs the message during the call.
  Platform::LogCapture log;
  picker->Open(u"Target", u"Nowhere");
  EXPECT_EQ(Rows(), (RowList{{u"Nowhere", u""}}));
  EXPECT_TRUE(log.Contains("Info passage \"Nowhere\" is missing or assigns nothing."));
}

TEST_F(ScreenplayTest, OpeningAgainWhileSlidingOutKeepsTheNewPicture) {
  picker->Open(u"A", u"Loft");
  assets->Complete(u"office_loft", true);
  engine.RunFrames(40);
  picker->Back();
  engine.RunFrames(10);
  picker->Open(u"B", u"Loft");
  // The interrupted slide-out had 20 frames left, so 60 run well past the moment its clean-up was
  // due. Were that still to act on the new opening, the picture would be hidden and the padding
  // back at 50.
  engine.RunFrames(60);
  EXPECT_TRUE(picker->screenplayImage->activeSelf());
  EXPECT_EQ(Padding(), 500);
  EXPECT_EQ(picker->link, u"B");
  EXPECT_EQ(RowObjects(), 3U); // the old copies went, the new ones stay
}

TEST(ScreenplayPanelTest, TextsAreSetWhetherOrNotThePictureLoads) {
  for (bool loads : {true, false}) {
    auto assets = std::make_shared<Testing::ManualAssets>();
    Platform::Engine engine(Platform::Engine::Services{.assets = assets});
    auto& page = engine.Create<ScreenplayPanel>();
    page.image = &page.AddChild<Platform::Image>();
    page.description = &page.AddChild<Platform::Label>();
    page.location = &page.AddChild<Platform::Label>();
    page.price = &page.AddChild<Platform::Label>();
    page.SetPanel(u"loft", u"Bright", u"Downtown", u"900");
    // SetPanel holds the texts back until the load finishes, and a failed load must release them
    // just as a successful one does.
    EXPECT_EQ(page.description->text, u""); // after the load ends
    assets->Complete(u"loft", loads);
    engine.RunFrames(2);
    EXPECT_EQ(page.image->sprite != nullptr, loads);
    EXPECT_EQ(page.description->text, u"Bright");
    EXPECT_EQ(page.location->text, u"Downtown");
    EXPECT_EQ(page.price->text, u"900");
  }
}

} // namespace
} // namespace Orvanel::UI
