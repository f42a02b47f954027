#pragma once
// The endings of a story: the passages without links that some route of choices from "Start"
// reaches (following the game's first-match lookup). A passage no route reaches is no ending the
// player can find, so it is not counted.
#include <string>
#include <vector>

#include "story/level_type.hpp"

namespace Orvanel::Story::JSON {

// The names of those passages in document order, each once.
std::vector<std::u16string> ReachableEndings(const LevelTable& table);

} // namespace Orvanel::Story::JSON
