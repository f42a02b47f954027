#include <gtest/gtest.h>

#include <algorithm>

#include "app/game_screen.hpp"
#include "platform/log.hpp"
#include "story/loader_info.hpp"
#include "ui/action_panel.hpp"
#include "ui/background.hpp"
#include "ui/cell.hpp"
#include "ui/character.hpp"
#include "ui/character_name_panel.hpp"
#include "ui/diamonds_panel.hpp"
#include "ui/history_panel.hpp"
#include "ui/mediator.hpp"
#include "ui/notice_views.hpp"
#include "ui/screenplay.hpp"
#include "ui/table_view.hpp"
#include "ui_fixture.hpp"

namespace Orvanel::App {
namespace {

using Platform::Key;
using Platform::KeyOf;
using Story::JSON::Links;

// A game screen ready to use: one book passage, "Loft", for the picker to read, and one frame
// already run. Member order matters: `assets` is declared before `engine` because the engine's
// initializer uses it, and `controller` and `options` exist by the time the constructor body
// builds the screen.
class GameScreenTest : public ::testing::Test {
protected:
  GameScreenTest() : engine(Platform::Engine::Services{.assets = assets}) {
    auto& book = engine.Create<Story::JSON::Info::LoaderInfo>();
    book.SetText(R"json({"passages": [
      {"name": "Loft", "text": "(set: $Office= Loft)(set: $Image= office_loft)(set: $Price= 900)"}
    ]})json",
                 "info.json");
    // Both options are set before the screen is built from them. The callback only raises a flag,
    // so a test can see the moment at which erasing is really asked for.
    options.eraseAllProgress = [this] { erased = true; };
    options.devMode = devMode;
    screen = BuildGameScreen(engine, options);
    mediator = screen.mediator;
    engine.RunFrames(1); // the Mediator's first frame attaches the diamonds panel
  }

  // What the story controller does to show a passage.
  void ShowPassage(const std::u16string& text, const std::u16string& name,
                   const std::vector<Links>& links, const std::vector<std::u16string>& info) {
    mediator->SetMainText(text);
    mediator->SetName(name);
    mediator->SetCells(links, &info);
    // The sizing calls below come after a frame has run with the new text and cells, and 20 more
    // frames pass before a test looks at the outcome.
    engine.RunFrames(1);
    mediator->SetActionPanelHeight();
    mediator->SetCharacterNamePanelWidth();
    engine.RunFrames(20);
  }

  // Runs a single frame, which is too short for the picker's slide; tests that open or leave the
  // picker run the further frames themselves.
  void Press(Key key) {
    engine.PressKey(key);
    engine.RunFrames(1);
  }

  std::shared_ptr<UI::Testing::ManualAssets> assets = std::make_shared<UI::Testing::ManualAssets>();
  Platform::Engine engine;
  UI::Testing::FakeController controller;
  GameScreenOptions options;
  bool devMode = false;
  bool erased = false;
  GameScreen screen;
  UI::Mediator* mediator = nullptr;
};

TEST_F(GameScreenTest, TheMediatorIsWiredAndRegistered) {
  EXPECT_EQ(controller.attached, mediator);
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"Init"}));
  // The mediator knows the panel only by its shop interface, so the panel is cast to that type
  // before the two pointers are compared.
  EXPECT_EQ(mediator->diamondsShop, static_cast<UI::IDiamondsShop*>(screen.diamondsPanel));
  mediator->SetDiamonds(u"14");
  mediator->SetMoney(u"250");
  EXPECT_EQ(screen.diamondsLabel->text, u"14");
  EXPECT_EQ(screen.moneyLabel->text, u"$ 250");
  for (auto* label : mediator->diamondsText) {
    EXPECT_EQ(label->text, u"14");
  }
  EXPECT_EQ(mediator->diamondsText.size(), 2U); // the bar's and the panel's
  EXPECT_TRUE(screen.OpenPanels().empty());
  EXPECT_FALSE(screen.debugText->activeSelf());
}

TEST_F(GameScreenTest, PortraitSlotsAreBeyondTheEdgesAtAThousandAndInViewAtFifty) {
  struct Case {
    Platform::Image* slot;
    float x;
    bool inView;
  };
  for (const auto& c : std::vector<Case>{{screen.leftPortrait, -1000, false},
                                         {screen.leftPortrait, -50, true},
                                         {screen.rightPortrait, 1000, false},
                                         {screen.rightPortrait, 50, true}}) {
    // The slot is moved by hand and laid out without running a frame, so the check concerns the
    // positions alone and no animation takes part.
    c.slot->rectTransform().anchoredPosition.x = c.x;
    engine.Layout();
    const auto& r = c.slot->rectTransform().rect();
    // The slot's right edge clipped to the canvas, less its left edge clipped to 0. A slot at x
    // -300 with width 200 gives -100 - 0 = -100, so zero or less means wholly out of view, on
    // either side.
    float visible = std::min(r.x + r.width, Platform::CanvasWidth) - std::max(r.x, 0.0F);
    if (c.inView) {
      EXPECT_GT(visible, 0.9F * r.width) << c.x;
    } else {
      EXPECT_LE(visible, 0) << c.x;
    }
  }
}

