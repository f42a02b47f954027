/*
 * Plays the game with random taps and keys drawn from a seeded generator and checks that the game
 * keeps its rules. Run schedules events on a simulated clock into a queue ordered by time, Deliver
 * turns each into a tap or a key press, and Check compares the controller with the Snapshot taken
 * at the check before. Callbacks placed on the controller and on two buttons record saves, rewards
 * and restart requests between checks. The first broken rule ends the run, and its text goes back
 * in the report.
 */
#include "app/monkey.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <optional>
#include <queue>
#include <random>
#include <set>
#include <vector>

#include "app/game_screen.hpp"
#include "flow/main_view_controller.hpp"
#include "platform/assets.hpp"
#include "platform/focus.hpp"
#include "platform/text.hpp"
#include "platform/ui.hpp"
#include "save/endings_book.hpp"
#include "save/saved_data.hpp"
#include "story/info_engine.hpp"
#include "story/level_type.hpp"
#include "ui/cell.hpp"
#include "ui/ending_card.hpp"
#include "ui/history_panel.hpp"
#include "ui/screenplay.hpp"
#include "ui/screenplay_cell.hpp"

namespace Orvanel::App {

namespace {

using Story::JSON::LevelType;
using Story::ViewController::MainVC::MainViewController;

// One frame of the simulated clock, about 16.67 ms.
constexpr double FrameMs = 1000.0 / 60.0;
constexpr double DoubleTapChance = 0.25;
constexpr double DoubleTapMostMs = 150;
constexpr double KeyChance = 0.25;
constexpr double PlayAim = 0.8;      // of pointer taps: at a play control, when one is there
constexpr double OtherAim = 0.06;    // at another button; the rest anywhere on the stage
constexpr double PauseChance = 0.01; // a player who stops to read
// How many objects above the count at the start are tolerated before Check calls it growth.
constexpr std::size_t ObjectSlack = 400;

// The keys a player presses while playing, and the rarer ones of the panels. Terms and
// privacy are left out: they open the device's browser.
const std::vector<Platform::Key>& PlayKeys() {
  using Platform::Key;
  using Platform::KeyOf;
  static const std::vector<Key> keys{
      KeyOf('1'),  KeyOf('2'),    KeyOf('3'), KeyOf('4'), KeyOf('5'),   KeyOf('6'),
      Key::Enter,  Key::Escape,   Key::Up,    Key::Down,  Key::Left,    Key::Right,
      Key::PageUp, Key::PageDown, KeyOf('n'), Key::Tab,   Key::BackTab, KeyOf(' ')};
  return keys;
}
const std::vector<Platform::Key>& PanelKeys() {
  using Platform::KeyOf;
  static const std::vector<Platform::Key> keys{KeyOf('d'), KeyOf('m'), KeyOf('h'), KeyOf('y'),
                                               KeyOf('f'), KeyOf('r'), KeyOf('e')};
  return keys;
}
// Applies to key events only: 0.25 times 0.1, so about 1 in 40 freshly scheduled events is a panel
// key.
constexpr double PanelKeyChance = 0.1;

struct Event {
  double ms = 0; // when, from the start of the run
  bool key = false;
  bool repeat = false; // the second tap of a double tap
  Platform::Key pressed = Platform::Key::None;
  std::optional<Platform::Vec2> point; // chosen when it is delivered, unless repeated
  // Compares by time alone; with std::greater it puts the earliest event on top of the queue.
  bool operator>(const Event& o) const { return ms > o.ms; }
};

// What the picker must show for one info passage.
struct Option {
  // Rows keep the order of the info text, since CheckPicker compares them in order.
  std::vector<std::pair<std::u16string, std::u16string>> rows;
  std::vector<std::string> pictures;
};

// Counts the object itself and everything below it.
std::size_t CountObjects(const Platform::Object& o) {
  std::size_t n = 1;
  for (const auto& child : o.children()) {
    n += CountObjects(*child);
  }
  return n;
}

class Monkey {
public:
  Monkey(Platform::Engine& engine, GameScreen& screen, MainViewController& controller,
         const MonkeyOptions& options)
      : engine(engine), screen(screen), controller(controller), options(options),
        random(options.seed) {}

