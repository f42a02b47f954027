// What a choice costs and what it did, on the real game screen and the virtual clock: the price
// chips (and the terminal's note), the line a refused choice leaves, the counters' changes, and
// the ending card with the endings found across launches and restarts.
#include <gtest/gtest.h>

#include <optional>

#include "flow_world.hpp"
#include "platform/terminal/text_screen.hpp"
#include "save/endings_book.hpp"
#include "ui/consequences.hpp"
#include "ui/ending_card.hpp"
#include "ui/menu_panel.hpp"

namespace Orvanel::FlowTest {
namespace {

using UI::Counter;

// WatchChanges sets the alpha of the colours it samples to 255, which lets them be compared with
// these opaque values.
constexpr Platform::Color Red{255, 0, 0, 255};
constexpr Platform::Color Green{0, 255, 0, 255};

// The chips shown on a button, left to right: their texts and colours.
std::vector<std::pair<std::u16string, Platform::Color>> Chips(const Cell& cell) {
  // Reads the chips from the button's object tree, so a test sees what the screen holds and not
  // what the cost calculation returned.
  std::vector<std::pair<std::u16string, Platform::Color>> shown;
  for (const auto& child : cell.children()) {
    // An inactive chip counts as not shown: a button may keep its chip objects while they are
    // hidden.
    if (child->name != "cost chip" || !child->activeSelf()) {
      continue;
    }
    // The label is expected to be the chip's first child; a change to how chips are built has to
    // be followed here.
    const auto* text = dynamic_cast<const Platform::Label*>(child->children().front().get());
    shown.emplace_back(text->text, text->color);
  }
  std::reverse(shown.begin(), shown.end()); // made money first, placed from the right edge
  // The comparison is true only for a money text against another kind, so "$ 500" ends up before
  // the diamond price whatever order the children were in.
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    return a.first.front() == u'$' && b.first.front() != u'$';
  });
  return shown;
}

// The shop: one choice of each kind of price. The player holds $ 1,000 and 2 diamonds.
const std::string Shop = StoryJson({
    {"Start",
     "(set: $info_link= \"info_office\")The shop.",
     {To("Office"), To("Pricey"), To("Gems"), To("Both"), To("Gift"), To("Nowhere")}},
    {"Office", "(set: $money = -5000)(set: $character = \"judge\")An office.", {To("Start")}},
    {"Pricey", "(set: $money = -2000)(set: $character = \"judge\")A star.", {To("Start")}},
    {"Gems", "(set: $diamonds = -3)(set: $character = \"judge\")Gems.", {To("Start")}},
    {"Both",
     "(set: $money = -500)(set: $diamonds = -3)(set: $character = \"judge\")Both.",
     {To("Start")}},
    {"Gift",
     "(set: $money = 700)(set: $diamonds = 2)(set: $character = \"judge\")A gift.",
     {To("Start")}},
});

// Prepares only the device. Each test builds its own Launch, which leaves it free to change
// options before the screen exists.
class ShopTest : public ::testing::Test {
protected:
  // The balances are written to the preferences, where the launch's SavedData finds them, so they
  // must be in place before a Launch is made.
  ShopTest() {
    NotFirstLaunch(device);
    device.prefs->SetInt("money", 1000);
    device.prefs->SetInt("diamonds", 2);
  }
  Device device;
};

