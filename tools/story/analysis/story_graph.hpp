#pragma once
// The story as the player meets it: each passage with the choices its screen shows (at most the
// number of choice buttons, in story order), where each choice leads and whether it opens a picker.
#include <cstdint>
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
  const Story::JSON::LevelType* record = nullptr;
  std::vector<GraphChoice> choices; // the choices on screen
  std::size_t hiddenChoices = 0;    // links beyond the last button: no player sees them
  // An ending has no choices: the story ends there and the player restarts from the menu.
  bool Ending() const { return record != nullptr && record->links.empty(); }
};

struct StoryGraph {
  std::vector<GraphPassage> passages; // in document order, as the passage table
  std::uint32_t start = NoPassage;    // the passage named "Start"
  // The records the passages point to: the table's, without their display text, which no walk
  // of the graph reads (a long story's texts would otherwise all be held in UTF-16 at once).
  std::shared_ptr<const std::vector<Story::JSON::LevelType>> records;
};

StoryGraph BuildGraph(const Story::JSON::LevelTable& table);

// Passages a chain of choices leads to from "Start", costs aside.
std::vector<bool> LinkedFromStart(const StoryGraph& graph);

} // namespace Orvanel::Tools