  MonkeyReport Run() {
    auto began = std::chrono::steady_clock::now();
    // The caller's observer is kept aside and put back at the end, so the run's own callbacks
    // replace it only for the run.
    MainViewController::Observer saved = controller.observer;
    controller.observer.saved = [this] { ++saves; };
    controller.observer.refused = nullptr;
    controller.observer.rewarded = [this] { ++rewards; };
    // A restart is asked for by the menu's confirmation or by the ending card's own.
    int confirm = screen.confirmYesButton->AddClickHandler([this] { restartAsked = true; });
    int playAgain = screen.endingCard->yes->AddClickHandler([this] { restartAsked = true; });
    // Taken before the first event, so that later growth is measured against the untouched screen.
    baseline = Objects();
    report.mostObjects = baseline;
    Snapshot();

    double clock = 0;
    long long made = 0;
    while (report.failure.empty()) {
      // Everything due before the next frame is delivered, in time order, then the frame runs.
      double frameEnd = (static_cast<double>(report.frames) + 1) * FrameMs;
      // Scheduling stops once the clock has passed the end of the frame. The last event made
      // usually lies beyond it and waits in the queue; after a pause of 2000 ms, about 120 frames
      // run before another is scheduled.
      while (made < options.events && clock <= frameEnd) {
        clock += Gap();
        Schedule(clock);
        ++made;
      }
      while (!pending.empty() && pending.top().ms <= frameEnd && report.failure.empty()) {
        // Copied and popped before delivery, because Deliver may push a repeat that changes the
        // top of the queue.
        Event event = pending.top();
        pending.pop();
        Deliver(event, made);
        ++report.events;
        // Checked after each event and not just each frame, so two moves within one frame are
        // judged separately and a failure points at the event that caused it.
        Check(false);
      }
      if (!report.failure.empty()) {
        break;
      }
      options.step();
      ++report.frames;
      Check(true);
      // The run ends only when the waiting repeats are delivered too. With no events asked for,
      // one frame still runs.
      if (made >= options.events && pending.empty()) {
        break;
      }
    }

    // The handlers and the observer's callbacks capture this object, which lives only as long as
    // RunMonkey, so they have to go before the report is returned.
    screen.confirmYesButton->RemoveClickHandler(confirm);
    screen.endingCard->yes->RemoveClickHandler(playAgain);
    controller.observer = saved;
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return report;
  }

private:
  // Gaps average 6 ms, which gives two or three events a frame; about one in a hundred is a pause
  // of 0.3 to 2 seconds.
  double Gap() {
    if (Chance(PauseChance)) {
      return std::uniform_real_distribution<double>(300, 2000)(random);
    }
    return std::uniform_real_distribution<double>(0, 12)(random);
  }

  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; }

  void Schedule(double ms) {
    Event event;
    event.ms = ms;
    event.key = Chance(KeyChance);
    if (event.key) {
      const auto& keys = Chance(PanelKeyChance) ? PanelKeys() : PlayKeys();
      event.pressed = keys[random() % keys.size()];
    }
    pending.push(event);
  }

  // `made` counts the events scheduled: the second tap of a double tap is one of them.
  void Deliver(Event event, long long& made) {
    // A copy, since delivering the event may change the level it is compared with.
    std::u16string before = controller.currentLevel;
    if (event.key) {
      PressKey(event.pressed);
    } else {
      if (!event.point) {
        event.point = Aim();
      }
      Tap(*event.point);
    }
    if (controller.currentLevel != before) {
      CheckBacklog(); // a choice was taken: nothing of it is kept before its passage saves
    }
    // A repeat never makes another repeat, and it uses up one of the events asked for, so the
    // total stays within options.events. Keys are doubled as well as taps; a repeated tap keeps
    // its point even if the view there has changed.
    if (!event.repeat && made < options.events && Chance(DoubleTapChance)) {
      Event again = event;
      again.repeat = true;
      again.ms += std::uniform_real_distribution<double>(0, DoubleTapMostMs)(random);
      pending.push(again);
      ++made;
    }
  }

