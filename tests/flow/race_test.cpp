// Input that races with what runs: double taps, two taps in one frame, taps within the picker's
// slide-in, a restart confirmed mid-change; and a seeded monkey over the demo story that checks
// the game's rules after every frame. All over the real views on the virtual clock.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/monkey.hpp"
#include "flow_world.hpp"
#include "ui/confirmation_panel.hpp"
#include "ui/screenplay_cell.hpp"

namespace Orvanel::FlowTest {
namespace {

using RowList = std::vector<std::pair<std::u16string, std::u16string>>;

const std::string Story = StoryJson({
    {"Start",
     "(set: $info_link= \"info_loft\")(set: $info_link= \"info_garage\")"
     "(set: $background = \"street\")(set: $character = \"you\")Three doors.",
     {{"See the loft", "Loft Taken"},
      {"See the garage", "Garage Taken"},
      To("Street"),
      To("Paid")}},
    {"Loft Taken",
     "(set: $money = -100)(set: $character = \"judge\")The loft is yours.",
     {To("Start")}},
    {"Garage Taken", "(set: $money = -40)The garage is yours.", {To("Start")}},
    {"Street", "(set: $character = \"judge\")Outside.", {To("Start")}},
    {"Paid", "(set: $diamonds = -2)(set: $background = \"office\")Paid for.", {To("Start")}},
});

const std::string Info = R"json({"passages": [
  {"name": "info_loft", "text": "(set: $Office= The loft)(set: $Image= card_loft)(set: $Rent= 900)(set: $Floor= 3)"},
  {"name": "info_garage", "text": "(set: $Office= The garage)(set: $Rent= 400)"}
]})json";

const RowList LoftRows{{u"Office", u"The loft"}, {u"Rent", u"900"}, {u"Floor", u"3"}};
const RowList GarageRows{{u"Office", u"The garage"}, {u"Rent", u"400"}};

class World {
public:
  World() : game((Prepare(device), device), Story, "story.json", Info) {}

  static void Prepare(Device& d) {
    NotFirstLaunch(d);
    d.prefs->SetInt("money", 1000);
    d.prefs->SetInt("diamonds", 5);
  }

  // A tap where choice `index` is drawn, now, whatever is on top there.
  void Tap(std::size_t index) {
    const Platform::Rect& r = game.screen.cells[index]->rectTransform().drawnRect();
    game.engine.PointerAt({r.x + r.width / 2, r.y + r.height / 2});
  }
  void Press(Platform::Key key) { game.engine.PressKey(key); }
  void Frames(int n) { game.Frames(n); }
  void Settle() { game.Frames(60); }
  // The first frame the choice shows from under the picker sliding out: its rows still go.
  void ReopenAsSoonAsReachable(std::size_t index) {
    for (int frame = 0; frame < 60 && !game.Reachable(*game.screen.cells[index]); ++frame) {
      Frames(1);
    }
    EXPECT_GT(picker().LeavingRows(), 0U) << "the rows of the last opening are still there";
    Tap(index);
  }

  // What the picker shows: its rows (each once) and its picture, or nothing when it is not up.
  RowList Rows() const {
    RowList rows;
    for (const auto* row : picker().cells) {
      rows.emplace_back(row->name->text, row->text->text);
    }
    return rows;
  }
  std::size_t RowObjects() const {
    std::size_t n = 0;
    for (const auto& child : picker().cellsPanel->children()) {
      n += child->activeSelf() && !child->destroyRequested() ? 1 : 0;
    }
    return n;
  }
  std::string Picture() const {
    const auto* image = picker().screenplayImage;
    return image->activeSelf() && image->sprite ? image->sprite->key : "";
  }
  const UI::Screenplay& picker() const { return *game.screen.screenplay; }

  Device device;
  Launch game;
};

struct RaceCase {
  std::string name;
  std::function<void(World&)> act;
  std::function<void(World&)> expect;
};