TEST_F(ShopTest, EachButtonShowsItsPriceRedWhileThePlayerCannotPayIt) {
  Launch game(device, Shop);
  const Platform::Color gold = UI::ConsequenceColors::Money;
  const Platform::Color blue = UI::ConsequenceColors::Diamonds;
  struct Case {
    std::size_t choice;
    std::vector<std::pair<std::u16string, Platform::Color>> chips;
    std::u16string terminal;
  };
  // Each chip is judged by itself against $ 1,000 and 2 diamonds. In the "Both" row 500 is within
  // the money and its chip stays gold, while 3 diamonds are one too many and that chip is red. The
  // terminal text lists the same prices in the same order, in brackets after two spaces.
  const std::vector<Case> cases{
      {0, {{u"$ 5,000", Red}}, u"Office  ($ 5,000)"}, // a picker choice too
      {1, {{u"$ 2,000", Red}}, u"Pricey  ($ 2,000)"}, // money, short
      {2, {{u"\u25C6 3", Red}}, u"Gems  (\u25C6 3)"}, // diamonds, short
      {3, {{u"$ 500", gold}, {u"\u25C6 3", Red}}, u"Both  ($ 500, \u25C6 3)"}, // both
      {4, {}, u"Gift"},    // gains are a surprise
      {5, {}, u"Nowhere"}, // a road to nowhere is free
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    EXPECT_EQ(Chips(game.Choice(c.choice)), c.chips);
    EXPECT_EQ(game.Choice(c.choice).Caption(), c.terminal);
  }
  // A diamond earned makes the diamond prices payable at once.
  game.controller->AdDiamondPaid();
  // The price is 3 and the player held 2, so the balance now equals the price exactly, and that is
  // enough for the normal colour.
  EXPECT_EQ(Chips(game.Choice(2)),
            (std::vector<std::pair<std::u16string, Platform::Color>>{{u"\u25C6 3", blue}}));
  // The money did not change, so the $ 2,000 chip has to stay red: new diamonds must not repaint
  // money prices.
  EXPECT_EQ(Chips(game.Choice(1)).front().second, Red);
}

TEST_F(ShopTest, ThePriceSettingOffHidesTheChipsButNotThePrice) {
  // Set before the launch, because the Launch constructor builds the screen from these options.
  device.screenOptions.reader.showCosts = false;
  Launch game(device, Shop);
  EXPECT_TRUE(Chips(game.Choice(1)).empty());
  EXPECT_EQ(game.Choice(1).Caption(), u"Pricey");
  // Costs are held as positive amounts, money first and then diamonds: "$money = -2000" becomes
  // {2000, 0}. The setting touches only the display, so 2,000 against 1,000 is still out of reach.
  EXPECT_EQ(game.screen.consequences->CostAt(1), (UI::ChoiceCost{2000, 0}));
  EXPECT_FALSE(game.screen.consequences->AffordableAt(1));
}

TEST_F(ShopTest, ARefusedChoiceSaysWhatIsMissingAndShakesItsButton) {
  Launch game(device, Shop);
  struct Case {
    std::size_t choice;
    std::u16string line;
    bool diamondsPanel;
  };
  // Each line names the shortfall and not the price: 2,000 - 1,000 leaves $ 1,000, and 3 - 2
  // leaves 1 diamond. A lack of diamonds also opens the diamonds panel; a lack of money or a
  // closed road does not.
  const std::vector<Case> cases{
      {1, u"You need $ 1,000 more", false},
      {2, u"You need \u25C6 1 more", true},
      {3, u"You need \u25C6 1 more", true}, // the money would do: none of it is taken
      {5, u"This road is closed", false},
  };
  game.engine.RunFor(0.5); // the panel has fitted the passage
  // Taken once, before the first refusal, as the base for every case below. Measured while the
  // panel was still resizing, it would make the later sums wrong.
  const float height = game.screen.actionPanel->rectTransform().sizeDelta.y;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    Cell& button = game.Choice(c.choice);
    game.engine.Click(button);
    EXPECT_EQ(game.screen.consequences->Refusal(), c.line);
    EXPECT_EQ(game.PanelOpen("diamonds"), c.diamondsPanel);
    // The shake is sampled a few frames after the click, while the caption is off its resting
    // place; half a second later it has to be back at exactly 0.
    game.Frames(4);
    EXPECT_NE(button.cellText->rectTransform().anchoredPosition.x, 0) << "it shakes";
    game.engine.RunFor(0.5);
    EXPECT_EQ(button.cellText->rectTransform().anchoredPosition.x, 0) << "and comes to rest";
    // Compared with the height from before the first refusal, so a second refusal must replace the
    // line and not add more room.
    EXPECT_EQ(game.screen.actionPanel->rectTransform().sizeDelta.y,
              height + game.screen.refusalLine->rectTransform().sizeDelta.y)
        << "the panel makes room for the line";
    // Without this the sum above would also hold for a line of no height.
    EXPECT_GT(game.screen.refusalLine->rectTransform().sizeDelta.y, 0);
    // A refused choice takes nothing, so no change may float over the counter either.
    EXPECT_EQ(game.screen.consequences->DeltaShown(Counter::Money), std::nullopt);
    EXPECT_EQ(game.controller->money, 1000);
    EXPECT_EQ(game.controller->diamonds, 2);
    // The panel is closed so that the next case starts without it: "Both" must open it anew, and
    // the closed road must leave it shut.
    if (c.diamondsPanel) {
      game.engine.Click(*game.screen.diamondsCloseButton);
    }
  }
  EXPECT_EQ(game.controller->currentLevel, u"Start");
}

