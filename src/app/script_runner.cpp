/*
 * Plays a list of moves, one to a line, against the running game and writes JSON lines telling
 * what happened. RunScript hands the stream to a Runner, which waits for the game to load, hooks
 * the controller's observer so that saves, refusals and rewards print themselves, and then picks
 * an action by each line's first word. Moves such as choose wait for a transition to end and for
 * their button to be reachable, while tap and press act at once. A failed move ends the run with a
 * message and an exit code. Frames run through Step, the caller's or a headless one.
 */
#include "app/script_runner.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "app/consequence_state.hpp"
#include "app/game_screen.hpp"
#include "app/monkey.hpp"
#include "flow/main_view_controller.hpp"
#include "platform/assets.hpp"
#include "platform/text.hpp"
#include "platform/ui.hpp"
#include "story/level_type.hpp"
#include "ui/cell.hpp"
#include "ui/character.hpp"
#include "ui/confirmation_panel.hpp"
#include "ui/mediator.hpp"
#include "ui/notice_views.hpp"
#include "ui/screenplay.hpp"
#include "ui/screenplay_cell.hpp"
#include "ui/soundtrack.hpp"

namespace Orvanel::App {

namespace {

using Assets::Scripts::Story::ViewController::Cell;
using Assets::Scripts::Story::ViewController::CellType;
using Story::ViewController::MainVC::MainViewController;
using Story::ViewController::MainVC::Refusal;
using Story::ViewController::MainVC::RefusalName;
using Json = nlohmann::json;

constexpr double FrameSeconds = 1.0 / 60.0;
constexpr double ButtonPatienceSeconds = 5; // game time for a panel to slide a button into view
// Every frame of a wait is run (headless as fast as it goes): a longer one is a typing mistake.
constexpr int LongestWaitSeconds = 3600;

Json Text(std::u16string_view text) {
  return Platform::ToUtf8(text);
}

Json PictureKey(const std::shared_ptr<const Platform::Picture>& picture) {
  return picture != nullptr ? Json(picture->key) : Json(nullptr);
}

// A float as its shortest decimal form (24.9, not 24.899999618530273).
Json Number(float value) {
  // JSON has no form for NaN or infinity, so these become null.
  if (!std::isfinite(value)) {
    return nullptr;
  }
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) {
    return static_cast<double>(value);
  }
  // The double nearest to the short text prints as that same short text, which a plain cast of the
  // float would not.
  return std::stod(std::string(buffer, end));
}

std::string ColourName(const Platform::Color& colour) {
  if (colour == UI::ToColor(UI::RatingColors::Red)) {
    return "red";
  }
  if (colour == UI::ToColor(UI::RatingColors::Yellow)) {
    return "yellow";
  }
  if (colour == UI::ToColor(UI::RatingColors::Green)) {
    return "green";
  }
  return "other";
}

Json LabelText(const Platform::Label* label) {
  return label != nullptr ? Text(label->text) : Json(nullptr);
}

// A slot is in view unless it stands at (or beyond) its off-screen position.
Json SlotKey(const Platform::Image* slot, bool left) {
  if (slot == nullptr || !slot->activeInHierarchy()) {
    return nullptr;
  }
  float x = slot->rectTransform().anchoredPosition.x;
  // The half unit of slack keeps a slot that has all but reached its hidden position from counting
  // as in view. The two sides compare in opposite directions because each hides beyond its own
  // edge.
  bool inView = left ? x > Character::leftXPositionBehindScreen + 0.5F
                     : x < Character::rightXPositionBehindScreen - 0.5F;
  return inView ? PictureKey(slot->sprite) : Json(nullptr);
}

// The result keeps the order of screen.cells and leaves out the hidden ones. The numbers in
// choose, tap and locate count from 1 in this list: with only cells 0 and 2 active, choice 2 is
// cells[2].
std::vector<Cell*> VisibleChoices(const GameScreen& screen) {
  std::vector<Cell*> visible;
  for (Cell* cell : screen.cells) {
    if (cell != nullptr && cell->activeInHierarchy()) {
      visible.push_back(cell);
    }
  }
  return visible;
}

// Open from the tap that opened it until Back or Pick, sliding included.
bool PickerUsable(const GameScreen& screen) {
  return screen.screenplay != nullptr && !screen.screenplay->Closing();
}

// Sliding in after a tap: Pick and Back are taken once it has opened.
bool PickerOpening(const GameScreen& screen) {
  return screen.screenplay != nullptr && screen.screenplay->Opening();
}

// "n", "5", "Enter", "Esc", "Tab", "Backspace", "Space": the key a `key` move names.
std::optional<Platform::Key> KeyNamed(const std::string& name) {
  // The names in this chain are taken in more than one spelling, those found only in the table
  // below just as written: "esc" works, "pageup" does not.
  if (name == "Tab" || name == "tab") {
    return Platform::Key::Tab;
  }
  if (name == "Backspace" || name == "backspace") {
    return Platform::Key::Backspace;
  }
  if (name == "Space" || name == "space") {
    return Platform::KeyOf(U' ');
  }
  if (name == "Enter" || name == "enter") {
    return Platform::Key::Enter;
  }
  if (name == "Esc" || name == "esc" || name == "Escape" || name == "escape") {
    return Platform::Key::Escape;
  }
  // Keyboard focus, scrolling, and pressing what the focus is on.
  static const std::map<std::string, Platform::Key, std::less<>> Named{
      {"Tab", Platform::Key::Tab},       {"Shift+Tab", Platform::Key::BackTab},
      {"Up", Platform::Key::Up},         {"Down", Platform::Key::Down},
      {"Left", Platform::Key::Left},     {"Right", Platform::Key::Right},
      {"PageUp", Platform::Key::PageUp}, {"PageDown", Platform::Key::PageDown},
      {"Home", Platform::Key::Home},     {"End", Platform::Key::End},
      {"Space", Platform::KeyOf(U' ')},
  };
  if (auto found = Named.find(name); found != Named.end()) {
    return found->second;
  }
  // Letters are lowered, so "N" and "n" name the same key. The casts to unsigned char matter
  // because isalnum and tolower are undefined for negative char values.
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])) != 0) {
    return Platform::KeyOf(
        static_cast<char32_t>(std::tolower(static_cast<unsigned char>(name[0]))));
  }
  return std::nullopt;
}

