// Accepting and refusing choices, the transition sequence, the statistics and their labels, and
// the review request.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "flow_world.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "ui/action_panel.hpp"
#include "ui/mediator.hpp"
#include "ui/screenplay.hpp"

namespace Orvanel::FlowTest {
namespace {

using Platform::ToUtf16;

// The two ends of the range of the counters. The cases below start close to them, so that one more
// step would leave the range.
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();

// "Start" (the player in the apartment) with one choice to "Next", whose body is `next`.
std::string TwoPassages(const std::string& next) {
  // `next` is put straight before the text: "(set: $money = -100)" gives the body "(set: $money =
  // -100)Onwards.". An empty string gives a passage that changes nothing.
  return StoryJson({
      {"Start",
       "(set: $background = \"start_apartment\")(set: $character = \"you\")Home.",
       {To("Next")}},
      {"Next", next + "Onwards.", {To("Start")}},
  });
}

// The two currencies a choice can cost, kept as a pair so that a case can state them before and
// after the tap.
struct Wallet {
  std::int32_t money = 0;
  std::int32_t diamonds = 0;
};

// Has to be called before the launch, because the controller takes its counters from the store
// when it starts.
void Store(Device& device, Wallet wallet) {
  device.prefs->SetInt("money", wallet.money);
  device.prefs->SetInt("diamonds", wallet.diamonds);
}

// One choice and what it must lead to. `after` is what the controller and the labels show, and an
// empty `refusal` means that none may be reported.
struct CostCase {
  std::string name;
  Wallet before;
  std::string costs; // macros of the target passage
  bool accepted;
  Wallet after;
  bool diamondsPanel;
  std::optional<Refusal> refusal;
};

class Costs : public ::testing::TestWithParam<CostCase> {};

// Checks the same outcome in four places: the controller's counters, the labels, the store and the
// list of refusals. A cost that was taken and not given back would show in at least one of them.
TEST_P(Costs, AreCheckedMoneyFirstAndRefusalsChangeNothing) {
  const CostCase& c = GetParam();
  Device device;
  NotFirstLaunch(device);
  Store(device, c.before);
  Launch game(device, TwoPassages(c.costs));
  game.Choose(0);

  EXPECT_EQ(game.controller->money, c.after.money);
  EXPECT_EQ(game.controller->diamonds, c.after.diamonds);
  EXPECT_EQ(game.MoneyText(), u"$ " + ToUtf16(std::to_string(c.after.money)));
  EXPECT_EQ(game.DiamondsText(), ToUtf16(std::to_string(c.after.diamonds)));
  EXPECT_EQ(game.PanelOpen("diamonds"), c.diamondsPanel);
  EXPECT_EQ(game.controller->currentLevel, c.accepted ? u"Next" : u"Start");
  // A refusal saves nothing at all, not even unchanged values.
  EXPECT_EQ(game.saves, c.accepted ? 1 : 0);
  // The store has the new values only after an accepted transition.
  Wallet stored = c.accepted ? c.after : c.before;
  EXPECT_EQ(game.store->Money(), stored.money);
  EXPECT_EQ(game.store->Diamonds(), stored.diamonds);
  if (c.refusal) {
    // Exactly one refusal for a tap, and the ASSERT protects the index on the next line.
    ASSERT_EQ(game.refusals.size(), 1U);
    EXPECT_EQ(game.refusals[0].first, *c.refusal);
  } else {
    EXPECT_TRUE(game.refusals.empty());
  }
}

// A cost is a negative change, and the sum decides: 99 - 100 = -1 is refused, 100 - 100 = 0 is
// accepted. With 200 money and 1 diamond, the money check leaves 100, then 1 - 2 = -1 refuses, and
// the 200 must be back. Gains stop at the limit: Max32 - 5 + 100 becomes Max32. A debt of -500
// with a gain of 100 is still -400, hence refused. The panel opens only in the cases refused for
// diamonds.
INSTANTIATE_TEST_SUITE_P(
    Choices, Costs,
    ::testing::Values(
        CostCase{"MoneyShortByOne",
                 {99, 0},
                 "(set: $money = -100)",
                 false,
                 {99, 0},
                 false,
                 Refusal::Money},
        CostCase{"MoneyExactlyEnough", {100, 0}, "(set: $money = -100)", true, {0, 0}, false, {}},
        CostCase{"MoneyGain", {0, 0}, "(set: $money = 250)", true, {250, 0}, false, {}},
        CostCase{"DiamondsGain", {0, 0}, "(set: $diamonds = 5)", true, {0, 5}, false, {}},
        CostCase{"DiamondsShort",
                 {0, 4},
                 "(set: $diamonds = -5)",
                 false,
                 {0, 4},
                 true,
                 Refusal::Diamonds},
        CostCase{"DiamondsExactlyEnough", {0, 5}, "(set: $diamonds = -5)", true, {0, 0}, false, {}},
        // The money check passed and took its cost; the refused diamonds give it back.
        CostCase{"DiamondsShortAfterMoneyPaid",
                 {200, 1},
                 "(set: $money = -100)(set: $diamonds = -2)",
                 false,
                 {200, 1},
                 true,
                 Refusal::Diamonds},
        CostCase{"DiamondsShortAfterMoneyGained",
                 {50, 0},
                 "(set: $money = 100)(set: $diamonds = -1)",
                 false,
                 {50, 0},
                 true,
                 Refusal::Diamonds},
        // Short of both: the money check refuses and the diamonds check never runs.
        CostCase{"BothShort",
                 {99, 0},
                 "(set: $money = -100)(set: $diamonds = -5)",
                 false,
                 {99, 0},
                 false,
                 Refusal::Money},
        CostCase{
            "GainSaturates", {Max32 - 5, 0}, "(set: $money = 100)", true, {Max32, 0}, false, {}},
        CostCase{"DiamondGainSaturates",
                 {0, Max32 - 2},
                 "(set: $diamonds = 5)",
                 true,
                 {0, Max32},
                 false,
                 {}},
        // A stored debt below zero: a gain that leaves the sum negative is still refused.
        CostCase{"DebtStaysRefused",
                 {-500, 0},
                 "(set: $money = 100)",
                 false,
                 {-500, 0},
                 false,
                 Refusal::Money}),
    [](const auto& info) { return info.param.name; });

// The target passage does not exist, so there are no costs to read, and the refusal must leave
// money, panel and save count as they were.
TEST(DanglingLink, IsRefusedBeforeAnyCostWithALineNamingPassageAndLink) {
  Device device;
  NotFirstLaunch(device);
  Store(device, {500, 3});
  Launch game(device, StoryJson({{"Start", "(set: $money = 0)Here.", {To("Nowhere")}}}));
  // The capture starts after the launch, so the single error expected below can only come from the
  // tap.
  Platform::LogCapture log;
  game.Choose(0);
  EXPECT_EQ(game.controller->currentLevel, u"Start");
  EXPECT_EQ(game.controller->money, 500);
  EXPECT_EQ(game.MoneyText(), u"$ 500");
  EXPECT_FALSE(game.PanelOpen("diamonds"));
  EXPECT_EQ(game.saves, 0);
  ASSERT_EQ(game.refusals.size(), 1U);
  EXPECT_EQ(game.refusals[0].first, Refusal::Missing);
  ASSERT_EQ(log.Errors().size(), 1U);
  // The quotes belong to the search, so the log line has to quote both names: the passage that
  // holds the link and the link's target.
  EXPECT_NE(log.Errors()[0].find("\"Start\""), std::string::npos) << log.Errors()[0];
  EXPECT_NE(log.Errors()[0].find("\"Nowhere\""), std::string::npos) << log.Errors()[0];
}

// `stored` is the rating before the launch and `change` holds the macros of the next passage. Text
// and colour are checked along with the number because the label is made from it.
struct RatingCase {
  std::string name;
  float stored;
  std::string change;
  float expected;
  std::u16string text;
  UI::Rgba colour;
};

class Rating : public ::testing::TestWithParam<RatingCase> {};

// The clamped value must also reach the store, so a rating out of range does not come back at the
// next launch.
TEST_P(Rating, IsClampedAndColouredAtItsBoundaries) {
  const RatingCase& c = GetParam();
  Device device;
  NotFirstLaunch(device);
  device.prefs->SetFloat("rating", c.stored);
  Launch game(device, TwoPassages(c.change));
  game.Choose(0);
  EXPECT_FLOAT_EQ(game.controller->rating, c.expected);
  EXPECT_EQ(game.RatingText(), c.text);
  EXPECT_EQ(game.RatingColour(), UI::ToColor(c.colour));
  EXPECT_FLOAT_EQ(game.store->Rating(), c.expected);
}

// Each colour includes its lower boundary: 24.9 is red, 25 yellow, 49.9 still yellow, 50 green.
// The change is added to the stored rating and the sum is clamped to 0 to 100, so 100 + 30 gives
// 100 and 0 - 5 gives 0. The last case has no change at all, yet a stored 250 ends as 100 on
// screen and in the store.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Rating,
    ::testing::Values(
        RatingCase{"Below25IsRed", 0, "(set: $rating = 24.9)", 24.9F, u"24.9",
                   UI::RatingColors::Red},
        RatingCase{"At25IsYellow", 0, "(set: $rating = 25)", 25, u"25", UI::RatingColors::Yellow},
        RatingCase{"Below50IsYellow", 0, "(set: $rating = 49.9)", 49.9F, u"49.9",
                   UI::RatingColors::Yellow},
        RatingCase{"At50IsGreen", 0, "(set: $rating = 50)", 50, u"50", UI::RatingColors::Green},
        RatingCase{"HundredStays", 100, "", 100, u"100", UI::RatingColors::Green},
        RatingCase{"SumOf130IsHundred", 100, "(set: $rating = 30)", 100, u"100",
                   UI::RatingColors::Green},
        RatingCase{"SumBelowZeroIsZero", 0, "(set: $rating = -5)", 0, u"0", UI::RatingColors::Red},
        RatingCase{"StoredOutOfRangeIsCorrected", 250, "", 100, u"100", UI::RatingColors::Green}),
    [](const auto& info) { return info.param.name; });

// The two counters follow different rules: 30 - 50 stops at 0, while 10 - 40 is kept as -30, on
// the label and in the store.
TEST(Statistics, SubscribersStopAtZeroAndAudienceMayGoNegative) {
  Device device;
  NotFirstLaunch(device);
  device.prefs->SetInt("subscribers", 30);
  device.prefs->SetInt("audience", 10);
  Launch game(device, TwoPassages("(set: $subscribers = -50)(set: $audience = -40)"));
  game.Choose(0);
  EXPECT_EQ(game.controller->subscribers, 0);
  EXPECT_EQ(game.SubscribersText(), u"0");
  EXPECT_EQ(game.controller->audience, -30);
  EXPECT_EQ(game.AudienceText(), u"-30");
  EXPECT_EQ(game.store->Subscribers(), 0);
  EXPECT_EQ(game.store->Audience(), -30);
}

TEST(Statistics, AStoredNegativeSubscriberCountIsShownAsZeroAtStart) {
  Device device;
  NotFirstLaunch(device);
  // Negative before the launch, so the value is corrected while loading, without any transition.
  device.prefs->SetInt("subscribers", -7);
  Launch game(device, TwoPassages(""));
  EXPECT_EQ(game.controller->subscribers, 0);
  EXPECT_EQ(game.SubscribersText(), u"0");
  EXPECT_EQ(game.store->Subscribers(), -7); // corrected in the store by the next save only
}

// `operation` changes one counter and `counter` reads it back. They are functions so that one loop
// can cover different members of the controller.
struct SaturationCase {
  std::string name;
  std::function<void(MainViewController&)> operation;
  std::function<std::int32_t(const MainViewController&)> counter;
  std::int32_t start;
  std::int32_t expected;
};

TEST(Statistics, CountersSaturateAtTheThirtyTwoBitLimits) {
  // Every case would leave the 32-bit range if it were simply added, and overflow of a signed
  // integer is undefined behaviour in C++. The two grants start where they go over by exactly one:
  // Max32 - 999999 + 1000000 is Max32 + 1, and Max32 - 9999 + 10000 is the same.
  const std::vector<SaturationCase> cases{
      {"money up", [](auto& c) { c.AddMoney(Max32); }, [](auto& c) { return c.money; }, 10, Max32},
      {"money down", [](auto& c) { c.AddMoney(Min32); }, [](auto& c) { return c.money; }, -10,
       Min32},
      {"diamonds up", [](auto& c) { c.AddDiamonds(20); }, [](auto& c) { return c.diamonds; },
       Max32 - 1, Max32},
      {"audience down", [](auto& c) { c.AddAudience(-20); }, [](auto& c) { return c.audience; },
       Min32 + 1, Min32},
      {"subscribers up", [](auto& c) { c.AddSubscribers(Max32); },
       [](auto& c) { return c.subscribers; }, 5, Max32},
      {"money grant", [](auto& c) { c.AddMoney_1000000(); }, [](auto& c) { return c.money; },
       Max32 - 999999, Max32},
      {"diamond grant", [](auto& c) { c.AddDiamonds_10000(); }, [](auto& c) { return c.diamonds; },
       Max32 - 9999, Max32},
  };
  Device device;
  NotFirstLaunch(device);
  Launch game(device, TwoPassages(""));
  for (const SaturationCase& c : cases) {
    // All cases share one test, so the trace is what tells which one failed.
    SCOPED_TRACE(c.name);
    MainViewController& controller = *game.controller;
    // One launch serves all cases, so the four counters are set anew each time and nothing carries
    // over from the case before.
    controller.money = controller.diamonds = controller.audience = controller.subscribers = c.start;
    c.operation(controller);
    EXPECT_EQ(c.counter(controller), c.expected);
  }
}

// Frames from the tap to the save: the stage's waits decide them.
struct TimingCase {
  // `frames` is exact, not an upper limit: a wait that grows or shrinks by one frame fails the
  // case. `panelDrops` says whether the action panel leaves its place on the way.
  std::string name;
  std::string next;
  int frames;
  bool panelDrops;
};

class Timing : public ::testing::TestWithParam<TimingCase> {};

// Steps one frame at a time up to the save and watches the action panel meanwhile, so both the
// length and the movement are measured in one run.
TEST_P(Timing, FollowsTheStageWaits) {
  const TimingCase& c = GetParam();
  Device device;
  NotFirstLaunch(device);
  Launch game(device, TwoPassages(c.next));
  // Read before the tap, while the panel is at rest.
  const float panelRest = game.screen.actionPanel->rectTransform().anchoredPosition.y;
  game.engine.Click(game.Choice(0));
  EXPECT_TRUE(game.controller->TransitionRunning());
  int frames = 0;
  bool panelMoved = false;
  // The limit ends the loop if no save ever comes. The count is then 1000, which matches no case.
  while (game.saves == 0 && frames < 1000) {
    game.Frames(1);
    ++frames;
    // Remembers a movement seen in any frame, since looking only at the end would miss a panel
    // that has already come back.
    panelMoved =
        panelMoved || game.screen.actionPanel->rectTransform().anchoredPosition.y != panelRest;
  }
  EXPECT_EQ(frames, c.frames);
  EXPECT_EQ(panelMoved, c.panelDrops);
  // The save ends the transition: once it is counted, the controller no longer reports one
  // running.
  EXPECT_FALSE(game.controller->TransitionRunning());
}

// Half a second is 30 frames here. The shortest change is one frame and the bring-in, 1 + 30 = 31.
// A new portrait adds the way out, 30 + 1 + 30 = 61. A new background puts 2.5 s in between, 30 +
// 150 + 1 + 30 = 211, and a new portrait along with it costs nothing extra. Only a new background
// moves the panel.
INSTANTIATE_TEST_SUITE_P(
    Transitions, Timing,
    ::testing::Values(
        // The same portrait stays and no background is named: only the bring-in's 0.5 s.
        TimingCase{"SameCharacterNoBackground", "(set: $character = \"you\")", 31, false},
        // A passage without a character keeps the portrait on stage.
        TimingCase{"NoCharacterNoBackground", "", 31, false},
        // The same background picture named again is no change either.
        TimingCase{"SameBackground", "(set: $background = \"start_apartment\")", 31, false},
        // Another portrait: out 0.5 s, one frame, in 0.5 s.
        TimingCase{"NewCharacter", "(set: $character = \"judge\")", 61, false},
        // A new background: portraits out, 2.5 s for the sway, one frame, portrait in.
        TimingCase{"NewBackground", "(set: $background = \"street\")", 211, true},
        TimingCase{"NewBackgroundAndCharacter",
                   "(set: $background = \"street\")(set: $character = \"judge\")", 211, true}),
    [](const auto& info) { return info.param.name; });

TEST(OneTransitionAtATime, TapsDuringATransitionAreIgnoredUntilItHasSaved) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, StoryJson({
                          {"Start", "Home.", {To("A"), To("B")}},
                          {"A", "(set: $money = 10)(set: $character = \"judge\")In A.", {To("B")}},
                          {"B", "(set: $money = 1000)In B.", {To("A")}},
                      }));
  // Click starts the change to A without finishing it, and the single frame that follows puts the
  // test in the middle of the transition.
  game.engine.Click(game.Choice(0));
  game.Frames(1);
  // The old buttons are still there but take no tap, and a direct request is ignored too.
  EXPECT_FALSE(game.engine.Click(game.Choice(1)));
  EXPECT_FALSE(game.Reachable(game.Choice(0)));
  // Neither call may be queued: after the transition the game has to stand in A, with one save.
  game.controller->SetLevel(u"B");
  game.controller->DebugSetLevel(u"B");
  game.RunUntilIdle();
  EXPECT_EQ(game.saves, 1);
  EXPECT_EQ(game.controller->currentLevel, u"A");
  // A gives 10 and B would give 1000, so the amount shows that nothing of B was applied.
  EXPECT_EQ(game.controller->money, 10);
  EXPECT_EQ(game.store->Level(), u"A");
  // The save opens the choices again, and the next tap on A's choice leads to B as usual.
  EXPECT_TRUE(game.Reachable(game.Choice(0)));
  game.Choose(0);
  EXPECT_EQ(game.controller->currentLevel, u"B");
  EXPECT_EQ(game.saves, 2);
}

