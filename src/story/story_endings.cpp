/*
 * Walks the links breadth first from "Start", then scans the table from the top, so names come out
 * in table order and not in the order the walk met them.
 */
#include "story/story_endings.hpp"

#include <algorithm>
#include <deque>

namespace Orvanel::Story::JSON {

std::vector<std::u16string> ReachableEndings(const LevelTable& table) {
  std::vector<std::u16string> endings;
  const std::size_t start = table.IndexOf(u"Start");
  if (start == table.size()) {
    return endings;
  }
  std::vector<bool> seen(table.size(), false);
  std::deque<std::size_t> queue{start};
  seen[start] = true;
  while (!queue.empty()) {
    const std::size_t at = queue.front();
    queue.pop_front();
    for (const Links& link : table[at].links) {
      const std::size_t next = table.IndexOf(link.link);
      // IndexOf gives table.size() for an unknown target, so a dead link is skipped. Marking
      // before queueing lets a passage in once, which ends loops such as A to B to A.
      if (next < table.size() && !seen[next]) {
        seen[next] = true;
        queue.push_back(next);
      }
    }
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    const LevelType& passage = table[i];
    if (!seen[i] || !passage.links.empty() || !passage.name) {
      continue;
    }
    if (std::find(endings.begin(), endings.end(), *passage.name) == endings.end()) {
      endings.push_back(*passage.name);
    }
  }
  return endings;
}

} // namespace Orvanel::Story::JSON
