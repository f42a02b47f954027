#pragma once
// The story as a graph: a node per passage (name, speaker, background, money and diamonds), an
// edge per choice (its caption; red when its target is missing, dashed when it opens a picker),
// endings drawn twice-framed and passages that no chain of choices reaches from "Start" greyed.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "map_positions.hpp"
#include "story/story_document.hpp"
#include "story_graph.hpp"

namespace Orvanel::Tools {

struct MapInput {
  const StoryGraph* graph = nullptr;
  std::string title;
  const Story::LoadedDocument* info = nullptr; // when given, pickers without an info passage show
  // Per passage, when given: the story format keeps it for itself (start-up code, a header, a
  // widget), so it is no passage of play and is left out.
  const std::vector<bool>* own = nullptr;
  // Per passage, when given: where Twine placed it. When every drawn passage has one the map
  // keeps them (see DrawnAtPositions); otherwise it is laid out by rank from "Start".
  const std::vector<std::optional<MapPoint>>* positions = nullptr;
};

// Whether the map keeps the passages where Twine placed them.
bool DrawnAtPositions(const MapInput& input);

// The most a drawing may measure, in inches each way: a larger one is drawn smaller. A PNG of
// that size at the library's 96 dots an inch is still some 7,700 pixels a side.
inline constexpr int MaxDrawingInches = 80;

// The graph in the DOT language.
std::string StoryDot(const MapInput& input);

struct Rendered {
  std::optional<std::string> data;
  std::string error;
};

// The most passages the layout is asked to draw: past about 16,000 ranks it runs out of its own
// tables and crashes, and well before that it takes minutes. A larger story's map is refused by
// name; its DOT text is still written.
inline constexpr std::size_t MaxDrawnPassages = 5000;

// The DOT text laid out and drawn by the graph layout library, as "svg" or "png": by rank, or,
// `placed`, at the positions the nodes carry (the layout only draws the edges between them).
Rendered RenderMap(const std::string& dot, const std::string& format, bool placed = false);

} // namespace Orvanel::Tools