// In this story the link "Offices" opens the picker because of $info_link, while "Walk" is a plain
// choice. A picker opened in the middle of a transition would belong to a passage that is already
// being left.
TEST(OneTransitionAtATime, APickerCannotBeOpenedFromTheOldPassageDuringATransition) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device,
              StoryJson({
                  {"Start", "(set: $info_link= \"office\")Pick one.", {To("Offices"), To("Walk")}},
                  {"Offices", "Offices.", {To("Start")}},
                  {"Walk", "(set: $character = \"judge\")Walking.", {To("Start")}},
              }));
  game.engine.Click(game.Choice(1)); // the plain choice
  game.Frames(1);
  EXPECT_FALSE(game.engine.Click(game.Choice(0))); // the picker choice of the old passage
  // The old passage is still on its way out, which is when its buttons exist but must not answer.
  EXPECT_TRUE(game.screen.screenplay->Closing());
  game.RunUntilIdle();
  EXPECT_EQ(game.controller->currentLevel, u"Walk");
}

// Three launches share one device, which keeps the store and the count of requests. The number of
// transitions belongs to a launch, while the mark that the review was requested belongs to the
// store.
TEST(Review, IsRequestedAtTheFourthTransitionOfALaunchOnceForTheDevice) {
  const std::string loop = StoryJson(
      {{"Start", "Home.", {To("A")}}, {"A", "(set: $character = \"judge\")A.", {To("Start")}}});
  Device device;
  NotFirstLaunch(device);
  {
    Launch game(device, loop);
    for (int i = 0; i < 3; ++i) {
      game.Choose(0);
    }
    EXPECT_EQ(game.controller->scenesCount, 3);
    // Three transitions are one short, so nothing is requested and no mark is stored.
    EXPECT_EQ(device.review->requests, 0);
    EXPECT_EQ(game.store->Review(), 0);
  }
  {
    // The count starts again at every launch: three more are not a fourth.
    Launch game(device, loop);
    EXPECT_EQ(game.controller->scenesCount, 0);
    for (int i = 0; i < 3; ++i) {
      game.Choose(0);
    }
    EXPECT_EQ(device.review->requests, 0);
    // The fourth transition of this launch, and the seventh on the device: only the first number
    // matters.
    game.Choose(0);
    // The request is looked for only after two further frames.
    game.Frames(2);
    EXPECT_EQ(device.review->requests, 1);
    EXPECT_EQ(device.review->launches, 1);
    EXPECT_EQ(game.store->Review(), 1);
    EXPECT_TRUE(game.controller->isReview);
    // Going on well past the fourth transition must not ask again within the same launch.
    for (int i = 0; i < 5; ++i) {
      game.Choose(0);
    }
    EXPECT_EQ(device.review->requests, 1);
  }
  {
    Launch game(device, loop);
    // The mark is read back from the store at launch, so reaching four transitions here leaves the
    // count at 1.
    EXPECT_TRUE(game.controller->isReview);
    for (int i = 0; i < 4; ++i) {
      game.Choose(0);
    }
    EXPECT_EQ(device.review->requests, 1);
  }
}