void PickerShows(World& w, const RowList& rows, const std::string& picture) {
  EXPECT_TRUE(w.picker().Up());
  EXPECT_EQ(w.Rows(), rows);
  EXPECT_EQ(w.RowObjects(), rows.size()) << "each row exactly once";
  EXPECT_EQ(w.Picture(), picture);
}

const std::vector<RaceCase>& RaceCases() {
  using Platform::Key;
  using Platform::KeyOf;
  static const std::vector<RaceCase> cases{
      {"DoubleTapOnAPickerChoice",
       [](World& w) {
         w.Tap(0);
         w.Frames(3); // 50 ms later, while the picker waits to move
         w.Tap(0);
         w.Settle();
       },
       [](World& w) {
         PickerShows(w, LoftRows, "card_loft");
         // A later opening shows its own option, and nothing of the earlier one.
         w.Press(Key::Escape);
         w.Settle();
         w.Tap(1);
         w.Tap(1);
         w.Settle();
         PickerShows(w, GarageRows, "");
         EXPECT_EQ(w.game.controller->currentLevel, u"Start");
       }},
      {"DoubleKeyOnAPickerChoice",
       [](World& w) {
         w.Press(KeyOf('1'));
         w.Frames(1);
         w.Press(KeyOf('1'));
         w.Settle();
       },
       [](World& w) { PickerShows(w, LoftRows, "card_loft"); }},
      {"PickerChoiceAndPlainChoiceInOneFrame",
       [](World& w) {
         w.Tap(0);
         w.Tap(2);
         w.Settle();
       },
       [](World& w) {
         EXPECT_EQ(w.game.controller->currentLevel, u"Start");
         EXPECT_FALSE(w.game.controller->TransitionRunning());
         PickerShows(w, LoftRows, "card_loft");
         w.Press(Key::Enter); // Pick takes the option the passage on screen offers
         w.game.RunUntilIdle();
         EXPECT_EQ(w.game.controller->currentLevel, u"Loft Taken");
         EXPECT_EQ(w.game.controller->money, 900);
       }},
      {"PickerChoiceThenPlainChoiceWithinTheSlideIn",
       [](World& w) {
         w.Tap(0);
         w.Frames(7); // 0.117 s: the picker has just begun to move
         w.Tap(2);
         w.Press(KeyOf('3'));
         w.Settle();
       },
       [](World& w) {
         EXPECT_EQ(w.game.controller->currentLevel, u"Start");
         EXPECT_EQ(w.game.saves, 0);
         PickerShows(w, LoftRows, "card_loft");
       }},
      {"PlainChoiceThenPickerChoiceInOneFrame",
       [](World& w) {
         w.Tap(2);
         w.Tap(0);
         w.game.RunUntilIdle();
       },
       [](World& w) {
         EXPECT_EQ(w.game.controller->currentLevel, u"Street");
         EXPECT_FALSE(w.picker().Up());
         EXPECT_EQ(w.game.saves, 1);
       }},
      {"BackThenAnImmediateReopening",
       [](World& w) {
         w.Tap(0);
         w.Settle();
         w.Press(Key::Escape);
         w.ReopenAsSoonAsReachable(1);
       },
       [](World& w) {
         PickerShows(w, GarageRows, "");
         w.Settle();
         PickerShows(w, GarageRows, "");
       }},
      {"BackThenReopeningTheSameOption",
       [](World& w) {
         w.Tap(0);
         w.Settle();
         w.Press(Key::Escape);
         w.ReopenAsSoonAsReachable(0);
         w.Settle();
       },
       [](World& w) { PickerShows(w, LoftRows, "card_loft"); }},
      {"PickTwice",
       [](World& w) {
         w.Tap(0);
         w.Settle();
         w.Press(Key::Enter);
         w.Press(Key::Enter);
         w.Frames(2);
         w.Press(Key::Enter);
         w.Press(Key::Escape);
         w.game.RunUntilIdle();
       },
       [](World& w) {
         EXPECT_EQ(w.game.saves, 1);
         EXPECT_EQ(w.game.controller->currentLevel, u"Loft Taken");
         EXPECT_EQ(w.game.controller->money, 900) << "paid once";
       }},
      {"PickDuringTheSlideInIsNotTaken",
       [](World& w) {
         w.Tap(0);
         w.Frames(20); // the Pick button is on the screen, the picker still moving
         w.Press(Key::Enter);
         w.Settle();
       },
       [](World& w) {
         EXPECT_EQ(w.game.saves, 0);
         EXPECT_EQ(w.game.controller->money, 1000);
         PickerShows(w, LoftRows, "card_loft");
       }},
      {"RestartDuringAPaidTransition",
       [](World& w) {
         w.Tap(3); // Paid: two diamonds, a new background, so the change takes seconds
         w.Frames(30);
         w.game.engine.Click(*w.game.screen.menuButton);
         w.game.engine.Click(*w.game.screen.restartButton);
         w.game.engine.Click(*w.game.screen.confirmYesButton);
         w.game.engine.Click(*w.game.screen.menuButton);
         w.game.engine.Click(*w.game.screen.restartButton);
         w.game.engine.Click(*w.game.screen.confirmYesButton); // confirmed twice: restarts once
         EXPECT_EQ(w.game.controller->currentLevel, u"Paid");
         w.game.RunUntilIdle();
         w.game.RunUntilIdle();
       },
       [](World& w) {
         EXPECT_EQ(w.game.saves, 2) << "the paid passage was shown and saved, then Start";
         EXPECT_EQ(w.game.controller->diamonds, 3) << "the two paid stay spent, for a passage seen";
         EXPECT_EQ(w.game.store->Diamonds(), 3);
         EXPECT_EQ(w.game.controller->currentLevel, u"Start");
         EXPECT_EQ(w.game.store->Level(), u"Start");
         EXPECT_EQ(w.game.controller->money, 0);
       }},
  };
  return cases;
}