TEST_F(ShopTest, AWebAddressOpensInTheBrowserAndTheStoryStaysWhereItIs) {
  Launch game(device,
              StoryJson({{"Start",
                          "A shop.",
                          {To("https://example.org/manual"), To("file:///etc/passwd"), To("Gift")}},
                         {"Gift", "A gift.", {}}}));
  auto& browser = dynamic_cast<Platform::RecordingBrowser&>(game.engine.Browser());
  game.engine.Click(game.Choice(0));
  game.engine.RunFor(1);
  EXPECT_EQ(browser.opened, (std::vector<std::string>{"https://example.org/manual"}));
  EXPECT_EQ(game.controller->currentLevel, u"Start");
  EXPECT_EQ(game.screen.consequences->Refusal(), std::nullopt);
  // Only web addresses leave the story: any other is a passage that is not there.
  game.engine.Click(game.Choice(1));
  EXPECT_EQ(game.screen.consequences->Refusal(), u"This road is closed");
  EXPECT_EQ(browser.opened.size(), 1U);
}

TEST_F(ShopTest, ARefusedPickSaysSoUnderTheChoicesAndTheLineGoesWithTheNextPassage) {
  Launch game(device, Shop);
  // A click on this choice opens the picker and does not move on; the price is only asked for when
  // the pick button is pressed.
  game.engine.Click(game.Choice(0)); // the office's picker
  game.engine.RunFor(1);
  ASSERT_TRUE(game.screen.PickerOpen());
  game.engine.Click(*game.screen.pickButton);
  // The office costs 5,000 and the player has 1,000, hence 4,000 missing.
  EXPECT_EQ(game.screen.consequences->Refusal(), u"You need $ 4,000 more");
  game.engine.RunFor(1);
  EXPECT_FALSE(game.screen.PickerOpen());

  // Gift only gives, so it cannot be refused for its price, and the move to it must clear the line
  // left by the failed pick.
  game.Choose(4); // the gift is taken
  EXPECT_EQ(game.controller->currentLevel, u"Gift");
  EXPECT_EQ(game.screen.consequences->Refusal(), std::nullopt);
  EXPECT_FALSE(game.screen.refusalLine->activeSelf());
}

// Taps choice 0 and watches the counters while the transition runs: each change that floats,
// its colour and how long it stays.
struct Seen {
  std::u16string text;
  Platform::Color colour;
  // Zero also means "not seen yet": WatchChanges takes the text and colour on the first frame and
  // afterwards only counts.
  int frames = 0;
};
// Runs a fixed 720 frames, 12 seconds at 60 frames a second, and does not stop when the transition
// does. The changes have time to come and go, so a second call starts with none left over from the
// first.
std::map<Counter, Seen> WatchChanges(Launch& game) {
  std::map<Counter, Seen> seen;
  game.engine.Click(game.Choice(0));
  for (int frame = 0; frame < 60 * 12; ++frame) {
    for (Counter counter : {Counter::Money, Counter::Diamonds, Counter::Audience,
                            Counter::Subscribers, Counter::Rating}) {
      auto shown = game.screen.consequences->DeltaShown(counter);
      if (shown) {
        // The entry is created when a change first shows, so a counter that never changes has none
        // in the result.
        Seen& s = seen[counter];
        if (s.frames == 0) {
          s.text = *shown;
          // The delta labels are indexed by the value of the Counter enum, so the order of the two
          // must match.
          s.colour = game.screen.consequences->deltas[static_cast<std::size_t>(counter)]->color;
          // Only red, green and blue matter here; a label caught partly transparent would
          // otherwise differ from Red and Green.
          s.colour.a = 255;
        }
        ++s.frames;
      }
    }
    game.engine.Step();
  }
  return seen;
}

