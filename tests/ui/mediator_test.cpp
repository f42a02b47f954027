/*
 * Drives a Mediator without the full game screen and checks what reaches its labels, panels,
 * browser, log and story controller. The fixture wires bare labels and two hidden panels into the
 * mediator by hand, and the tests then call its setters and openers directly. Running a frame
 * matters: the diamonds panel joins the mediator on the first one, so tests that open it through
 * the mediator run a frame beforehand. Services such as ads and analytics are left out, and their
 * absence is observed through captured log lines.
 */
#include <gtest/gtest.h>

#include "platform/log.hpp"
#include "platform/ui.hpp"
#include "services/ads/rewarded.hpp"
#include "services/analytics.hpp"
#include "ui/diamonds_panel.hpp"
#include "ui/first_launch_panel.hpp"
#include "ui/mediator.hpp"
#include "ui_fixture.hpp"

namespace Orvanel::UI {
namespace {

using Platform::Label;

// A Mediator with two labels per statistic and a diamonds panel with one label of its own.
class MediatorTest : public ::testing::Test {
protected:
  MediatorTest() {
    mediator = &engine.Create<Mediator>();
    // Two labels per statistic, so a setter that wrote only to the first would be caught.
    for (auto* list : {&mediator->moneyText, &mediator->diamondsText, &mediator->subscribersText,
                       &mediator->ratingText, &mediator->audienceText}) {
      list->push_back(&engine.Create<Label>());
      list->push_back(&engine.Create<Label>());
    }
    panel = &engine.Create<DiamondsPanel>();
    // The panel's own label stays out of the mediator's list here. Attaching is what should add
    // it, as the third entry after the two above.
    panel->diamondsTexts = {&engine.Create<Label>()};
    panel->free = &panel->AddChild<Platform::Button>();
    panel->SetActive(false);
    mediator->diamondsPanel = panel;
    firstLaunch = &engine.Create<FirstLaunchPanel>();
    firstLaunch->SetActive(false);
    mediator->firstLaunchPanel = firstLaunch;
  }

  static std::vector<std::u16string> Texts(const std::vector<Label*>& labels) {
    std::vector<std::u16string> out;
    for (auto* l : labels) {
      out.push_back(l->text);
    }
    return out;
  }