// Three choices and one restart make four, so the restart is the transition that brings the
// request.
TEST(Review, ARestartCountsAsATransition) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, StoryJson({{"Start", "Home.", {To("A")}}, {"A", "A.", {To("Start")}}}));
  game.Choose(0);
  game.Choose(0);
  game.Choose(0);
  game.controller->Restart();
  game.RunUntilIdle();
  game.Frames(2);
  EXPECT_EQ(game.controller->scenesCount, 4);
  EXPECT_EQ(device.review->requests, 1);
}

// Covers both ways a reward is saved. With no transition running it is written at once, so 2 + 1 =
// 3 is in the store before the launch ends.
TEST(Reward, ADiamondShowsAtOnceAndIsKeptWithoutWaitingForAPassage) {
  Device device;
  NotFirstLaunch(device);
  Store(device, {0, 2});
  {
    Launch game(device, TwoPassages(""));
    game.controller->AdDiamondPaid();
    EXPECT_EQ(game.DiamondsText(), u"3");
    EXPECT_EQ(game.store->Diamonds(), 3);
  }
  Launch again(device, TwoPassages(""));
  // A new launch on the same device starts from the stored 3, with no passage change needed to
  // keep it.
  EXPECT_EQ(again.controller->diamonds, 3);
  // During a transition the diamond travels with the transition's own save.
  again.engine.Click(again.Choice(0));
  again.controller->AdDiamondPaid();
  // The tap has started a transition, so the fourth diamond is not in the store yet. It arrives
  // with the save at the end.
  EXPECT_EQ(again.store->Diamonds(), 3);
  again.RunUntilIdle();
  EXPECT_EQ(again.store->Diamonds(), 4);
}

// ButtonTap moves to the first link's passage and shows its text, but goes around the normal
// transition: A's 50 money and 9 audience are not added, and the store still names "Start".
TEST(ButtonTap, FollowsTheFirstLinkWithoutCostsEffectsOrSaving) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, StoryJson({{"Start", "Home.", {To("A"), To("B")}},
                                 {"A", "(set: $money = 50)(set: $audience = 9)In A.", {}},
                                 {"B", "In B.", {}}}));
  game.controller->ButtonTap();
  // There is no save to wait for, so the test simply lets 60 frames pass.
  game.Frames(60);
  EXPECT_EQ(game.controller->currentLevel, u"A");
  EXPECT_EQ(game.MainText(), u"In A.");
  EXPECT_EQ(game.controller->money, 0);
  EXPECT_EQ(game.controller->audience, 0);
  EXPECT_EQ(game.saves, 0);
  EXPECT_EQ(game.store->Level(), u"Start");
  // A has no links of its own, so the two choices still visible are those of "Start".
  EXPECT_EQ(game.VisibleChoices().size(), 2U); // the choices are not replaced
}

} // namespace
} // namespace Orvanel::FlowTest