TEST(CounterChanges, EachCounterShowsItsChangeInGreenOrRedForAboutASecondAndAHalf) {
  Device device;
  NotFirstLaunch(device);
  // The starting 5 subscribers matter: the first passage makes them 10, and the second asks for 30
  // fewer than there are.
  device.prefs->SetInt("subscribers", 5);
  device.prefs->SetFloat("rating", 40);
  Launch game(device, StoryJson({
                          {"Start", "Home.", {To("Up")}},
                          {"Up",
                           "(set: $money = 700)(set: $diamonds = 2)(set: $audience = 40)"
                           "(set: $subscribers = 5)(set: $rating = 2.5)Up.",
                           {To("Down")}},
                          {"Down",
                           "(set: $money = -300)(set: $diamonds = -1)(set: $audience = -15)"
                           "(set: $subscribers = -30)(set: $rating = -3)Down.",
                           {To("Up")}},
                      }));
  struct Case {
    Counter counter;
    std::u16string up, down;
  };
  // Losses are written with the minus sign U+2212, so a plain hyphen would not match. The rating
  // shows a decimal only where it has one: +2.5, but 3 without ".0".
  const std::vector<Case> cases{
      {Counter::Money, u"+700", u"\u2212300"},
      {Counter::Diamonds, u"+2", u"\u22121"},
      {Counter::Audience, u"+40", u"\u221215"},
      {Counter::Subscribers, u"+5", u"\u221210"}, // 10 down to 0: the change that happened
      {Counter::Rating, u"+2.5", u"\u22123"},
  };
  // The order counts: the first call goes from Start to Up, the second from Up to Down, and the
  // losses are taken from what the gains left.
  std::map<Counter, Seen> up = WatchChanges(game);
  std::map<Counter, Seen> down = WatchChanges(game);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.counter));
    EXPECT_EQ(up[c.counter].text, c.up);
    EXPECT_EQ(up[c.counter].colour, Green);
    EXPECT_EQ(down[c.counter].text, c.down);
    EXPECT_EQ(down[c.counter].colour, Red);
    for (const Seen* s : {&up[c.counter], &down[c.counter]}) {
      // A second and a half is 90 frames at 60 a second; one frame either way is allowed for where
      // the sampling begins and ends.
      EXPECT_GE(s->frames, 89);
      EXPECT_LE(s->frames, 91);
    }
  }
}

// A story with two endings and a link-less passage no route reaches.
const std::string TwoEndings = StoryJson({
    {"Start", "Home.", {To("Middle"), To("Quiet End")}},
    {"Middle", "(set: $money = 100)(set: $character = \"judge\")Middle.", {To("Loud End")}},
    {"Loud End", "(set: $audience = 50)(set: $rating = 12.5)The end, loudly.", {}},
    {"Quiet End", "(set: $character = \"judge\")The end, quietly.", {}},
    {"Orphan", "Nobody comes here.", {}},
});

