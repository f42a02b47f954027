// The game screen keeps every passage on the screen: a long text scrolls inside the choice panel
// (keys, the wheel, drags), the panel never covers the top bar and its buttons, the choices stay
// in view, and the portraits' lower edge stays behind the panel whatever its height.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_screen.hpp"
#include "platform/terminal/text_screen.hpp"
#include "story/level_type.hpp"
#include "ui/action_panel.hpp"
#include "ui/cell.hpp"
#include "ui/character_name_panel.hpp"
#include "ui/mediator.hpp"
#include "ui/passage_scroll.hpp"
#include "ui_fixture.hpp"

namespace Orvanel::App {
namespace {

using Platform::Key;
using Story::JSON::Links;

std::u16string Sentences(int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    text += u"Sentence " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
            u" of a passage that goes on and on about rent. ";
  }
  return text;
}

std::vector<Links> Choices(int count) {
  std::vector<Links> links;
  links.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    links.push_back({u"Choice " + std::u16string(1, static_cast<char16_t>(u'1' + i)), u"Next"});
  }
  return links;
}

class PassageScrollTest : public ::testing::Test {
protected:
  PassageScrollTest() {
    screen = BuildGameScreen(engine, GameScreenOptions{});
    engine.RunFrames(1);
  }

  void Show(const std::u16string& text, int choices) {
    const std::vector<std::u16string> none;
    screen.mediator->SetMainText(text);
    screen.mediator->SetName(u"Ines");
    screen.mediator->SetCells(Choices(choices), &none);
    engine.RunFrames(2);
    screen.mediator->SetActionPanelHeight();
    engine.RunFrames(30);
  }

  const Platform::Label& Text() const { return *screen.mainText; }
  Platform::Rect Panel() const { return screen.actionPanel->rectTransform().rect(); }
  // The lowest point of what sits at the top: the bar and the History and Menu buttons.
  float TopControlsFoot() const {
    const auto& menu = screen.menuButton->rectTransform().rect();
    return menu.y + menu.height;
  }

  UI::Testing::FakeController controller;
  Platform::Engine engine;
  GameScreen screen;
};

TEST_F(PassageScrollTest, EveryPassageFitsTheScreenAndOnlyALongTextScrolls) {
  struct Case {
    const char* name;
    int sentences;
    int choices;
    bool scrolls;
  };
  for (const Case& c : std::vector<Case>{{"short, one choice", 1, 1, false},
                                         {"short, six choices", 2, 6, false},
                                         {"long, two choices", 60, 2, true},
                                         {"medium, six choices", 16, 6, true}}) {
    SCOPED_TRACE(c.name);
    std::u16string text = Sentences(c.sentences);
    Show(text, c.choices);
    EXPECT_EQ(Text().lineCount > Text().maxLines, c.scrolls);
    // The panel (and the name plate on its edge) stays below the top bar and its buttons.
    EXPECT_GE(screen.namePlate->rectTransform().rect().y, TopControlsFoot());
    EXPECT_LE(Panel().height, UI::PassageLayout::MostPanelHeight);
    // Every choice is on the screen, below the text.
    for (int i = 0; i < c.choices; ++i) {
      const auto& cell = screen.cells[static_cast<std::size_t>(i)]->rectTransform().rect();
      EXPECT_LE(cell.y + cell.height, Platform::CanvasHeight);
      EXPECT_GE(cell.y, Text().rectTransform().rect().y + Text().rectTransform().rect().height);
    }
    // The author check measures the same.
    std::vector<std::u16string> captions;
    for (const auto& link : Choices(c.choices)) {
      captions.push_back(link.name);
    }
    UI::PassageFit fit = UI::FitPassage(engine.Font(), text, captions);
    EXPECT_EQ(fit.textLines, Text().lineCount);
    EXPECT_EQ(fit.LinesTooMany(), std::max(0, Text().lineCount - Text().maxLines));
    // The portrait's lower edge is behind the panel.
    for (const auto* slot : {screen.leftPortrait, screen.rightPortrait}) {
      float slotFoot = Platform::CanvasHeight - slot->rectTransform().anchoredPosition.y;
      EXPECT_GT(slotFoot, Panel().y + 100);
    }
  }
}

