#pragma once
// The story as the player meets it: each passage with the choices its screen shows (at most the
// number of choice buttons, in story order), where each choice leads and whether it opens a picker.
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "story/level_type.hpp"

namespace Orvanel::Tools {

inline constexpr std::uint32_t NoPassage = std::numeric_limits<std::uint32_t>::max();

struct GraphChoice {
  std::string caption;
  std::string targetName;
  std::uint32_t target = NoPassage; // the passage the game finds by that name, or NoPassage
  bool picker = false;              // the choice opens the picker; its Pick takes it
  std::string infoLink;             // the info passage of a picker choice
};

struct GraphPassage {
  std::string name; // empty for a passage without a name
  bool named = false;
  // An ending has no choices: the story ends there and the player restarts from the menu.
  bool ending = false;
  // What the choice rules and the walks read of the passage: its numbers (money, diamonds,
  // rating, audience, subscribers, timer), and nothing else. Passages with the same numbers share
  // one record.
  const Story::JSON::LevelType* record = nullptr;
  std::string character;            // the speaker shown, for the map
  std::string background;           // the same
  std::vector<GraphChoice> choices; // the choices on screen
  std::size_t hiddenChoices = 0;    // links beyond the last button: no player sees them
  bool Ending() const { return ending; }
};

struct StoryGraph {
  std::vector<GraphPassage> passages; // in document order, as the passage table
  std::uint32_t start = NoPassage;    // the passage named "Start"
  // The records the passages point to, one for each set of numbers the story holds: a long
  // story's records, copied whole, would take more memory than the rest of the graph.
  std::shared_ptr<const std::deque<Story::JSON::LevelType>> records;
};

StoryGraph BuildGraph(const Story::JSON::LevelTable& table);

// Passages a chain of choices leads to from "Start", costs aside.
std::vector<bool> LinkedFromStart(const StoryGraph& graph);

} // namespace Orvanel::Tools