  // Rule: a tap on a choice while a passage change runs changes nothing (it does not hurry the
  // change either).
  void Tap(Platform::Vec2 point) {
    // Read before the tap, because the tap itself may start a passage change or alter the speed.
    bool changing = controller.TransitionRunning();
    double speed = engine.Speed();
    bool onChoice = false;
    // Climbs from the object hit to its parents, so that a hit on something inside a choice cell
    // counts as a hit on the cell.
    for (const Platform::Object* o = engine.TargetAt(point); o != nullptr; o = o->parent()) {
      onChoice = onChoice || std::any_of(screen.cells.begin(), screen.cells.end(),
                                         [o](const Platform::Button* cell) { return cell == o; });
    }
    engine.PointerAt(point);
    if (changing && onChoice && engine.Speed() != speed) {
      Fail("a tap on a choice during a passage change hurried it");
    }
  }

  // Rule: a key shown on a badge presses that button, whatever the focus ring is on.
  void PressKey(Platform::Key key) {
    engine.Layout();
    Platform::Button* badge = nullptr;
    for (Platform::Button* b : engine.ReachableButtons()) {
      if (b->shortcut == key) {
        badge = b;
      }
    }
    Platform::Button* ring = engine.Focus().Pressable();
    // Only Enter and Space can be meant for the focused button as well as for a badge. For other
    // keys, or when the ring is absent or on the badge's own button, there is nothing to tell
    // apart and the key is simply pressed.
    if (badge == nullptr || (key != Platform::Key::Enter && key != Platform::KeyOf(' ')) ||
        ring == nullptr || ring == badge) {
      engine.PressKey(key);
      return;
    }
    // Temporary click handlers show which of the two buttons the key really pressed; they refer to
    // these locals and are removed before the method returns.
    int badgeClicks = 0;
    int ringClicks = 0;
    int onBadge = badge->AddClickHandler([&badgeClicks] { ++badgeClicks; });
    int onRing = ring->AddClickHandler([&ringClicks] { ++ringClicks; });
    bool taken = engine.PressKey(key);
    badge->RemoveClickHandler(onBadge);
    ring->RemoveClickHandler(onRing);
    // A key the engine did not take, with no click on either button, is accepted; a taken key must
    // have clicked the badge's button.
    if (ringClicks > 0 || (taken && badgeClicks == 0)) {
      Fail(Platform::KeyName(key) + " pressed \"" + Platform::ToUtf8(ring->Caption()) +
           "\", not \"" + Platform::ToUtf8(badge->Caption()) + "\" whose badge shows it");
    }
  }

  // Rule: the backlog kept ends with the saved passage, no choice taken from it yet.
  void CheckBacklog() {
    auto* saved = Story::JSON::SavedData::instance;
    if (saved == nullptr || screen.history == nullptr) {
      return;
    }
    std::vector<Platform::BacklogEntry> kept = screen.history->store->Entries();
    std::u16string position = saved->Level();
    // An empty saved position stands for "Start".
    const LevelType* passage = LevelType::NextLevel(position.empty() ? u"Start" : position);
    if (kept.empty() || passage == nullptr) {
      return; // erased, or nothing saved yet
    }
    // A restart writes its position at once, before its change shows "Start": the save may be
    // ahead then, never the backlog.
    bool restarting = restartAsked && position == u"Start";
    // The restart exception covers the text only: the last entry must be without a choice even
    // then.
    if ((kept.back().text != passage->text && !restarting) || !kept.back().choice.empty()) {
      Fail("the backlog kept runs ahead of the save at \"" + Platform::ToUtf8(position) + "\"");
    }
  }

  // Rule: the time played grows with the clock, never faster (a skipped change included).
  void CheckTimePlayed() {
    auto* book = Save::EndingsBook::instance;
    if (book == nullptr) {
      return;
    }
    std::int64_t played = book->CurrentRun().milliseconds;
    Platform::Ticks now = engine.RealNow();
    // Adds up only the increases. Readings of 5000, 5016 and then 0 add 16 and nothing more, and
    // counting goes on from 0.
    if (playedSeen >= 0 && played >= playedSeen) {
      playedGrowth += played - playedSeen;
    }
    playedSeen = played; // a restart begins the run again at 0
    constexpr Platform::Ticks PerMs = Platform::TicksPerSecond / 1000;
    if (clockSeen < 0) {
      clockSeen = now;
    }
    // Allows 17 ms on top of the clock: after 1000 ms a growth of 1017 passes and 1018 fails.
    if (playedGrowth > (now - clockSeen) / PerMs + 17) {
      Fail("the time played grew by " + std::to_string(playedGrowth) + " ms in " +
           std::to_string((now - clockSeen) / PerMs) + " ms");
    }
  }