TEST_F(PassageScrollTest, KeysTheWheelAndDragsMoveTheTextByLinesWithinItsEnds) {
  Show(Sentences(60), 2);
  const int page = Text().maxLines - 1;
  const int last = Text().lineCount - Text().maxLines;
  ASSERT_GT(last, page);
  EXPECT_EQ(Text().firstLine, 0);
  EXPECT_TRUE(screen.passageScroll->HiddenLines() > 0);

  engine.PressKey(Key::Up); // nothing above the first line: the key goes on to the focus
  EXPECT_EQ(Text().firstLine, 0);
  EXPECT_TRUE(engine.PressKey(Key::Down));
  EXPECT_EQ(Text().firstLine, 1);
  EXPECT_TRUE(engine.PressKey(Key::PageDown));
  EXPECT_EQ(Text().firstLine, 1 + page);
  EXPECT_TRUE(engine.PressKey(Key::PageUp));
  EXPECT_EQ(Text().firstLine, 1);

  // The wheel and drags over the panel: whole lines, a part of a line kept for the next move.
  const Platform::Rect panel = Panel();
  Platform::Vec2 inside{panel.x + 100, panel.y + 200};
  float line = Text().lineHeight;
  EXPECT_TRUE(engine.Scroll(inside, 3 * line));
  EXPECT_EQ(Text().firstLine, 4);
  EXPECT_TRUE(engine.Scroll(inside, 0.6F * line));
  EXPECT_EQ(Text().firstLine, 4);
  EXPECT_TRUE(engine.Scroll(inside, 0.6F * line));
  EXPECT_EQ(Text().firstLine, 5);
  EXPECT_FALSE(engine.Scroll({500, 50}, 3 * line)) << "over the top bar nothing scrolls";
  EXPECT_EQ(Text().firstLine, 5);

  engine.Scroll(inside, 1000 * line);
  EXPECT_EQ(Text().firstLine, last);
  EXPECT_EQ(screen.passageScroll->HiddenLines(), 0);
  EXPECT_FALSE(engine.PressKey(Key::PageDown)) << "nothing below the last line";
  engine.RunFrames(2);
  EXPECT_FALSE(screen.passageScroll->more->activeSelf());

  // The next passage starts at its first line.
  Show(Sentences(59), 2);
  EXPECT_EQ(Text().firstLine, 0);
  EXPECT_TRUE(screen.passageScroll->more->activeSelf());
}

TEST_F(PassageScrollTest, AShortTextLeavesTheKeysToOthers) {
  Show(Sentences(1), 3);
  engine.PressKey(Key::Down); // the keyboard focus takes it: the text has nothing to scroll
  EXPECT_FALSE(engine.PressKey(Key::PageDown));
  EXPECT_EQ(Text().firstLine, 0);
  EXPECT_FALSE(screen.passageScroll->more->activeSelf());
}

TEST_F(PassageScrollTest, TheTerminalShowsTheWindowAndSaysWhereMoreIs) {
  Show(Sentences(60), 2);
  auto shown = [this] {
    return Platform::Terminal::Joined(Platform::Terminal::TextScreen(engine, 80));
  };
  std::string top = shown();
  EXPECT_NE(top.find("Sentence A"), std::string::npos);
  EXPECT_EQ(top.find("more above"), std::string::npos);
  EXPECT_NE(top.find("more below"), std::string::npos);
  EXPECT_NE(top.find("Choice 2"), std::string::npos);
  engine.PressKey(Key::PageDown);
  engine.PressKey(Key::PageDown);
  engine.RunFrames(1);
  std::string down = shown();
  EXPECT_NE(down.find("more above"), std::string::npos);
  EXPECT_NE(down.find("Choice 2"), std::string::npos);
}

} // namespace
} // namespace Orvanel::App
