#pragma once
// Scripted play: the game driven by a file of moves, one per line, printing one JSON line per
// event (the game started, a passage saved, a choice refused, a reward, a state asked for, the
// end). It is how end-to-end tests and authors replay a route.
//
// Moves ("#" starts a comment):
//   choose N      tap the N-th visible choice button (from 1)
//   pick | back   the picker's Pick or Back
//   diamonds      open the diamonds panel;  free  its free-diamond button
//   close         close the open panel (the topmost one)
//   menu          open the menu;  restart  restart the story, confirmed
//   wait S        let S seconds pass (frames of 1/60 s)
//   jump NAME     the developer jump to a passage;  walk  the developer walk, to its end
//   key K         press a key (a letter, a digit, Enter, Esc): e.g. "key n" answers the rating
//                 dialog with "Not now"
//   hide | show   the game hidden and shown again
//   screenshot F  a picture of the screen (needs a front end that draws)
//   state         print the state
//   random N SEED N seeded random taps on what can be tapped (picking in the picker, any button
//                 of a dialog that covers the game)
//   tap N, press K, frame, monkey N SEED: moves that race, see script_runner.cpp
//   locate WHAT   print where "choice N", "close", "pick" or "back" is drawn (canvas units)
// A tap first waits until the running transition has ended. A move that cannot be made is an
// error naming the line: exit 3.
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine.hpp"

namespace Orvanel::Story::ViewController::MainVC {
class MainViewController;
}

namespace Orvanel::App {

struct GameScreen;

inline constexpr int ScriptOk = 0;
inline constexpr int ScriptGameFailed = 2; // the game did not start or stopped answering
inline constexpr int ScriptBadMove = 3;

struct ScriptOptions {
  std::string scriptName = "script"; // names the file in error lines
  // Runs one frame. Default: a fixed 1/60 s step of the virtual clock, as fast as it goes; a
  // window front end passes its own, which draws and keeps real time.
  std::function<void()> step;
  // Writes a picture of the screen to `file`; returns an empty text or what went wrong. Without
  // it, `screenshot` moves fail.
  std::function<std::string(const std::string& file)> screenshot;
  std::ostream* errors = nullptr; // default: standard error
  // Real seconds a wait for the game (start, a transition, a button) may take before giving up.
  double patienceSeconds = 120;
};

// `screen` yields the game screen once it exists (null until the screen "Game" is built).
int RunScript(Platform::Engine& engine, const std::function<GameScreen*()>& screen,
              std::istream& moves, std::ostream& out, const ScriptOptions& options = {});
int RunScript(Platform::Engine& engine, GameScreen& screen, std::istream& moves, std::ostream& out,
              const ScriptOptions& options = {});

// One state line, as printed for `event`.
nlohmann::json ScriptState(const GameScreen& screen,
                           const Story::ViewController::MainVC::MainViewController& controller,
                           std::string_view event);

} // namespace Orvanel::App