  // The controls that Aim favours: the choice cells, Pick, Back and the buttons that close or
  // decline a panel.
  bool PlayButton(const Platform::Button* b) const {
    return b == screen.pickButton || b == screen.backButton || b == screen.menuCloseButton ||
           b == screen.confirmNoButton || b == screen.historyCloseButton ||
           b == screen.diamondsCloseButton || b == screen.firstLaunchCloseButton ||
           std::any_of(screen.cells.begin(), screen.cells.end(),
                       [b](const Platform::Button* cell) { return cell == b; });
  }

  // Picks a point in the middle 80 percent of each side: a button at x 100 with width 200 is hit
  // between 120 and 280. The clamp keeps the point on the canvas when the button reaches past its
  // edge.
  Platform::Vec2 Within(const Platform::Button& button) {
    const Platform::Rect& r = button.rectTransform().drawnRect();
    std::uniform_real_distribution<float> u(0.1F, 0.9F);
    return {std::clamp(r.x + r.width * u(random), 0.0F, Platform::CanvasWidth - 1),
            std::clamp(r.y + r.height * u(random), 0.0F, Platform::CanvasHeight - 1)};
  }

  // A player mostly plays: a choice, Pick, Back or a control that closes a panel when one can be
  // reached; now and then another button or a spot anywhere on the stage.
  Platform::Vec2 Aim() {
    std::vector<Platform::Button*> play;
    std::vector<Platform::Button*> other;
    std::vector<Platform::Rect> avoid;
    // Terms and privacy open the browser, so they are left out of both lists and their rectangles
    // are kept from the random spots too.
    for (Platform::Button* b : engine.ReachableButtons()) {
      if (b == screen.termsButton || b == screen.privacyButton) {
        avoid.push_back(b->rectTransform().drawnRect());
      } else {
        (PlayButton(b) ? play : other).push_back(b);
      }
    }
    double roll = std::uniform_real_distribution<double>(0, 1)(random);
    if (!play.empty() && roll < PlayAim) {
      return Within(*play[random() % play.size()]);
    }
    // With both kinds in reach, 80 percent of taps go to play controls, 6 percent to other buttons
    // and 14 percent anywhere. With no play control, the other buttons get the whole 86 percent.
    if (!other.empty() && roll < PlayAim + OtherAim) {
      return Within(*other[random() % other.size()]);
    }
    std::uniform_real_distribution<float> x(0, Platform::CanvasWidth - 1);
    std::uniform_real_distribution<float> y(0, Platform::CanvasHeight - 1);
    // Draws again until the point misses the rectangles to avoid.
    for (;;) {
      Platform::Vec2 point{x(random), y(random)};
      if (std::none_of(avoid.begin(), avoid.end(),
                       [point](const Platform::Rect& r) { return r.Contains(point); })) {
        return point;
      }
    }
  }

  std::size_t Objects() const {
    std::size_t n = 0;
    for (const auto& root : engine.Roots()) {
      n += CountObjects(*root);
    }
    return n;
  }

  // Remembers the state the next check compares with and clears the counters, so it must run after
  // the checks that read them.
  void Snapshot() {
    level = controller.currentLevel;
    money = controller.money;
    diamonds = controller.diamonds;
    running = controller.TransitionRunning();
    saves = 0;
    rewards = 0;
  }

  // Keeps the first failure only; later calls leave its text and counts as they are.
  void Fail(const std::string& what) {
    if (report.failure.empty()) {
      report.failure = what + " (after " + std::to_string(report.events) + " events, " +
                       std::to_string(report.frames) + " frames, at \"" +
                       Platform::ToUtf8(controller.currentLevel) + "\")";
    }
  }

  void Check(bool afterFrame) {
    // A passage counts as played when it is saved, which is also the moment the backlog has to
    // agree with the save.
    report.passages += saves;
    if (saves > 0) {
      CheckBacklog();
    }
    CheckMove();
    CheckPicker();
    // The time played and the object count are looked at once a frame, after the step; moves and
    // the picker are checked after each event as well.
    if (afterFrame) {
      CheckTimePlayed();
      std::size_t objects = Objects();
      report.mostObjects = std::max(report.mostObjects, objects);
      if (objects > baseline + ObjectSlack) {
        Fail("live objects grew from " + std::to_string(baseline) + " to " +
             std::to_string(objects));
      }
    }
    Snapshot();
  }