std::size_t CountOf(const std::vector<std::u16string>& lines, std::u16string_view line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Time played is the player's time: skipping every passage change (Space) or playing them fast
// makes it shorter, never longer than the time that passed.
TEST(EndingCard, TimePlayedGrowsWithTheClockHoweverFastTheChangesRun) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast transitions" : "Space after every choice");
    Device device;
    NotFirstLaunch(device);
    Launch game(device, TwoEndings);
    if (fast) {
      game.controller->transitionSpeed = 3;
    }
    for (int i = 0; i < 2; ++i) {
      game.engine.Click(game.Choice(0));
      game.Frames(1);
      if (!fast) {
        game.engine.PressKey(Platform::KeyOf(' '));
      }
      game.RunUntilIdle();
    }
    game.engine.RunFor(1);
    const auto& card = game.screen.endingCard->Shown();
    ASSERT_TRUE(card);
    EXPECT_LE(card->milliseconds, game.engine.RealNow() / (Platform::TicksPerSecond / 1000))
        << "since the launch began";
    EXPECT_GT(card->milliseconds, 0);
  }
}

TEST(EndingCard, SumsUpTheRunAndCountsTheEndingsFoundAcrossLaunchesAndRestarts) {
  Device device;
  NotFirstLaunch(device);
  {
    // The launch ends with this block while the device lives on, so whatever the next launch knows
    // has come through the device's stores.
    Launch game(device, TwoEndings);
    EXPECT_FALSE(game.screen.endingCard->Shown());
    game.Choose(0);
    game.Choose(0);
    game.engine.RunFor(1);
    const auto& card = game.screen.endingCard->Shown();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, u"Loud End");
    // Start counts as read, so Start, Middle and Loud End make 3 passages for 2 choices.
    EXPECT_EQ(card->passages, 3);
    EXPECT_EQ(card->choices, 2);
    // The money comes from Middle, the audience and rating from the ending itself, so the card has
    // to be filled after the last passage's changes are applied.
    EXPECT_EQ(card->money, 100);
    EXPECT_EQ(card->audience, 50);
    EXPECT_FLOAT_EQ(card->rating, 12.5F);
    EXPECT_GT(card->milliseconds, 1000); // two transitions of game time at least
    EXPECT_LT(card->milliseconds, 60000);
    EXPECT_EQ(game.screen.endingCard->found->text, u"Endings found: 1 of 2"); // not the orphan
    EXPECT_EQ(game.screen.endingCard->title->text, u"Loud End");
    EXPECT_EQ(game.screen.endingCard->rectTransform().anchoredPosition.y, 0) << "slid in";
    EXPECT_GT(game.screen.actionPanel->rectTransform().anchoredPosition.y, 0)
        << "the text rises above the card";
    EXPECT_TRUE(game.Reachable(*game.screen.endingCard->playAgain));
    EXPECT_TRUE(game.Reachable(*game.screen.endingCard->backlog));
  }
  {
    // The next launch opens at the ending with the same card.
    Launch game(device, TwoEndings);
    ASSERT_TRUE(game.screen.endingCard->Shown());
    // The run's figures outlive the launch as well: opening at the ending must not count it a
    // second time.
    EXPECT_EQ(game.screen.endingCard->Shown()->passages, 3);
    EXPECT_EQ(game.screen.endingCard->found->text, u"Endings found: 1 of 2");

    game.engine.Click(*game.screen.endingCard->backlog);
    EXPECT_TRUE(game.PanelOpen("history"));
    game.engine.Click(*game.screen.historyCloseButton);

    // "Play again" asks on the card itself; "Not yet" leaves it as it was.
    game.engine.Click(*game.screen.endingCard->playAgain);
    EXPECT_TRUE(game.screen.endingCard->Asking());
    // Asking alone changes nothing; the story moves only after "yes".
    EXPECT_EQ(game.controller->currentLevel, u"Loud End");
    game.engine.Click(*game.screen.endingCard->no);
    EXPECT_FALSE(game.screen.endingCard->Asking());
    game.engine.Click(*game.screen.endingCard->playAgain);
    game.engine.Click(*game.screen.endingCard->yes);
    // The card goes with the click itself, before the transition to Start has run.
    EXPECT_FALSE(game.screen.endingCard->Shown());
    game.RunUntilIdle();
    EXPECT_EQ(game.controller->currentLevel, u"Start");
    EXPECT_EQ(game.screen.actionPanel->rectTransform().anchoredPosition.y, 0);

    game.Choose(1);
    game.engine.RunFor(1);
    ASSERT_TRUE(game.screen.endingCard->Shown());
    // Start and Quiet End make 2 passages with 1 choice. The run's figures begin again while the
    // endings found are kept, hence 2 of 2 below.
    EXPECT_EQ(game.screen.endingCard->Shown()->passages, 2) << "a restart begins a new run";
    EXPECT_EQ(game.screen.endingCard->Shown()->choices, 1);
    EXPECT_EQ(game.screen.endingCard->found->text, u"Endings found: 2 of 2");

    // The menu's list names them in story order.
    game.engine.Click(*game.screen.menuButton);
    game.engine.Click(*game.screen.endingsButton);
    EXPECT_TRUE(game.PanelOpen("endings"));
    EXPECT_EQ(game.screen.endings->Lines(),
              (std::vector<std::u16string>{u"Loud End", u"Quiet End"}));
  }
  // Erasing all progress forgets them (the game's erase is played end to end).
  EXPECT_EQ(device.endings->Found().size(), 2U);
  // The endings have a store of their own beside the preferences, so both are emptied here.
  EXPECT_TRUE(device.endings->Clear());
  device.prefs->DeleteAll();
  // DeleteAll removed this mark along with the rest, so it is set again.
  NotFirstLaunch(device);
  {
    Launch game(device, TwoEndings);
    game.engine.Click(*game.screen.menuButton);
    game.engine.Click(*game.screen.endingsButton);
    // An ending not yet found keeps its row but hides its name, so the list shows how many there
    // are.
    EXPECT_EQ(CountOf(game.screen.endings->Lines(), u"???"), 2U);
    EXPECT_EQ(game.screen.endings->count->text, u"Endings found: 0 of 2");
  }
}