class Race : public ::testing::TestWithParam<RaceCase> {};

TEST_P(Race, TheGameActsOnceAndShowsWhatItActedOn) {
  World world;
  ASSERT_EQ(world.game.VisibleChoices().size(), 4U);
  GetParam().act(world);
  GetParam().expect(world);
}

INSTANTIATE_TEST_SUITE_P(Taps, Race, ::testing::ValuesIn(RaceCases()),
                         [](const auto& info) { return info.param.name; });

// A double click on a panel's Close: the first closes it, the second lands where the Close was,
// on a button beneath (a choice, the menu's privacy page), and does nothing there. A click there
// later is a new click.
TEST(RaceClose, TheSecondClickOfADoubleClickOnCloseReachesNothingBeneath) {
  struct Case {
    const char* name;
    std::function<void(Launch&)> open;
    std::function<Platform::Button*(App::GameScreen&)> close;
  };
  const Case cases[] = {
      {"backlog", [](Launch& g) { g.engine.Click(*g.screen.historyButton); },
       [](App::GameScreen& s) { return s.historyCloseButton; }},
      {"endings over the menu",
       [](Launch& g) {
         g.engine.Click(*g.screen.menuButton);
         g.Frames(2);
         g.engine.Click(*g.screen.endingsButton);
       },
       [](App::GameScreen& s) { return s.endingsCloseButton; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device device;
    World::Prepare(device);
    std::vector<std::pair<std::string, std::string>> six;
    for (int i = 0; i < 6; ++i) {
      six.push_back(To("Street"));
    }
    Launch game(device,
                StoryJson({{"Start", "Six doors.", six}, {"Street", "Outside.", {To("Start")}}}));
    game.Frames(60); // the choice panel has fitted its six choices
    c.open(game);
    game.Frames(2);
    Platform::Button* close = c.close(game.screen);
    const Platform::Rect r = close->rectTransform().drawnRect();
    Platform::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    ASSERT_TRUE(game.engine.PointerAt(centre));
    EXPECT_FALSE(close->activeInHierarchy());
    game.Frames(1);
    auto* beneath = dynamic_cast<Platform::Button*>(game.engine.TargetAt(centre));
    ASSERT_NE(beneath, nullptr) << "a button lies beneath the Close";
    int clicks = 0;
    beneath->AddClickHandler([&clicks] { ++clicks; });
    game.engine.PointerAt({centre.x + 8, centre.y + 4}); // 1/60 s later, a pixel or two away
    game.Frames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(game.controller->TransitionRunning()) << "no choice taken";
    game.Frames(40);
    game.engine.PointerAt(centre);
    EXPECT_EQ(clicks, 1) << "a later click is a click";
  }
}

// The rating dialog opens between passage changes: a choice tapped in the very frame the fourth
// passage saved runs first, and the dialog comes once that change has saved.
TEST(RaceReview, TheDialogWaitsForAChangeTappedAsTheFourthSaved) {
  World w;
  for (int i = 0; i < 3; ++i) {
    w.game.Choose(i % 2 == 0 ? 2 : 0); // Street, Start, Street
  }
  ASSERT_EQ(w.game.saves, 3);
  bool tapped = false;
  auto saved = w.game.controller->observer.saved;
  w.game.controller->observer.saved = [&] {
    saved();
    if (!tapped) {
      tapped = true;
      w.Tap(2); // on to Street again, at once
    }
  };
  w.game.engine.Click(w.game.Choice(0)); // back to Start: the fourth change
  for (int frame = 0; frame < 600 && w.game.saves < 4; ++frame) {
    w.Frames(1);
  }
  ASSERT_TRUE(tapped);
  w.Frames(3);
  ASSERT_TRUE(w.game.controller->TransitionRunning()) << "the tap started the fifth";
  EXPECT_EQ(w.device.review->requests, 1);
  EXPECT_EQ(w.device.review->launches, 0) << "no dialog over a passage change";
  w.game.RunUntilIdle();
  w.Frames(2);
  EXPECT_EQ(w.game.saves, 5);
  EXPECT_EQ(w.device.review->launches, 1);
}

std::string AssetFile(const std::string& name) {
  std::ifstream in(std::string(ORVANEL_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The demo story under a seeded monkey: every rule holds after every frame. A longer run:
// ORVANEL_MONKEY_EVENTS=200000. Under the sanitizers a quarter as long: they check every access,
// and every kind of move still comes up.
TEST(Monkey, TheDemoStoryKeepsItsRulesUnderRacingInput) {
  long long events = ORVANEL_UNDER_SANITIZERS ? 5000 : 20000;
  if (const char* more = std::getenv("ORVANEL_MONKEY_EVENTS"); more != nullptr) {
    events = std::max(events, std::atoll(more));
  }
  for (std::uint64_t seed : {1U, 7U, 2024U}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Device device;
    Launch game(device, AssetFile("story.json"), "story.json", AssetFile("info.json"));
    App::MonkeyOptions options;
    options.events = events;
    options.seed = seed;
    options.step = [&game] { game.engine.Step(); };
    App::MonkeyReport report = App::RunMonkey(game.engine, game.screen, *game.controller, options);
    EXPECT_EQ(report.failure, "");
    EXPECT_EQ(report.events, events);
    EXPECT_GT(report.pickerOpenings, 0);
    std::cout << "seed " << seed << ": " << report.events << " events, " << report.frames
              << " frames, " << report.passages << " passage changes, " << report.pickerOpenings
              << " picker openings, " << report.passagesSeen << " passages seen; "
              << static_cast<long long>(static_cast<double>(report.events) / report.seconds)
              << " events/s, "
              << static_cast<long long>(static_cast<double>(report.frames) / report.seconds)
              << " frames/s\n";
  }
}

} // namespace
} // namespace Orvanel::FlowTest
