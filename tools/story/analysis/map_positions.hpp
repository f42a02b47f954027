#pragma once
// Where Twine placed each passage on its story map, as the file says: the published page's
// position attributes, Twee's header metadata, the JSON export's "position" and the JSON story's
// passage metadata. Twine's own map keeps them, so the drawing keeps the author's arrangement.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "story/story_document.hpp"
#include "story_graph.hpp"

namespace Orvanel::Tools {

// Twine's map coordinates: pixels from the top left corner of its canvas to the top left corner
// of the passage's card.
struct MapPoint {
  double x = 0;
  double y = 0;
};

// "412,189" (blanks allowed); none for anything else, negative or not finite numbers included.
std::optional<MapPoint> ReadMapPoint(std::string_view text);

// The positions the file gives, by passage name as written there.
std::unordered_map<std::string, MapPoint> FilePositions(std::string_view text,
                                                        const Story::LoadedDocument* loaded);

// Per passage of the graph, its position; a passage read as "Start" under another name in the
// file (Twine's start passage) finds its own.
std::vector<std::optional<MapPoint>>
GraphPositions(const StoryGraph& graph, const std::unordered_map<std::string, MapPoint>& byName,
               const std::string& startName);

} // namespace Orvanel::Tools