  // The engine creates the objects and hands out references. The pointers below only refer to them
  // and are never deleted here.
  Platform::Engine engine;
  Mediator* mediator = nullptr;
  DiamondsPanel* panel = nullptr;
  FirstLaunchPanel* firstLaunch = nullptr;
};

// Statistics arrive as ready text, so signs, spaces and the lowest 32-bit integer must come
// through untouched. Money alone gains a "$ " prefix, even when the argument is empty.
TEST_F(MediatorTest, StatisticsShowTheirTextOnEveryLabelUnchanged) {
  enum class Stat { Money, Diamonds, Subscribers, Audience };
  struct Case {
    Stat stat;
    std::u16string argument;
    std::u16string shown;
  };
  const std::vector<Case> cases{
      {Stat::Money, u"1500", u"$ 1500"},
      {Stat::Money, u"-20", u"$ -20"},
      {Stat::Money, u"", u"$ "},
      {Stat::Diamonds, u"12", u"12"},
      {Stat::Diamonds, u"-3", u"-3"},
      {Stat::Subscribers, u"0", u"0"},
      {Stat::Audience, u"-2147483648", u"-2147483648"},
      {Stat::Audience, u" 7 ", u" 7 "}, // no trimming
  };
  for (const auto& c : cases) {
    // Each case of the switch has to set this, as it is dereferenced afterwards. A new Stat needs
    // its own case.
    std::vector<Label*>* labels = nullptr;
    switch (c.stat) {
    case Stat::Money:
      mediator->SetMoney(c.argument);
      labels = &mediator->moneyText;
      break;
    case Stat::Diamonds:
      mediator->SetDiamonds(c.argument);
      labels = &mediator->diamondsText;
      break;
    case Stat::Subscribers:
      mediator->SetSubscribers(c.argument);
      labels = &mediator->subscribersText;
      break;
    case Stat::Audience:
      mediator->SetAudience(c.argument);
      labels = &mediator->audienceText;
      break;
    }
    EXPECT_EQ(Texts(*labels), (std::vector<std::u16string>{c.shown, c.shown}))
        << Platform::ToUtf8(c.argument);
  }
}

// Empty label lists are a valid state: the setters have nothing to write to, and the update must
// not spill over into another statistic's labels.
TEST_F(MediatorTest, AStatisticWithoutLabelsIgnoresUpdates) {
  mediator->moneyText.clear();
  mediator->ratingText.clear();
  mediator->SetMoney(u"5");
  mediator->SetRating(u"30", RatingColors::Yellow);
  EXPECT_EQ(Texts(mediator->diamondsText), (std::vector<std::u16string>{u"", u""}));
}

TEST_F(MediatorTest, RatingTakesTextAndColourAndALaterCallReplacesBoth) {
  mediator->SetRating(u"30", RatingColors::Yellow);
  for (auto* label : mediator->ratingText) {
    EXPECT_EQ(label->text, u"30");
    EXPECT_EQ(label->color, (Platform::Color{255, 235, 4, 255}));
  }
  mediator->SetRating(u"50", RatingColors::Green);
  for (auto* label : mediator->ratingText) {
    EXPECT_EQ(label->text, u"50");
    EXPECT_EQ(label->color, (Platform::Color{0, 255, 0, 255}));
  }
}

// Channels are scaled by 255 and rounded to nearest: 0.5 gives 127.5 and becomes 128, 0.25 gives
// 63.75 and becomes 64, where cutting off the fraction would yield 127 and 63. Values outside 0 to
// 1 are held at the ends, so 2.0 becomes 255 and -1.0 becomes 0, alpha included.
TEST(MediatorColor, ChannelsRoundAndClamp) {
  struct Case {
    Rgba in;
    Platform::Color out;
  };
  for (const auto& c : std::vector<Case>{
           {RatingColors::Red, {255, 0, 0, 255}},
           {RatingColors::Yellow, {255, 235, 4, 255}},
           {RatingColors::Green, {0, 255, 0, 255}},
           {{0.5F, 0.25F, 2.0F, -1.0F}, {128, 64, 255, 0}},
       }) {
    EXPECT_EQ(ToColor(c.in), c.out);
  }
}

TEST_F(MediatorTest, TheDiamondsPanelAttachesOnTheFirstFrameAndSharesDiamondUpdates) {
  mediator->SetDiamonds(u"1");
  EXPECT_EQ(panel->diamondsTexts[0]->text, u""); // not attached yet
  mediator->OpenDiamondsShop();                  // does nothing before attaching
  EXPECT_FALSE(panel->activeSelf());

  engine.RunFrames(1);
  ASSERT_EQ(mediator->diamondsShop, panel);
  EXPECT_EQ(panel->diamondsTexts[0]->text, u"1"); // it starts with the count already shown
  // An ASSERT, because the next line indexes the third entry and must not run on a shorter list.
  ASSERT_EQ(mediator->diamondsText.size(), 3U);
  EXPECT_EQ(mediator->diamondsText[2], panel->diamondsTexts[0]); // appended after the screen's
  mediator->SetDiamonds(u"11");
  EXPECT_EQ(Texts(mediator->diamondsText), (std::vector<std::u16string>{u"11", u"11", u"11"}));

  // Attaching again on a later frame would append the same label each time, so the size would grow
  // past 3.
  engine.RunFrames(5);
  EXPECT_EQ(mediator->diamondsText.size(), 3U); // once only
}

// The second round opens panels that are already visible. A single Close must then be enough to
// hide the diamonds panel, so openings are not counted.
TEST_F(MediatorTest, OpeningAPanelTwiceLeavesOneVisiblePanel) {
  engine.RunFrames(1);
  for (int i = 0; i < 2; ++i) {
    mediator->OpenDiamondsShop();
    mediator->OpenFirstLaunchPanel();
    engine.RunFrames(1);
  }
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(firstLaunch->activeSelf());
  panel->Close();
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(MediatorTest, TheFreeDiamondButtonAsksForTheAdAndNeedsAnAdController) {
  engine.RunFrames(1);
  mediator->OpenDiamondsShop();
  // The capture has to exist before the click, since the message is logged while the click is
  // handled.
  Platform::LogCapture log;
  // Tapped on the frame the panel appears, before its own first frame.
  EXPECT_TRUE(engine.Click(*panel->free));
  EXPECT_TRUE(log.Contains("No rewarded ad controller"));
  // The click came before the panel's first frame, so the mediator must be known to it without
  // waiting for that frame.
  EXPECT_EQ(panel->GetMediator(), mediator);
}

TEST_F(MediatorTest, PagesOpenInTheBrowserAndTheMenuEventNeedsAnalytics) {
  mediator->termsAddress = "https://example.org/terms";
  mediator->privacyAddress = "https://example.org/privacy";
  mediator->OpenTerms();
  mediator->OpenPrivacy();
  // The cast to a reference throws if the engine's browser is of another type, which fails the
  // test instead of reading a wrong object.
  auto& browser = dynamic_cast<Platform::RecordingBrowser&>(engine.Browser());
  EXPECT_EQ(browser.opened,
            (std::vector<std::string>{"https://example.org/terms", "https://example.org/privacy"}));
  Platform::LogCapture log;
  mediator->OpenMenuAnalytic();
  EXPECT_TRUE(log.Contains("No analytics"));
}

TEST_F(MediatorTest, RegisteringHandsTheMediatorToTheControllerAndRestartGoesThere) {
  // The controller is not passed to the mediator: being alive when Register runs is enough for it
  // to be found. Init therefore comes before Restart in the recorded calls.
  Testing::FakeController controller;
  mediator->Register();
  mediator->RestartGame();
  EXPECT_EQ(controller.attached, mediator);
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"Init", "Restart"}));
}

// No FakeController is alive here, so Register finds none and must report it in the log instead of
// failing.
TEST_F(MediatorTest, WithoutAControllerRegisteringSaysSo) {
  Platform::LogCapture log;
  mediator->Register();
  EXPECT_TRUE(log.Contains("without a story controller"));
}

TEST_F(MediatorTest, TheSingleMediatorIsFoundByTheDiamondsPanel) {
  EXPECT_EQ(Mediator::Find(), mediator);
  // Opened directly rather than through the mediator. The fixture leaves the panel hidden, so it
  // has to be opened before the frame that counts as its first.
  panel->Open();
  engine.RunFrames(1); // the panel's first frame
  EXPECT_EQ(panel->GetMediator(), mediator);
}

} // namespace
} // namespace Orvanel::UI
