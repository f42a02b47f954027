#pragma once
// The endings of a story: the passages without links that some route of choices from "Start"
// reaches (following the game's first-match lookup). A passage no route reaches is no ending the
// player can find, so it is not counted.
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "story/level_type.hpp"

namespace Orvanel::Story::JSON {

// The names of those passages in document order, each once.
std::vector<std::u16string> ReachableEndings(const LevelTable& table);

// Which of `count` passages the routes from passage `start` reach, breadth first:
// `forEachTarget(at, reach)` calls `reach(next)` for every passage a choice of `at` leads to (a
// `next` of `count` or more leads nowhere).
template <class ForEachTarget>
std::vector<bool> ReachedFrom(std::size_t start, std::size_t count,
                              const ForEachTarget& forEachTarget) {
  std::vector<bool> seen(count, false);
  if (start >= count) {
    return seen;
  }
  std::deque<std::size_t> queue{start};
  seen[start] = true;
  while (!queue.empty()) {
    const std::size_t at = queue.front();
    queue.pop_front();
    forEachTarget(at, [&](std::size_t next) {
      if (next < count && !seen[next]) {
        seen[next] = true;
        queue.push_back(next);
      }
    });
  }
  return seen;
}

} // namespace Orvanel::Story::JSON