  // What adding `delta` to a 32-bit counter at `before` changes it by, saturated as the game's
  // counters are.
  static long long SaturatedDelta(std::int32_t before, std::int32_t delta) {
    // Summed in 64 bits and then clamped: 2147483640 plus 10 stops at 2147483647, so the change is
    // 7, not 10.
    const long long after =
        std::clamp(static_cast<long long>(before) + delta,
                   static_cast<long long>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<long long>(std::numeric_limits<std::int32_t>::max()));
    return after - before;
  }

  static bool Offers(const LevelType* from, const std::u16string& to) {
    return from != nullptr && std::any_of(from->links.begin(), from->links.end(),
                                          [&](const auto& l) { return l.link == to; });
  }

  void CheckMove() {
    const std::u16string& now = controller.currentLevel;
    // The insert succeeds only for a name not met before, so the report counts distinct passages.
    if (visited.insert(now).second) {
      report.passagesSeen = visited.size();
    }
    long long moneyDelta = static_cast<long long>(controller.money) - money;
    // Each reward counts as one diamond and is taken out first. Going from 5 to 4 with one reward
    // leaves a change of -2 for the choice to explain.
    long long diamondsDelta = static_cast<long long>(controller.diamonds) - diamonds - rewards;
    // A restart lands on "Start" with no money, and with diamonds either unchanged, rewards aside,
    // or at zero.
    bool restartShape = restartAsked && now == u"Start" && controller.money == 0 &&
                        (diamondsDelta == 0 || controller.diamonds == 0);
    const LevelType* from = LevelType::NextLevel(level);
    const LevelType* to = LevelType::NextLevel(now);
    // A choice adds the target's costs to counters that saturate at the ends of their range.
    const auto paid = [&](const LevelType* target) {
      return target != nullptr && moneyDelta == SaturatedDelta(money, target->money) &&
             diamondsDelta == SaturatedDelta(diamonds, target->diamonds);
    };
    if (now == level) {
      // A choice of the passage itself: paid as it is accepted, as its passage change begins.
      const bool selfLoop =
          controller.TransitionRunning() && !running && Offers(from, now) && paid(to);
      // Without a move, the counters may change only through a restart or a choice leading back to
      // the same passage whose change began since the last snapshot.
      if ((moneyDelta != 0 || diamondsDelta != 0) && !restartShape && !selfLoop) {
        Fail("money or diamonds changed by " + std::to_string(moneyDelta) + " and " +
             std::to_string(diamondsDelta) + " without a passage change");
      }
      return;
    }
    // The flag is from the last snapshot. A save since then is taken as the end of the earlier
    // change, so a move that follows it is allowed.
    if (running && saves == 0) {
      Fail("a passage change to \"" + Platform::ToUtf8(now) + "\" started while another ran");
      return;
    }
    // The passage left must link to the new one, and both counters must differ by exactly its
    // costs: with 10 money and a target of -3, 7 is expected.
    bool chosen = Offers(from, now) && paid(to);
    if (!chosen && !restartShape) {
      Fail("the story moved from \"" + Platform::ToUtf8(level) + "\" to \"" +
           Platform::ToUtf8(now) + "\" (money " + std::to_string(moneyDelta) + ", diamonds " +
           std::to_string(diamondsDelta) + "), which no choice or restart there does");
    }
    // The request stays valid while the story waits to move and while it stands on "Start",
    // because a restart may take several checks to show. Moving on to another passage ends it.
    if (now != u"Start") {
      restartAsked = false;
    }
  }

  // Parses each info text once, since the open picker is checked after every event and frame. The
  // reference returned stays good as the cache grows, because a std::map does not move its
  // entries.
  const Option& OptionOf(const std::u16string& info) {
    auto found = optionCache.find(info);
    if (found != optionCache.end()) {
      return found->second;
    }
    Story::JSON::Info::InfoEngine book;
    book.SetUpText(info);
    Option option;
    const auto& names = book.Indicator();
    const auto& values = book.Value();
    for (std::size_t i = 0; i < names.size(); ++i) {
      // An "Image" entry counts as a picture only after the first position; in first place it is
      // kept as a row.
      if (i > 0 && names[i] == u"Image") {
        option.pictures.push_back(Platform::ToUtf8(values[i]));
      } else {
        option.rows.emplace_back(names[i], values[i]);
      }
    }
    return optionCache.emplace(info, std::move(option)).first->second;
  }