std::string Trim(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r");
  // A line of nothing but blanks gives an empty string, which Run takes as no move at all.
  if (first == std::string_view::npos) {
    return {};
  }
  auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

std::optional<long long> WholeNumber(const std::string& text) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number that fits: "12" and "-3" pass, while "12x", "+3", an empty
  // word and a value too large for long long give nothing.
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> Seconds(const std::string& text) {
  std::istringstream in(text);
  // The classic locale makes the decimal separator a point whatever locale the process runs in.
  in.imbue(std::locale::classic());
  double value = 0;
  // The eof test rejects leftovers: "1.5" gives 1.5, but "1.5s" leaves the "s" unread and gives
  // nothing, as does "-1".
  if (!(in >> value) || !in.eof() || !std::isfinite(value) || value < 0) {
    return std::nullopt;
  }
  return value;
}

// A move that cannot be made, or a game that stops answering.
struct Failure {
  // Becomes the return value of RunScript: ScriptBadMove when the move cannot be made,
  // ScriptGameFailed when the game did not answer in time or broke a rule under the monkey.
  int code;
  std::string message;
};

// Runs one script. It keeps references to the engine, the screen finder, the output and the
// options, so all of them must outlive it. The screen and controller pointers are null until
// StartGame succeeds and the moves use them without a check, so nothing may be played before that.
class Runner {
public:
  Runner(Platform::Engine& engine, const std::function<GameScreen*()>& findScreen,
         std::ostream& out, const ScriptOptions& options)
      : engine(engine), findScreen(findScreen), out(out), options(options),
        errors(options.errors != nullptr ? *options.errors : std::cerr) {}

  int Run(std::istream& moves) {
    if (auto failure = StartGame()) {
      return Fail(*failure);
    }
    std::string line;
    while (std::getline(moves, line)) {
      // Blank and comment lines are counted too, so that the number in an error message is the
      // line's place in the script.
      ++lineNumber;
      // A '#' starts a comment wherever it stands, so no name given to a move can contain one.
      // Without a '#', find returns npos and substr keeps the whole line.
      std::string move = Trim(line.substr(0, line.find('#')));
      if (move.empty()) {
        continue;
      }
      if (auto failure = Play(move)) {
        return Fail(*failure);
      }
      if (engine.QuitRequested()) {
        break; // the player closed the window
      }
    }
    // The last move may have started a transition. It runs to its end here, so that what it
    // reports comes before the "end" line; a quit comes through here as well.
    if (auto failure = WaitIdle()) {
      return Fail(*failure);
    }
    Print("end");
    return ScriptOk;
  }

  // The callbacks set by StartGame capture this Runner, so they must be gone before it is. The
  // comparison with the current instance avoids writing through a pointer to a controller that has
  // since been replaced.
  ~Runner() {
    if (controller != nullptr && MainViewController::instance == controller) {
      controller->observer = previousObserver;
    }
  }

  // A copy's destructor would put the old observer back while the original was still listening, so
  // copying is ruled out.
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

private:
  using Result = std::optional<Failure>;

  Result StartGame() {
    auto began = Clock::now();
    screen = findScreen();
    // A story error ends the wait just as a loaded story does. The script then goes on, and its
    // state lines carry the text under "error".
    while (
        screen == nullptr || MainViewController::instance == nullptr ||
        !(MainViewController::instance->Loaded() || MainViewController::instance->StoryError())) {
      if (Clock::now() - began > Patience()) {
        return Failure{ScriptGameFailed, "the game did not start"};
      }
      SettleBackgroundWork();
      Step();
      // Asked again after each frame, because the finder may return null until the game has built
      // its screen.
      screen = findScreen();
    }
    controller = MainViewController::instance;
    // Kept whole for the destructor to put back. The handlers are then replaced one by one, and
    // those replaced are not called while the script runs.
    previousObserver = controller->observer;
    controller->observer.saved = [this] { Print("passage"); };
    controller->observer.saveFailed = [this](const std::string& reason) {
      Json line = State("save_failed");
      line["reason"] = reason;
      Emit(line);
    };
    controller->observer.refused = [this](Refusal refusal, const std::u16string& link) {
      Json line = State("refused");
      line["reason"] = RefusalName(refusal);
      line["link"] = Text(link);
      Emit(line);
    };
    controller->observer.rewarded = [this] { Print("reward"); };
    controller->observer.reloaded = [this](const std::string& notice) {
      Json line = State("reload");
      line["notice"] = notice.empty() ? Json(nullptr) : Json(notice);
      Emit(line);
    };
    Print("start");
    return std::nullopt;
  }

  Result Play(const std::string& move) {
    std::istringstream words(move);
    std::string verb;
    words >> verb;
    // rest keeps the text after the verb in one piece, for names with blanks in them, while args
    // splits it: "jump Night Show" gives the rest "Night Show" and two args.
    std::string rest = Trim(move.substr(verb.size()));
    std::vector<std::string> args;
    for (std::string word; words >> word;) {
      args.push_back(word);
    }
    if (verb == "choose") {
      auto n = args.size() == 1 ? WholeNumber(args[0]) : std::nullopt;
      if (!n) {
        return Bad("choose needs the number of a button, from 1");
      }
      return Choose(*n);
    }
    if (verb == "random") {
      auto n = args.size() == 2 ? WholeNumber(args[0]) : std::nullopt;
      auto seed = args.size() == 2 ? WholeNumber(args[1]) : std::nullopt;
      if (!n || !seed || *n < 0) {
        return Bad("random needs a count of taps and a seed: random N SEED");
      }
      // A negative seed is accepted and wraps around: -1 becomes 18446744073709551615. Only the
      // count must not be negative.
      return Random(*n, static_cast<std::uint64_t>(*seed));
    }
    if (verb == "tap") {
      auto n = args.size() == 1 ? WholeNumber(args[0]) : std::nullopt;
      if (!n) {
        return Bad("tap needs the number of a button, from 1");
      }
      return TapNow(*n);
    }
    if (verb == "press") {
      std::optional<Platform::Key> key = KeyNamed(rest);
      if (!key) {
        return Bad("press needs one key: a letter, a digit, Enter, Esc, an arrow, PageUp, "
                   "PageDown, Home or End");
      }
      engine.PressKey(*key); // now, taken or not
      return std::nullopt;
    }
    if (verb == "monkey") {
      auto n = args.size() == 2 ? WholeNumber(args[0]) : std::nullopt;
      auto seed = args.size() == 2 ? WholeNumber(args[1]) : std::nullopt;
      if (!n || !seed || *n < 0) {
        return Bad("monkey needs a count of input events and a seed: monkey N SEED");
      }
      return Monkey(*n, static_cast<std::uint64_t>(*seed));
    }
    if (verb == "wait") {
      auto seconds = args.size() == 1 ? Seconds(args[0]) : std::nullopt;
      if (!seconds) {
        return Bad("wait needs a number of seconds");
      }
      if (*seconds > LongestWaitSeconds) {
        return Bad("wait " + args[0] + ": at most " + std::to_string(LongestWaitSeconds) +
                   " seconds at a time");
      }
      Wait(*seconds);
      return std::nullopt;
    }
    if (verb == "jump") {
      if (rest.empty()) {
        return Bad("jump needs the name of a passage");
      }
      return Jump(rest);
    }
    if (verb == "key") {
      std::optional<Platform::Key> key = KeyNamed(rest);
      if (!key) {
        return Bad(
            "key needs one key: a letter, a digit, Enter, Esc, Space, Tab, Shift+Tab or an arrow");
      }
      return Press(*key, rest);
    }
    if (verb == "locate") {
      return Locate(rest);
    }
    if (verb == "screenshot") {
      if (rest.empty()) {
        return Bad("screenshot needs a file name");
      }
      return Screenshot(rest);
    }
    // From here on a stray word is an error, so a new verb that takes arguments must be handled
    // above this line.
    if (!args.empty()) {
      return Bad(verb + " takes no arguments");
    }
    if (verb == "pick" || verb == "back") {
      return PickerButton(verb);
    }
    if (verb == "diamonds") {
      return Tap(screen->diamondsButton, "the diamonds button");
    }
    if (verb == "free") {
      return Tap(screen->freeDiamondButton, "the free-diamond button");
    }
    if (verb == "close") {
      return Close();
    }
    if (verb == "menu") {
      return Tap(screen->menuButton, "the menu button");
    }
    if (verb == "restart") {
      return Restart();
    }
    if (verb == "frame") {
      Step();
      return std::nullopt;
    }
    if (verb == "walk") {
      return Walk();
    }
    if (verb == "hide" || verb == "show") {
      // Moves look at this flag to refuse at once what a hidden game cannot do, instead of using
      // up their patience. It must change together with the engine's own visibility.
      hidden = verb == "hide";
      engine.NotifyVisibility(!hidden);
      Step();
      return std::nullopt;
    }
    if (verb == "state") {
      // The state after the last move has settled: a transition under way ends first (while the
      // game is hidden nothing moves, so there is nothing to wait for).
      if (!hidden) {
        if (auto failure = WaitIdle()) {
          return failure;
        }
      }
      // Headless only: with a step callback the caller runs the frames, and no extra one is
      // slipped in here.
      if (!options.step) {
        SettleLoads();
        engine.Step(); // what the loads delivered is on the screen
      }
      Print("state");
      return std::nullopt;
    }
    return Bad("unknown move \"" + verb + "\"");
  }

  // A key as a player presses it: whatever can be tapped with it now (a dialog of the services
  // on top of the game included), else the screen's key handlers.
  Result Press(Platform::Key key, const std::string& name) {
    if (hidden) {
      return Bad("key " + name + ": the game is hidden; show it first");
    }
    if (auto failure = WaitIdle()) {
      return failure;
    }
    // A dialog may still be on its way (a review request answers a few frames later).
    for (int frame = 0;; ++frame) {
      // Laid out before each try, so that the key meets the screen as it is in this frame, with
      // any dialog that has just appeared.
      engine.Layout();
      if (engine.PressKey(key)) {
        return std::nullopt;
      }
      // The limit counts frames, not real time: 5 seconds at 1/60 second each is 300 frames.
      if (frame > static_cast<int>(ButtonPatienceSeconds / FrameSeconds)) {
        return Bad("key " + name + ": nothing on the screen takes it now");
      }
      Step();
    }
  }

  Result Choose(long long n) {
    if (auto failure = WaitIdle()) {
      return failure;
    }
    std::vector<Cell*> visible = VisibleChoices(*screen);
    // The list is read after the wait above, since a transition may change which choices are
    // shown. Valid numbers run from 1 to its size, so with no choices on screen every number is
    // refused.
    if (n < 1 || n > static_cast<long long>(visible.size())) {
      return Bad("there is no choice " + std::to_string(n) + " (" + std::to_string(visible.size()) +
                 " shown)");
    }
    return Tap(visible[static_cast<std::size_t>(n - 1)], "choice " + std::to_string(n));
  }

  Result PickerButton(const std::string& verb) {
    if (auto failure = WaitIdle()) {
      return failure;
    }
    if (!PickerUsable(*screen)) {
      return Bad(verb + ": the picker is not open");
    }
    return Tap(verb == "pick" ? screen->pickButton : screen->backButton, "the picker's " + verb);
  }

  Result Close() {
    std::vector<std::string> open = screen->OpenPanels();
    if (open.empty()) {
      return Bad("close: no panel is open");
    }
    // The last name in OpenPanels is taken as the topmost panel, and Panels gives the close button
    // that goes with the name. If none matches, the null button makes Tap report that the control
    // is not on this screen.
    const std::string& top = open.back();
    Platform::Button* button = nullptr;
    for (const App::GameScreen::Panel& panel : screen->Panels()) {
      if (panel.name == top) {
        button = panel.close;
      }
    }
    return Tap(button, "the close control of the " + top + " panel");
  }

  Result Restart() {
    if (auto failure = WaitIdle()) {
      return failure;
    }
    // The menu button is tapped only when the menu is not open yet. After that each Tap waits
    // until its own button can be reached, so the menu and the confirmation may slide in without
    // further waits here.
    std::vector<std::string> open = screen->OpenPanels();
    if (std::find(open.begin(), open.end(), "menu") == open.end()) {
      if (auto failure = Tap(screen->menuButton, "the menu button")) {
        return failure;
      }
    }
    if (auto failure = Tap(screen->restartButton, "the menu's restart")) {
      return failure;
    }
    return Tap(screen->confirmYesButton, "the confirmation's yes");
  }

  Result Jump(const std::string& name) {
    if (hidden) {
      return Bad("jump: the game is hidden; show it first");
    }
    if (auto failure = WaitIdle()) {
      return failure;
    }
    // Looked up first, so that a mistyped name ends as a bad move and never reaches the
    // controller.
    if (Story::JSON::LevelType::NextLevel(Platform::ToUtf16(name)) == nullptr) {
      return Bad("jump: the story has no passage \"" + name + "\"");
    }
    controller->DebugSetLevel(Platform::ToUtf16(name));
    // Returns without waiting for the passage change. The next move that needs a quiet screen
    // waits for it.
    return std::nullopt;
  }

  Result Walk() {
    if (hidden) {
      return Bad("walk: the game is hidden; show it first");
    }
    if (auto failure = WaitIdle()) {
      return failure;
    }
    controller->StartDebug();
    auto began = Clock::now();
    while (controller->WalkRunning()) {
      // The walk gets ten times the patience of a single transition, in real time.
      if (Clock::now() - began > Patience() * 10) {
        return Failure{ScriptGameFailed, "the developer walk did not end"};
      }
      Step();
    }
    return WaitIdle();
  }

  // Where a control is drawn, in canvas units (a 1080x1920 window's pixels), for input from
  // outside the game (a test moving the real pointer): "choice N", "close" (the topmost panel's),
  // "pick" or "back". The screen is laid out as it is now; nothing waits.
  Result Locate(const std::string& what) {
    Platform::Button* button = nullptr;
    std::istringstream words(what);
    std::string kind;
    words >> kind;
    if (kind == "choice") {
      // If no number follows "choice", the read fails and the move is refused with the count of
      // choices shown.
      long long n = 0;
      std::vector<Cell*> visible = VisibleChoices(*screen);
      if (!(words >> n) || n < 1 || n > static_cast<long long>(visible.size())) {
        return Bad("locate " + what + ": there is no such choice (" +
                   std::to_string(visible.size()) + " shown)");
      }
      button = visible[static_cast<std::size_t>(n - 1)];
    } else if (kind == "close") {
      std::vector<std::string> open = screen->OpenPanels();
      // With no panel open the button stays null, and the check below reports that the control is
      // not on the screen.
      for (const App::GameScreen::Panel& panel : screen->Panels()) {
        if (!open.empty() && panel.name == open.back()) {
          button = panel.close;
        }
      }
    } else if (kind == "pick" || kind == "back") {
      button = kind == "pick" ? screen->pickButton : screen->backButton;
    } else {
      return Bad("locate needs \"choice N\", \"close\", \"pick\" or \"back\"");
    }
    if (button == nullptr || !button->activeInHierarchy()) {
      return Bad("locate " + what + ": it is not on the screen");
    }
    // Layout comes before drawnRect is read, so that the position is the present one and not that
    // of an earlier frame.
    engine.Layout();
    const Platform::Rect& r = button->rectTransform().drawnRect();
    // The point is the control's centre, rounded to whole units: x 100 with width 301 gives 250.5,
    // printed as 251.
    Emit(Json{{"event", "locate"},
              {"what", what},
              {"x", std::lround(r.x + r.width / 2)},
              {"y", std::lround(r.y + r.height / 2)}});
    return std::nullopt;
  }

  Result Screenshot(const std::string& file) {
    if (!options.screenshot) {
      return Bad("screenshot: this front end does not draw; use --front window");
    }
    // The callback returns an empty string when the picture was written, else the reason it was
    // not.
    std::string error = options.screenshot(file);
    if (!error.empty()) {
      return Bad("screenshot " + file + ": " + error);
    }
    return std::nullopt;
  }

  // The N-th visible choice tapped where it is drawn, at this moment of the frame: whatever is
  // on top there takes the tap, and the game may refuse it.
  Result TapNow(long long n) {
    if (hidden) {
      return Bad("tap: the game is hidden; show it first");
    }
    std::vector<Cell*> visible = VisibleChoices(*screen);
    if (n < 1 || n > static_cast<long long>(visible.size())) {
      return Bad("there is no choice " + std::to_string(n) + " (" + std::to_string(visible.size()) +
                 " shown)");
    }
    // Unlike Tap, this neither waits nor lays out the screen: the pointer goes to the centre of
    // the rectangle as it was last drawn, even in the middle of a transition.
    const Platform::Rect& r = visible[static_cast<std::size_t>(n - 1)]->rectTransform().drawnRect();
    engine.PointerAt({r.x + r.width / 2, r.y + r.height / 2});
    return std::nullopt;
  }

  Result Monkey(long long events, std::uint64_t seed) {
    if (hidden) {
      return Bad("monkey: the game is hidden; show it first");
    }
    MonkeyOptions monkey;
    monkey.events = events;
    monkey.seed = seed;
    // The monkey's frames go through the same Step as the script's own, so a headless run lets
    // pending pictures land before each of them.
    monkey.step = [this] { Step(); };
    MonkeyReport report = RunMonkey(engine, *screen, *controller, monkey);
    Json line = State("monkey");
    line["events"] = report.events;
    line["frames"] = report.frames;
    line["passages"] = report.passages;
    line["mostObjects"] = report.mostObjects;
    line["pickerOpenings"] = report.pickerOpenings;
    line["passagesSeen"] = report.passagesSeen;
    // 3000 events in 1.5 seconds give 2000. A run too short to measure gives 0 instead of a
    // division by zero.
    line["eventsPerSecond"] =
        report.seconds > 0 ? std::llround(static_cast<double>(report.events) / report.seconds) : 0;
    line["framesPerSecond"] =
        report.seconds > 0 ? std::llround(static_cast<double>(report.frames) / report.seconds) : 0;
    if (!report.failure.empty()) {
      line["failure"] = report.failure;
    }
    // Printed before the failure is returned, so the counts reach the output even when a rule was
    // broken.
    Emit(line);
    if (!report.failure.empty()) {
      return Failure{ScriptGameFailed, "monkey: " + report.failure};
    }
    return std::nullopt;
  }

  // What a player could tap now, chosen at random: the picker's Pick while it is open, the close
  // control of an open panel, a choice, and a restart where the story ends.
  Result Random(long long taps, std::uint64_t seed) {
    // The C++ standard fixes this generator's sequence, and the picks below use plain % instead of
    // a library distribution, so the same screens and seed give the same taps with any standard
    // library.
    std::mt19937_64 random(seed);
    for (long long i = 0; i < taps; ++i) {
      if (auto failure = WaitIdle()) {
        return failure;
      }
      Result result;
      engine.Layout();
      std::vector<Platform::Button*> reachable = engine.ReachableButtons();
      // The order follows what lies on top: a dialog over the game, then the picker, then an open
      // panel, then the choices. A restart is left for a screen that offers none of these.
      if (Platform::Button* dialog = CoveringDialogButton(reachable, random)) {
        result = Tap(dialog, "a button of the dialog over the game");
      } else if (PickerUsable(*screen)) {
        result = Tap(screen->pickButton, "the picker's pick");
      } else if (!screen->OpenPanels().empty()) {
        result = Close();
      } else if (std::vector<Cell*> visible = VisibleChoices(*screen); !visible.empty()) {
        std::size_t index = static_cast<std::size_t>(random() % visible.size());
        result = Tap(visible[index], "choice " + std::to_string(index + 1));
      } else {
        result = Restart();
      }
      if (result) {
        return result;
      }
      Step(); // a player's next tap comes in a later frame
    }
    return std::nullopt;
  }

  // A dialog that is not part of the game screen (the rating dialog, an ad) covers the choices:
  // one of its buttons, at random, or null when nothing of the kind is on top.
  Platform::Button* CoveringDialogButton(const std::vector<Platform::Button*>& reachable,
                                         std::mt19937_64& random) const {
    // What the walk would tap on the game screen: Pick, the open panels' controls, the choices.
    std::vector<Platform::Button*> wanted;
    // These tests should match the cases in Random. A control that Random taps but this list
    // leaves out could be reachable while the walk is still taken to be covered.
    if (PickerUsable(*screen)) {
      wanted.push_back(screen->pickButton);
    }
    for (const App::GameScreen::Panel& panel : screen->Panels()) {
      if (panel.close != nullptr && panel.close->activeInHierarchy()) {
        wanted.push_back(panel.close);
      }
    }
    for (Cell* cell : VisibleChoices(*screen)) {
      wanted.push_back(cell);
    }
    if (wanted.empty()) {
      wanted.push_back(screen->menuButton); // at an ending the walk restarts through the menu
    }
    for (Platform::Button* button : wanted) {
      // One reachable control is enough to show that no dialog is in the way, and null sends
      // Random on to its own cases.
      if (std::find(reachable.begin(), reachable.end(), button) != reachable.end()) {
        return nullptr;
      }
    }
    std::vector<Platform::Button*> others;
    for (Platform::Button* button : reachable) {
      // The game's own buttons are left out, since a panel that is still sliding can also make the
      // wanted ones unreachable. Null then lets the ordinary Tap wait for the slide to end.
      if (!IsScreenButton(button)) {
        others.push_back(button);
      }
    }
    if (others.empty()) {
      return nullptr;
    }
    return others[static_cast<std::size_t>(random() % others.size())];
  }

  // A button added to the game screen has to be added here too. Otherwise the random walk may take
  // it for part of a foreign dialog and tap it.
  bool IsScreenButton(const Platform::Button* button) const {
    const GameScreen& g = *screen;
    for (Cell* cell : g.cells) {
      if (button == cell) {
        return true;
      }
    }
    for (const Platform::Button* own :
         {g.diamondsButton, g.menuButton, g.historyButton, g.freeDiamondButton,
          g.diamondsCloseButton, g.firstLaunchCloseButton, g.restartButton, g.eraseButton,
          g.termsButton, g.privacyButton, g.menuCloseButton, g.confirmYesButton, g.confirmNoButton,
          g.historyCloseButton, g.backButton, g.pickButton, g.noticeCloseButton}) {
      if (button == own) {
        return true;
      }
    }
    return false;
  }

  // Taps `button` once a player could: when no transition runs and nothing covers it.
  Result Tap(Platform::Button* button, const std::string& what) {
    // Screens can lack a control, so callers pass the pointer on unchecked and leave the message
    // to this line.
    if (button == nullptr) {
      return Bad(what + " is not on this screen");
    }
    // Tested before the wait, so that the message names the control and not the transition.
    if (hidden) {
      return Bad(what + " cannot be tapped while the game is hidden; show it first");
    }
    if (auto failure = WaitIdle()) {
      return failure;
    }
    // Each round lays out the screen and looks again, then runs a frame. After about 300 frames, 5
    // seconds of game time, the move fails.
    for (int frame = 0; !Reachable(*button); ++frame) {
      if (frame > static_cast<int>(ButtonPatienceSeconds / FrameSeconds)) {
        return Bad(what + " cannot be tapped now");
      }
      Step();
    }
    engine.Click(*button);
    return std::nullopt;
  }

  bool Reachable(const Platform::Button& button) {
    engine.Layout(); // a panel opened by the last tap covers what is beneath it from now on
    std::vector<Platform::Button*> reachable = engine.ReachableButtons();
    return std::find(reachable.begin(), reachable.end(), &button) != reachable.end();
  }

  Result WaitIdle() {
    if (hidden && controller->TransitionRunning()) {
      // Game time stands still while the game is hidden: the transition would never end.
      return Bad("the game is hidden while a passage transition runs; show it first");
    }
    auto began = Clock::now();
    // An opening picker counts as busy because its buttons are not taken until it has opened. A
    // closing one does not hold up the wait.
    while (controller->TransitionRunning() || PickerOpening(*screen)) {
      // The limit is in real time, because pictures are decoded on workers that do not follow the
      // game's clock.
      if (Clock::now() - began > Patience()) {
        return Failure{ScriptGameFailed, "a passage transition did not end"};
      }
      Step();
      std::this_thread::yield(); // a picture may be decoding on a worker
    }
    return std::nullopt;
  }

  void Wait(double seconds) {
    // Rounded to the nearest frame: 0.5 seconds run 30 frames, and 0.004 seconds run none.
    auto frames = static_cast<long long>(std::llround(seconds / FrameSeconds));
    for (long long i = 0; i < frames; ++i) {
      Step();
    }
  }

  // The Runner's waits and moves advance the game through here. A caller's callback runs the whole
  // frame itself; without one, loads are settled first and then the engine takes a step.
  void Step() {
    if (options.step) {
      options.step();
    } else {
      SettleLoads();
      engine.Step();
    }
  }

  // On the virtual clock a picture would otherwise arrive after however many frames the decode
  // happened to take: let pending loads land first, with game time standing still, so a headless
  // run gives the same lines every time.
  void SettleLoads() {
    // Running out of patience is not a failure here: the frame simply goes ahead with the loads
    // still pending.
    auto began = Clock::now();
    while (engine.Assets().PendingLoads() > 0 && Clock::now() - began < Patience()) {
      // A load ends with work handed to the main thread, which this call runs. When there was
      // none, a short sleep leaves the processor to the workers.
      if (engine.Tasks().DrainMain() == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }

  // Boot's work on the workers (the dependency check, the token, the remote configuration) takes
  // however long the machine takes. Headless, wait for it in real time with game time standing
  // still, so that the same script reaches its first move at the same game time every run.
  void SettleBackgroundWork() {
    if (options.step) {
      return; // a window keeps real time anyway
    }
    auto began = Clock::now();
    while (Clock::now() - began < Patience()) {
      std::size_t ran = engine.Tasks().DrainMain();
      // Idle alone is not enough: what was just run on the main thread may have started new work.
      // Quiet counts only after a pass that ran nothing.
      if (engine.Tasks().Idle() && ran == 0) {
        return;
      }
      if (ran == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }

  Json State(std::string_view event) const { return ScriptState(*screen, *controller, event); }
  void Print(std::string_view event) { Emit(State(event)); }
  void Emit(const Json& line) {
    // No indentation, so each event is one line, and a flush after it, so a program reading along
    // sees it at once. Broken UTF-8 is replaced instead of making dump throw.
    out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
  }

  Failure Bad(const std::string& message) const { return Failure{ScriptBadMove, message}; }
  int Fail(const Failure& failure) {
    // A failure before the first move is read, such as a game that does not start, is reported
    // with line number 0.
    errors << options.scriptName << ":" << lineNumber << ": " << failure.message << '\n';
    return failure.code;
  }

  using Clock = std::chrono::steady_clock;
  std::chrono::duration<double> Patience() const {
    return std::chrono::duration<double>(options.patienceSeconds);
  }

  Platform::Engine& engine;
  const std::function<GameScreen*()>& findScreen;
  std::ostream& out;
  const ScriptOptions& options;
  std::ostream& errors;
  GameScreen* screen = nullptr;
  MainViewController* controller = nullptr;
  MainViewController::Observer previousObserver;
  int lineNumber = 0;
  bool hidden = false;
};

} // namespace

// Gathers what the player sees and the numbers behind it into one object. Labels and images that
// the screen lacks become null, so their keys are still there; "error" appears only with a story
// error, and "music" and "sounds" only with a soundtrack. Json sorts its keys, so the order of the
// assignments does not show in the output.
Json ScriptState(const GameScreen& screen, const MainViewController& controller,
                 std::string_view event) {
  Json state;
  state["event"] = std::string(event);
  state["currentLevel"] = Text(controller.currentLevel);
  state["money"] = controller.money;
  state["diamonds"] = controller.diamonds;
  state["audience"] = controller.audience;
  state["subscribers"] = controller.subscribers;
  state["rating"] = Number(controller.rating);
  state["ratingText"] = LabelText(screen.ratingLabel);
  state["ratingColour"] =
      screen.ratingLabel != nullptr ? Json(ColourName(screen.ratingLabel->color)) : Json(nullptr);
  state["moneyText"] = LabelText(screen.moneyLabel);
  state["name"] = LabelText(screen.nameText);
  state["text"] = LabelText(screen.mainText);
  state["shown"] = screen.mainText != nullptr ? Text(screen.mainText->Shown()) : Json(nullptr);

  Json portrait;
  portrait["left"] = SlotKey(screen.leftPortrait, true);
  portrait["right"] = SlotKey(screen.rightPortrait, false);
  portrait["last"] = screen.character != nullptr && screen.character->pastType
                         ? Text(*screen.character->pastType)
                         : Json(nullptr);
  state["portrait"] = portrait;
  state["background"] =
      screen.backgroundImage != nullptr ? PictureKey(screen.backgroundImage->sprite) : nullptr;

  Json buttons = Json::array();
  // The same list that choose counts in, so the first entry of "buttons" is choice 1.
  for (const Cell* cell : VisibleChoices(screen)) {
    buttons.push_back({{"caption", LabelText(cell->cellText)},
                       {"type", cell->cellType == CellType::Info_Link ? "Info_Link" : "Default"},
                       {"link", Text(cell->link)},
                       {"info_link", Text(cell->info_link)}});
  }
  state["buttons"] = buttons;

  Json panels = Json::object();
  std::vector<std::string> open = screen.OpenPanels();
  for (const App::GameScreen::Panel& panel : screen.Panels()) {
    // Each panel gets an entry, true or false, so a closed panel can be told from one the screen
    // does not have.
    panels[panel.name] = std::find(open.begin(), open.end(), panel.name) != open.end();
  }
  state["panels"] = panels;

  // The picker turns null as soon as it starts to close, though it may still be sliding out.
  if (PickerUsable(screen)) {
    Json rows = Json::array();
    for (const UI::ScreenplayCell* row : screen.screenplay->cells) {
      rows.push_back({{"name", LabelText(row->name)}, {"text", LabelText(row->text)}});
    }
    Json picture = nullptr;
    // An image object that is switched off may still hold a sprite, so its picture counts only
    // while it is active.
    if (screen.screenplay != nullptr && screen.screenplay->screenplayImage != nullptr &&
        screen.screenplay->screenplayImage->activeSelf()) {
      picture = PictureKey(screen.screenplay->screenplayImage->sprite);
    }
    state["picker"] = {{"rows", rows}, {"picture", picture}};
  } else {
    state["picker"] = nullptr;
  }
  state["scenesCount"] = controller.scenesCount;
  AddConsequenceState(state, screen);
  state["saved"] = !controller.SaveProblem().has_value();
  state["notice"] = screen.noticePanel != nullptr && screen.noticePanel->activeSelf()
                        ? LabelText(screen.noticeText)
                        : Json(nullptr);
  state["banner"] = screen.saveBanner != nullptr && screen.saveBanner->activeSelf()
                        ? LabelText(screen.saveBannerText)
                        : Json(nullptr);
  state["storyError"] = screen.storyErrorCard != nullptr && screen.storyErrorCard->activeSelf()
                            ? LabelText(screen.storyErrorText)
                            : Json(nullptr);
  if (screen.soundtrack != nullptr) {
    const std::string& music = screen.soundtrack->Music();
    state["music"] = music.empty() ? Json(nullptr) : Json(music);
    // The saved, refused and other event lines are built here too and take the sounds with them,
    // so a later "state" line lists only what was played since.
    state["sounds"] = screen.soundtrack->TakeSounds(); // those since the last state line
  }
  if (controller.StoryError()) {
    state["error"] = *controller.StoryError();
  }
  return state;
}

int RunScript(Platform::Engine& engine, const std::function<GameScreen*()>& screen,
              std::istream& moves, std::ostream& out, const ScriptOptions& options) {
  // Being local, the runner gives the controller its earlier observer back on every way out,
  // failures included.
  Runner runner(engine, screen, out, options);
  return runner.Run(moves);
}

int RunScript(Platform::Engine& engine, GameScreen& screen, std::istream& moves, std::ostream& out,
              const ScriptOptions& options) {
  // Kept in a named local because the Runner holds only a reference to the finder, which must last
  // until the call returns.
  std::function<GameScreen*()> fixed = [&screen] { return &screen; };
  return RunScript(engine, fixed, moves, out, options);
}

} // namespace Orvanel::App
