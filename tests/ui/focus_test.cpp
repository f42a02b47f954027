// Keyboard focus on the game screen: the order Tab walks, what panels and dialogs on top leave
// reachable, where the focus goes back to when they close, and what Enter and Space press.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/game_screen.hpp"
#include "platform/focus.hpp"
#include "platform/text.hpp"
#include "story/loader_info.hpp"
#include "ui/cell.hpp"
#include "ui/confirmation_panel.hpp"
#include "ui/diamonds_panel.hpp"
#include "ui/history_panel.hpp"
#include "ui/mediator.hpp"
#include "ui/menu_panel.hpp"
#include "ui/screenplay.hpp"
#include "ui/settings_panel.hpp"
#include "ui_fixture.hpp"

namespace Orvanel::App {
namespace {

using Platform::Key;
using Platform::KeyOf;
using Story::JSON::Links;

// Builds the real game screen with three choices, the first of which opens the picker, and drives
// it with keys. Buttons are told apart by their captions.
class FocusTest : public ::testing::Test {
protected:
  // The engine takes the assets in the initializer list, so the assets member has to stay declared
  // before the engine.
  FocusTest() : engine(Platform::Engine::Services{.assets = assets}) {
    auto& book = engine.Create<Story::JSON::Info::LoaderInfo>();
    // The entry called "Loft" is the one the info link of the first choice names.
    book.SetText(R"json({"passages": [
      {"name": "Loft", "text": "(set: $Office= Loft)(set: $Price= 900)"}
    ]})json",
                 "info.json");
    screen = BuildGameScreen(engine, options);
    engine.RunFrames(1);
    std::vector<std::u16string> info{u"Loft"};
    screen.mediator->SetMainText(u"Rain on the window.");
    screen.mediator->SetName(u"You");
    // One info for three links: only "Rent the loft" opens the picker, the other two are plain.
    screen.mediator->SetCells(
        {Links{u"Rent the loft", u"Loft"}, Links{u"Call Ines", u"Call"}, Links{u"Sleep", u"Sleep"}},
        &info);
    engine.RunFrames(30);
  }

  void Press(Key key) {
    engine.PressKey(key);
    engine.RunFrames(40); // panels and the picker slide
  }

  // Gives "-" when no ring shows, so a test can compare that state like a caption.
  std::string Ring() {
    Platform::Button* ring = engine.Focus().Ring();
    return ring == nullptr ? "-" : Platform::ToUtf8(ring->Caption());
  }

  // Tab from the ring once round: the captions in the order the focus visits them.
  std::vector<std::string> TabRound() {
    // The first Tab comes before anything is recorded, so the list starts at the button it lands
    // on. The round ends when that caption comes up again, which needs captions that differ within
    // a layer. The limit of 30 ends a walk that never comes round.
    std::vector<std::string> order;
    engine.PressKey(Key::Tab);
    engine.RunFrames(1);
    std::string first = Ring();
    for (int i = 0; i < 30; ++i) {
      order.push_back(Ring());
      engine.PressKey(Key::Tab);
      engine.RunFrames(1);
      if (Ring() == first) {
        break;
      }
    }
    return order;
  }

  std::shared_ptr<UI::Testing::ManualAssets> assets = std::make_shared<UI::Testing::ManualAssets>();
  Platform::Engine engine;
  UI::Testing::FakeController controller;
  GameScreenOptions options;
  GameScreen screen;
};

const std::vector<std::string> GameOrder{"+",         "History", "Menu", "Rent the loft",
                                         "Call Ines", "Sleep"};

// One layer to open and the captions Tab should visit on it. Buttons of the layers beneath must
// not turn up in the list.
struct OrderCase {
  const char* name;
  std::function<void(GameScreen&)> open;
  std::vector<std::string> order;
};