// The terminal prints what the window shows: the price after the caption, the refusal line and
// the ending card with its two buttons.
TEST(Terminal, ShowsThePricesTheRefusalAndTheEndingCard) {
  Device device;
  NotFirstLaunch(device);
  device.prefs->SetInt("money", 50);
  // The first choice's label differs from its target's name, which shows that the terminal prints
  // the label. Star and Walk have no links, so the story has two endings.
  Launch game(device, StoryJson({
                          {"Start", "Home.", {{"Hire a star director", "Star"}, To("Walk")}},
                          {"Star", "(set: $money = -2000)Lights.", {}},
                          {"Walk", "(set: $character = \"judge\")A walk.", {}},
                      }));
  // The layout is brought up to date first, since the text screen is made from the engine's
  // current state; 100 is the width asked for.
  auto text = [&game] {
    game.engine.Layout();
    return Platform::Terminal::Joined(Platform::Terminal::TextScreen(game.engine, 100));
  };
  auto has = [](const std::string& all, const std::string& part) {
    return all.find(part) != std::string::npos;
  };
  std::string shown = text();
  EXPECT_TRUE(has(shown, "[1] Hire a star director  ($ 2,000)")) << shown;
  EXPECT_TRUE(has(shown, "[2] Walk\n") || has(shown, "[2] Walk ")) << shown;

  game.engine.PressKey(Platform::KeyOf('1'));
  game.Frames(30);
  shown = text();
  // The price of 2,000 less the 50 held leaves 1,950.
  EXPECT_TRUE(has(shown, "You need $ 1,950 more")) << shown;

  // Choose counts from 0, so this is the choice printed as [2].
  game.Choose(1);
  game.engine.RunFor(1);
  shown = text();
  // Start and Walk are the 2 passages, and the money is still 50 because the refused choice took
  // none of it.
  for (const char* part : {"A walk.", "THE END", "Walk", "Passages read: 2", "Money: $ 50",
                           "Endings found: 1 of 2", "[Enter] Play again", "[B] Backlog"}) {
    EXPECT_TRUE(has(shown, part)) << part << "\n" << shown;
  }
}

} // namespace
} // namespace Orvanel::FlowTest
