#pragma once
// A seeded monkey for scripted play: input events that do not wait for the screen to be idle
// (pointer taps on buttons or anywhere on the stage, the game's keys, double taps 0 to 150 ms
// apart, several at random moments within one frame), with the game's rules checked after
// every frame:
// - the picker shows the rows and the picture of the option it was opened for, exactly once,
//   and that option is one the passage on screen offers;
// - each passage change follows a link of the passage that was on screen (or a restart);
// - money and diamonds change only by the costs of the passage chosen, a restart or erase, or
//   an ad reward;
// - the number of live objects stays bounded;
// - no passage change starts while another runs;
// - a tap on a choice during a passage change changes nothing (it does not hurry the change);
// - Enter (or Space) does what its badge says, wherever the focus ring is;
// - the backlog never runs ahead of the save;
// - the time played grows with the wall clock, never faster.
// `events` counts every input event delivered, the second taps of double taps included.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine.hpp"

namespace Orvanel::Story::ViewController::MainVC {
class MainViewController;
}

namespace Orvanel::App {

struct GameScreen;

struct MonkeyOptions {
  long long events = 0;
  std::uint64_t seed = 0;
  std::function<void()> step; // runs one frame
};

struct MonkeyReport {
  long long events = 0;
  long long frames = 0;
  long long passages = 0; // passage changes saved
  double seconds = 0;     // real time the run took
  std::size_t mostObjects = 0;
  long long pickerOpenings = 0;
  std::size_t passagesSeen = 0; // different passages on screen
  std::string failure;          // empty: every rule held after every frame
};

MonkeyReport RunMonkey(Platform::Engine& engine, GameScreen& screen,
                       Story::ViewController::MainVC::MainViewController& controller,
                       const MonkeyOptions& options);

} // namespace Orvanel::App