TEST_F(FocusTest, TabWalksTheTopmostLayerInReadingOrder) {
  const OrderCase cases[] = {
      {"game screen", [](GameScreen&) {}, GameOrder},
      {"menu",
       [](GameScreen& s) { s.menu->Open(); },
       {"Restart the story", "Endings", "Erase all progress", "Settings",
        "Share anonymous usage data: off", "Terms of use", "Privacy policy", "Close"}},
      {"history", [](GameScreen& s) { s.history->Open(); }, {"Close"}},
      {"diamonds",
       [](GameScreen& s) { s.diamondsPanel->Open(); },
       {"Watch an ad: +1 diamond", "Close"}},
      {"settings",
       [](GameScreen& s) { s.settings->Open(); },
       {"Text size: Normal", "Fast transitions: Off", "Key hints: On", "Prices on choices: On",
        "High contrast: Off", "Line spacing: 1", "Font: Bundled", "Reduce motion: Off",
        "Voice: unavailable", "Music: 60 %", "Sounds: 80 %", "Mute all: Off", "Close"}},
      {"picker", [](GameScreen& s) { s.cells[0]->SetLevel(); }, {"Back", "Pick"}},
      {"dialog over the menu",
       [](GameScreen& s) {
         s.menu->Open();
         s.eraseButton->InvokeClick();
       },
       {"Yes", "No"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(screen);
    engine.RunFrames(40);
    EXPECT_EQ(TabRound(), c.order);
    engine.Focus().Hide();
    for (const auto& panel : screen.Panels()) {
      if (panel.panel->activeSelf()) {
        panel.close->InvokeClick();
      }
    }
    if (screen.PickerOpen()) {
      screen.screenplay->Back();
    }
    engine.RunFrames(40);
  }
}

TEST_F(FocusTest, ShiftTabAndTheArrowsStepBothWaysRoundTheEnds) {
  struct Step {
    Key key;
    std::string ring;
  };
  // Each step goes on from where the one before left the ring. The second wraps from the first
  // button to the last, and the final Tab wraps the other way.
  const Step steps[] = {
      {Key::Tab, "+"},          {Key::BackTab, "Sleep"},
      {Key::Up, "Call Ines"},   {Key::Left, "Rent the loft"},
      {Key::Down, "Call Ines"}, {Key::Right, "Sleep"},
      {Key::Tab, "+"},
  };
  for (const Step& step : steps) {
    engine.PressKey(step.key);
    engine.RunFrames(1);
    EXPECT_EQ(Ring(), step.ring) << Platform::KeyName(step.key);
  }
}

TEST_F(FocusTest, APanelThatClosesGivesTheFocusBackToTheButtonThatOpenedIt) {
  struct Case {
    const char* name;
    std::function<Platform::Button*(GameScreen&)> opener; // the ring is put there first
    Key open;                                             // what opens the panel
    std::string first;                                    // the ring on the panel
    Key close;
    std::string back; // the ring after it closed
  };
  // The diamonds case opens the panel by its key while the ring is on "Sleep", so the focus
  // returns to where it was, not to a button that belongs to the panel. In the picker case the
  // ring starts on "Back", so Enter closes the picker without picking.
  const Case cases[] = {
      {"menu by Enter", [](GameScreen& s) { return s.menuButton; }, Key::Enter, "Restart the story",
       Key::Escape, "Menu"},
      {"history by Space", [](GameScreen& s) { return s.historyButton; }, KeyOf(' '), "Close",
       Key::Enter, "History"},
      {"diamonds by its key",
       [](GameScreen& s) { return static_cast<Platform::Button*>(s.cells[2]); }, KeyOf('d'),
       "Watch an ad: +1 diamond", Key::Escape, "Sleep"},
      {"picker by Enter", [](GameScreen& s) { return static_cast<Platform::Button*>(s.cells[0]); },
       Key::Enter, "Back", Key::Enter, "Rent the loft"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set puts the ring on the opener without walking there, so a case does not depend on the Tab
    // order.
    engine.Focus().Set(*c.opener(screen));
    Press(c.open);
    EXPECT_EQ(Ring(), c.first);
    Press(c.close);
    EXPECT_EQ(Ring(), c.back);
    EXPECT_TRUE(screen.OpenPanels().empty());
    EXPECT_FALSE(screen.PickerOpen());
  }
}

TEST_F(FocusTest, FocusNeverRestsOnACoveredButton) {
  // Five steps from no ring: the three buttons of the bar, then the first and the second choice.
  for (int i = 0; i < 5; ++i) { // on "Call Ines"
    engine.PressKey(Key::Tab);
  }
  engine.RunFrames(1);
  ASSERT_EQ(Ring(), "Call Ines");
  screen.menu->Open(); // not through the focus
  // Opening the menu in code presses no key, so the ring has to move by itself as the frames run.
  engine.RunFrames(2);
  EXPECT_EQ(Ring(), "Restart the story");
  EXPECT_EQ(engine.Focus().Pressable(), screen.restartButton);
  screen.menu->Close();
  engine.RunFrames(2);
  // The choice that was covered gets the ring back, although it did not open the menu.
  EXPECT_EQ(Ring(), "Call Ines");
}

TEST_F(FocusTest, EnterAndSpacePressOnlyAFocusThatShowsAndCanBePressed) {
  // No ring: Enter and Space go on to the screen's keys (Space would hurry a passage change).
  EXPECT_FALSE(engine.PressKey(KeyOf(' ')));
  // The one call is the Init from building the screen, so Space has not chosen anything.
  EXPECT_TRUE(controller.calls.size() == 1);
  for (int i = 0; i < 6; ++i) {
    engine.PressKey(Key::Tab);
  }
  engine.RunFrames(1);
  ASSERT_EQ(Ring(), "Sleep");
  // While a passage change runs the choice cannot be pressed: the ring stays, Space passes.
  screen.cells[2]->interactable = false;
  engine.RunFrames(1);
  EXPECT_EQ(Ring(), "Sleep");
  // The ring and what can be pressed are separate: the ring still shows on "Sleep" while Pressable
  // gives null.
  EXPECT_EQ(engine.Focus().Pressable(), nullptr);
  EXPECT_FALSE(engine.PressKey(KeyOf(' ')));
  screen.cells[2]->interactable = true;
  engine.RunFrames(1);
  EXPECT_TRUE(engine.PressKey(Key::Enter));
  EXPECT_EQ(controller.calls.back(), "SetLevel Sleep");
  // A pointer press hides the ring: Enter no longer presses what it was on.
  engine.PointerAt({5, 1900});
  EXPECT_EQ(Ring(), "-");
  // Emptied so that the check after Enter sees new calls only.
  controller.calls.clear();
  engine.PressKey(Key::Enter);
  EXPECT_TRUE(controller.calls.empty());
}

// Enter is Pick's key in the picker (its badge says so): it picks with the ring on Back, after a
// Tab or an arrow, and Space still presses the ring's button.
TEST_F(FocusTest, AKeyOnABadgePressesThatButtonWhereverTheRingIs) {
  for (Key move : {Key::Tab, Key::Down, Key::Left}) {
    SCOPED_TRACE(Platform::KeyName(move));
    controller.calls.clear();
    engine.Focus().Set(*screen.cells[0]);
    Press(Key::Enter); // opens the picker: the ring goes to its first button
    ASSERT_TRUE(screen.PickerOpen());
    engine.PressKey(move);
    engine.PressKey(move == Key::Left ? Key::Right : Key::BackTab); // back where it was
    engine.RunFrames(1);
    ASSERT_EQ(Ring(), "Back");
    Press(Key::Enter);
    ASSERT_FALSE(controller.calls.empty());
    EXPECT_EQ(controller.calls.back(), "SetLevel Loft") << "Enter is Pick";
    EXPECT_FALSE(screen.PickerOpen());
  }
  engine.Focus().Set(*screen.cells[0]);
  Press(Key::Enter);
  ASSERT_EQ(Ring(), "Back");
  controller.calls.clear();
  Press(KeyOf(' '));
  EXPECT_TRUE(controller.calls.empty()) << "Space pressed Back, which chooses nothing";
  EXPECT_FALSE(screen.PickerOpen());
}

TEST_F(FocusTest, AChoiceThatGoesAwayHandsTheFocusOn) {
  for (int i = 0; i < 6; ++i) {
    engine.PressKey(Key::Tab);
  }
  engine.RunFrames(1);
  ASSERT_EQ(Ring(), "Sleep");
  std::vector<std::u16string> info;
  // The three choice buttons are used again: the first becomes "Wake up", the other two are
  // hidden. The focus was on the third, and the second is gone as well, so it falls back to the
  // first, which Tab had passed on the way.
  screen.mediator->SetCells({Links{u"Wake up", u"Wake"}}, &info);
  engine.RunFrames(2);
  EXPECT_EQ(Ring(), "Wake up"); // the last button focused before it that is still there
  // Stepping back from the first choice reaches the bar, which shows that the focus has a proper
  // place in the new order.
  engine.PressKey(Key::BackTab);
  engine.RunFrames(1);
  EXPECT_EQ(Ring(), "Menu");
}

} // namespace
} // namespace Orvanel::App