  void CheckPicker() {
    const UI::Screenplay& picker = *screen.screenplay;
    if (!picker.Up()) {
      pickerWasUp = false;
      return;
    }
    // Counts the change from closed to open, so a picker that stays up over many checks is one
    // opening.
    if (!pickerWasUp) {
      ++report.pickerOpenings;
      pickerWasUp = true;
    }
    if (controller.TransitionRunning()) {
      Fail("the picker is open over a passage change");
      return;
    }
    const Option& option = OptionOf(picker.openedInfo);
    std::vector<std::pair<std::u16string, std::u16string>> rows;
    for (const UI::ScreenplayCell* row : picker.cells) {
      rows.emplace_back(row->name->text, row->text->text);
    }
    // An info text that yields no rows is not compared; otherwise labels, texts and their order
    // must all match.
    if (!option.rows.empty() && rows != option.rows) {
      Fail("the picker's rows are not those of \"" + Platform::ToUtf8(picker.openedInfo) + "\"");
      return;
    }
    std::size_t shownRows = 0;
    // Counts the active rows in the panel itself, passing over those already marked for
    // destruction. Rows left from an earlier opening would make this exceed the picker's own list.
    for (const auto& child : picker.cellsPanel->children()) {
      if (child->activeSelf() && !child->destroyRequested() &&
          dynamic_cast<const UI::ScreenplayCell*>(child.get()) != nullptr) {
        ++shownRows;
      }
    }
    if (shownRows != picker.cells.size()) {
      Fail("the picker shows " + std::to_string(shownRows) + " rows for " +
           std::to_string(picker.cells.size()));
      return;
    }
    const Platform::Image& image = *picker.screenplayImage;
    // A hidden image or one without a sprite passes; a shown one must carry a key named by this
    // info text.
    if (image.activeSelf() && image.sprite != nullptr &&
        std::find(option.pictures.begin(), option.pictures.end(), image.sprite->key) ==
            option.pictures.end()) {
      Fail("the picker shows the picture \"" + image.sprite->key + "\" for \"" +
           Platform::ToUtf8(picker.openedInfo) + "\"");
      return;
    }
    const LevelType* shown = LevelType::NextLevel(controller.currentLevel);
    bool offered = false;
    if (shown != nullptr) {
      // Links and info texts belong together by index, so the picker's pair must match at the same
      // position: the link of one choice with the info of another is refused. The loop stops at
      // the shorter list.
      for (std::size_t i = 0; i < shown->links.size() && i < shown->info_link.size(); ++i) {
        offered = offered ||
                  (shown->links[i].link == picker.link && shown->info_link[i] == picker.openedInfo);
      }
    }
    if (!offered) {
      Fail("the picker offers \"" + Platform::ToUtf8(picker.link) + "\", which \"" +
           Platform::ToUtf8(controller.currentLevel) + "\" does not");
    }
  }

  // The engine, screen, controller and options are the caller's and are held by reference, so they
  // must outlive the run.
  Platform::Engine& engine;
  GameScreen& screen;
  MainViewController& controller;
  const MonkeyOptions& options;
  // The one source of all random draws; adding or reordering a draw changes what a given seed
  // plays.
  std::mt19937_64 random;
  std::priority_queue<Event, std::vector<Event>, std::greater<>> pending;
  std::map<std::u16string, Option> optionCache;
  MonkeyReport report;
  std::size_t baseline = 0;
  std::u16string level;
  std::int32_t money = 0;
  std::int32_t diamonds = 0;
  bool running = false;
  long long saves = 0;
  long long rewards = 0;
  bool restartAsked = false;
  bool pickerWasUp = false;
  std::set<std::u16string> visited;
  // Minus one means no reading yet, so the first reading adds no growth.
  std::int64_t playedSeen = -1;
  std::int64_t playedGrowth = 0;
  Platform::Ticks clockSeen = -1;
};

} // namespace

MonkeyReport RunMonkey(Platform::Engine& engine, GameScreen& screen, MainViewController& controller,
                       const MonkeyOptions& options) {
  // A fresh object for each run, so counts, visited passages and the restart flag start clean.
  Monkey monkey(engine, screen, controller, options);
  return monkey.Run();
}

} // namespace Orvanel::App