TEST_F(GameScreenTest, TheBackgroundCoversTheCanvasThroughoutTheSway) {
  for (float x : {0.0F, -100.0F, 15.0F}) {
    // The container is moved but the image is measured. At -100 the image's right edge must still
    // reach the canvas edge, and at 15 its left edge must not come inside; if it moves one for one
    // with the container, it needs at least 115 units of spare width.
    screen.background->rectTransform().anchoredPosition.x = x;
    engine.Layout();
    const auto& r = screen.backgroundImage->rectTransform().rect();
    EXPECT_LE(r.x, 0) << x;
    EXPECT_GE(r.x + r.width, Platform::CanvasWidth) << x;
    EXPECT_LE(r.y, 0) << x;
    EXPECT_GE(r.y + r.height, Platform::CanvasHeight) << x;
  }
}

TEST_F(GameScreenTest, ThePanelsFitTheirContentAfterAPassage) {
  ShowPassage(u"You step into the empty office.", u"Anna",
              {{u"Rent the loft", u"Loft"}, {u"Look around", u"Around"}}, {u"Loft"});
  EXPECT_EQ(screen.Choices(), (std::vector<std::u16string>{u"Rent the loft", u"Look around"}));
  float sum = 0;
  for (auto* child : screen.actionPanel->sceneActionChilds) {
    sum += child->sizeDelta.y;
  }
  EXPECT_FLOAT_EQ(screen.actionPanel->rectTransform().sizeDelta.y, sum);
  // Keeps the equality above from passing with both sides at zero.
  EXPECT_GT(sum, 2 * 120);
  const auto& sheet = screen.actionPanel->rectTransform().rect();
  EXPECT_FLOAT_EQ(sheet.y + sheet.height, Platform::CanvasHeight); // a bottom sheet
  // Every visible choice lies inside the sheet.
  for (auto* cell : screen.cells) {
    // Inactive cells show no choice, so their rectangles are left out.
    if (cell->activeSelf()) {
      const auto& r = cell->rectTransform().rect();
      EXPECT_GE(r.y, sheet.y);
      EXPECT_LE(r.y + r.height, sheet.y + sheet.height + 0.5F);
    }
  }
  // The plate takes its width from the laid-out name, through the last mediator call in
  // ShowPassage.
  EXPECT_FLOAT_EQ(screen.namePlate->rectTransform().sizeDelta.x,
                  screen.nameText->rectTransform().rect().width);
}

TEST_F(GameScreenTest, DigitsChooseAndAnInfoChoiceOpensThePickerThatEnterPicks) {
  ShowPassage(u"Where to?", u"Anna", {{u"Rent the loft", u"Loft end"}, {u"Stay", u"Stay end"}},
              {u"Loft"});
  // Only the first choice has an entry in the info list, so the second goes straight to the
  // controller while the first opens the picker.
  Press(KeyOf('2'));
  EXPECT_EQ(controller.calls.back(), "SetLevel Stay end");
  Press(KeyOf('1'));
  engine.RunFrames(40);
  ASSERT_TRUE(screen.PickerOpen());
  // The book passage sets three values, but only two become rows: the image's value turns up as
  // the asset request checked next.
  EXPECT_EQ(screen.PickerRows(), (std::vector<std::pair<std::u16string, std::u16string>>{
                                     {u"Office", u"Loft"}, {u"Price", u"900"}}));
  EXPECT_EQ(assets->requested, (std::vector<std::string>{"office_loft"}));
  // The picker covers the choices: digits reach nothing now.
  controller.calls.clear();
  Press(KeyOf('2'));
  EXPECT_TRUE(controller.calls.empty());
  Press(Key::Enter);
  // Picking follows the choice's own link, "Loft end", and not the name of the info passage,
  // "Loft".
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"SetLevel Loft end"}));
  engine.RunFrames(31);
  EXPECT_FALSE(screen.PickerOpen());
  EXPECT_TRUE(screen.PickerRows().empty());
}

