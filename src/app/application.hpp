#pragma once
// The game's command line and run loop:
//   orvanel [--front window|terminal|headless] [--story F] [--info F] [--assets DIR] [--data DIR]
//           [--locale L] [--config F] [--set name=value]... [--script F] [--dev] [--watch]
//           [--screenshot F] [--frames N] [--window-size WxH] [--show-save]
//           [--erase-progress [--yes]] [--show-config] [--show-events]
// It opens the data folder (exit 2 when it cannot), attaches the log, reads the settings, picks
// the front end (the window falls back to the terminal when there is no display), builds the
// engine and runs frames until the player quits.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/front_ends.hpp"
#include "platform/engine.hpp"
#include "platform/frontend.hpp"

namespace Orvanel::App {

struct Options {
  std::string front;            // empty: window, or headless for --script
  std::filesystem::path story;  // empty: the assets folder's story.json
  std::filesystem::path info;   // empty: the assets folder's info.json
  std::filesystem::path assets; // empty: DefaultAssetsFolder()
  std::filesystem::path data;   // empty: $XDG_DATA_HOME/orvanel
  std::optional<std::string> locale;
  std::optional<std::filesystem::path> config;
  std::vector<std::string> sets; // "name=value", in the order given
  std::filesystem::path script;
  bool dev = false;
  bool watch = false;               // read the story and the info book again when they change
  std::filesystem::path screenshot; // written when the game ends
  std::optional<int> frames;        // run this many frames, each exactly one frame period long
  std::string title;                // the window's title (empty: the game's name)
  int windowWidth = 0;              // 0: fit the display
  int windowHeight = 0;
  bool sample = false; // the engine's sample screen instead of the game
  bool showSave = false;
  bool showConfig = false;
  bool showEvents = false;
  bool eraseProgress = false;
  bool yes = false;
  bool noColour = false; // the terminal prints without colour (as NO_COLOR does)
};

struct CommandLine {
  Options options;
  std::optional<int> exitCode; // set: stop now (0 after --help, 2 after a mistake)
  std::string message;         // the help text, or the mistake naming the option
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The assets when --assets names none: an installed copy (../share/orvanel/assets from the
// program's folder), the repository's (up to four folders above the program, so build/bin and
// build-test/gcc/bin find it), or ./assets.
std::filesystem::path DefaultAssetsFolder();

// Frames one after another: input, the engine's frame, drawing; paced at the engine's target
// frame rate on the wall clock when the front end is real time.
class RunLoop {
public:
  // `fixedStep`: each frame advances the clock by exactly one frame period, so what frame N shows
  // does not depend on the machine (--frames, screenshots). Otherwise by the real time that passed
  // (at most a quarter second, so a stall does not jump the story ahead).
  RunLoop(Platform::Engine& engine, Platform::IFrontEnd& frontEnd, bool fixedStep);

  // One frame; false once the engine has been asked to quit.
  bool Frame();
  // Frames until quit, or until `frames` have run. Returns how many ran.
  std::uint64_t Run(std::optional<int> frames);

private:
  Platform::Ticks FramePeriod() const;
  void Pace();

  Platform::Engine& engine;
  Platform::IFrontEnd& frontEnd;
  bool fixedStep;
  std::int64_t lastFrameMicros;
  std::int64_t nextFrameMicros;
};

// The game's command line. Returns the process exit code.
int Run(int argc, char** argv);

} // namespace Orvanel::App