TEST_F(GameScreenTest, EscapeGoesBackInThePicker) {
  mediator->OpenScreenplay(u"Loft end", u"Loft");
  engine.RunFrames(40);
  Press(Key::Escape);
  engine.RunFrames(31);
  EXPECT_FALSE(screen.PickerOpen());
  // Going back leaves the list as it was: no level was set.
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"Init"}));
}

// Each panel is closed once by Escape and once by the key that opened it. Every case ends with no
// panel open, which the next one relies on.
TEST_F(GameScreenTest, PanelKeysOpenAndClose) {
  struct Case {
    Key open;
    const char* panel;
    Key close;
  };
  for (const auto& c : std::vector<Case>{
           {KeyOf('d'), "diamonds", Key::Escape},
           {KeyOf('d'), "diamonds", KeyOf('d')},
           {KeyOf('m'), "menu", Key::Escape},
           {KeyOf('m'), "menu", KeyOf('m')},
           {KeyOf('h'), "history", Key::Escape},
           {KeyOf('h'), "history", KeyOf('h')},
       }) {
    SCOPED_TRACE(std::string(c.panel) + " " + Platform::KeyName(c.close));
    Press(c.open);
    EXPECT_EQ(screen.OpenPanels(), (std::vector<std::string>{c.panel}));
    Press(c.close);
    EXPECT_TRUE(screen.OpenPanels().empty());
  }
}

TEST_F(GameScreenTest, AnOpenPanelCoversEverythingBeneathIt) {
  ShowPassage(u"Text", u"Anna", {{u"One", u"A"}, {u"Two", u"B"}}, {});
  Press(KeyOf('d'));
  std::vector<Platform::Button*> reachable = engine.ReachableButtons();
  std::vector<Platform::Button*> expected{screen.freeDiamondButton, screen.diamondsCloseButton};
  // Both lists are sorted because only the set of buttons matters here, not their order.
  std::sort(reachable.begin(), reachable.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(reachable, expected);
  Press(KeyOf('1'));
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"Init"}));
}

TEST_F(GameScreenTest, TheMenuRestartsAndErasesOnlyAfterConfirmation) {
  Platform::LogCapture log;
  Press(KeyOf('m'));
  EXPECT_TRUE(log.Contains("No analytics")); // opening it is the menu event
  Press(KeyOf('r'));
  // The list runs from the bottom layer to the top, so Escape below answers the confirmation and
  // leaves the menu open.
  EXPECT_EQ(screen.OpenPanels(), (std::vector<std::string>{"menu", "confirmation"}));
  Press(Key::Escape); // no
  EXPECT_EQ(screen.OpenPanels(), (std::vector<std::string>{"menu"}));
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"Init"}));
  Press(KeyOf('r'));
  Press(KeyOf('y'));
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"Init", "Restart"}));
  EXPECT_TRUE(screen.OpenPanels().empty());

  Press(KeyOf('m'));
  Press(KeyOf('e'));
  EXPECT_FALSE(erased);
  Press(KeyOf('y'));
  EXPECT_TRUE(erased);
}

TEST_F(GameScreenTest, TermsAndPrivacyOpenTheirAddresses) {
  Press(KeyOf('m'));
  Press(KeyOf('t'));
  Press(KeyOf('p'));
  // The cast to a reference throws if the engine holds another kind of browser, so the test cannot
  // go on with the wrong one.
  auto& browser = dynamic_cast<Platform::RecordingBrowser&>(engine.Browser());
  EXPECT_EQ(browser.opened,
            (std::vector<std::string>{options.termsAddress, options.privacyAddress}));
  EXPECT_FALSE(screen.noticePanel->activeSelf());
  // A browser that does not open the page: the log and a notice say so, with the address.
  Platform::LogCapture log;
  // From here on opening fails with this text, which must reach both the notice and the log. The
  // menu is still open, so the key works without opening it again.
  browser.failure = "xdg-open exited with status 4";
  Press(KeyOf('t'));
  ASSERT_TRUE(screen.noticePanel->activeSelf());
  EXPECT_NE(screen.noticeText->text.find(u"did not open the terms of use (xdg-open exited with "
                                         u"status 4)"),
            std::u16string::npos)
      << Platform::ToUtf8(screen.noticeText->text);
  EXPECT_NE(screen.noticeText->text.find(Platform::ToUtf16(options.termsAddress)),
            std::u16string::npos);
  ASSERT_EQ(log.Errors().size(), 1U);
  EXPECT_EQ(log.Errors().front(),
            "Could not open " + options.termsAddress + ": xdg-open exited with status 4");
}

TEST_F(GameScreenTest, TheBacklogKeepsEveryPassageOldestFirstWithItsSpeakerAndChoice) {
  auto read = [&](const std::u16string& name, const std::u16string& text) {
    mediator->SetName(name);
    mediator->SetMainText(text);
    mediator->RecordPassage();
  };
  for (int i = 1; i <= 40; ++i) {
    read(u"Ines", u"Passage " + Platform::ToUtf16(std::to_string(i)) + u".\n\nIt goes on.");
    // The choice is added to the passage recorded last, so it has to follow `read`.
    mediator->ChoiceTaken(u"Onwards " + Platform::ToUtf16(std::to_string(i)));
  }
  read(u"You", u"The last one.");
  read(u"You", u"The last one."); // shown again (the game resumed at it): kept once
  const auto& entries = screen.history->Entries();
  // 40 passages in the loop and one for the last, which was recorded twice.
  ASSERT_EQ(entries.size(), 41U);
  EXPECT_EQ(entries.front(),
            (Platform::BacklogEntry{u"Ines", u"Passage 1.\n\nIt goes on.", u"Onwards 1"}));
  EXPECT_EQ(entries.back(), (Platform::BacklogEntry{u"You", u"The last one.", u""}));

  Press(KeyOf('h'));
  engine.RunFrames(1);
  const Platform::Label& text = *screen.history->text;
  EXPECT_NE(text.text.find(u"Ines:\nPassage 1.\n\nIt goes on.\n\u25B8 Onwards 1"),
            std::u16string::npos);
  ASSERT_GT(text.lineCount, text.maxLines) << "forty passages do not fit one card";
  // The last full window of lines: with 100 lines and 30 visible, the first shown is 70.
  EXPECT_EQ(text.firstLine, text.lineCount - text.maxLines) << "opened at the newest";

  Press(Key::Home);
  EXPECT_EQ(text.firstLine, 0);
  Press(Key::PageDown);
  EXPECT_EQ(text.firstLine, text.maxLines - 1);
  engine.Scroll({540, 900}, 3 * text.lineHeight);
  EXPECT_EQ(text.firstLine, text.maxLines + 2) << "the wheel moves it by lines";
  Press(Key::End);
  EXPECT_EQ(text.firstLine, text.lineCount - text.maxLines);
  Press(KeyOf('h'));
  EXPECT_FALSE(screen.history->activeSelf());
}

TEST_F(GameScreenTest, TheFirstLaunchPanelShowsTheWelcomeAndCloses) {
  mediator->OpenFirstLaunchPanel();
  engine.RunFrames(1);
  EXPECT_EQ(screen.OpenPanels(), (std::vector<std::string>{"firstLaunch"}));
  Press(Key::Escape);
  EXPECT_TRUE(screen.OpenPanels().empty());
}

TEST_F(GameScreenTest, ThePortraitInViewIsReported) {
  EXPECT_EQ(screen.Portrait(), u"");
  // The sequence needs frames to bring the portrait in, so its name is read only after 31 of them;
  // the way out is given as many.
  mediator->StartSequence(mediator->SetCharacterInScreen(assets->Picture(u"Mia"), u"Mia"));
  engine.RunFrames(31);
  EXPECT_EQ(screen.Portrait(), u"Mia");
  mediator->StartSequence(mediator->SetCharacterOutScreen(u"empty"));
  engine.RunFrames(31);
  EXPECT_EQ(screen.Portrait(), u"");
}

TEST(GameScreenDev, TheDebugTextShowsOnlyInDevMode) {
  for (bool dev : {false, true}) {
    Platform::Engine engine;
    UI::Testing::FakeController controller;
    GameScreenOptions options;
    options.devMode = dev;
    GameScreen screen = BuildGameScreen(engine, options);
    EXPECT_EQ(screen.debugText->activeSelf(), dev);
  }
}

TEST(GameScreenLifetime, ItsKeyHandlersGoWithTheScreen) {
  Platform::Engine engine;
  UI::Testing::FakeController controller;
  // The returned screen is dropped at once, so here it lives on only through what the scene holds.
  engine.AddScene("Game", [](Platform::Engine& e) { BuildGameScreen(e, GameScreenOptions{}); });
  engine.AddScene("Empty", [](Platform::Engine&) {});
  engine.LoadScene("Game");
  engine.RunFrames(2);
  engine.LoadScene("Empty");
  engine.RunFrames(2);
  // In a live game screen this key opens the menu; false means that no handler took it.
  EXPECT_FALSE(engine.PressKey(KeyOf('m'))); // nothing left to answer, nothing dangling
}

} // namespace
} // namespace Orvanel::App
