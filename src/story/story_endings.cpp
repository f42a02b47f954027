/*
 * Finds the endings by letting ReachedFrom walk outward from "Start", then keeping the reached
 * passages that have a name and no links.
 */
#include "story/story_endings.hpp"

#include <algorithm>

#include "story/story_check.hpp"

namespace Orvanel::Story::JSON {

std::vector<std::u16string> ReachableEndings(const LevelTable& table) {
  std::vector<std::u16string> endings;
  const std::size_t start = table.IndexOf(u"Start");
  // IndexOf gives table.size() for a name it does not find. Without "Start" there are no endings,
  // and a link to nowhere passes that same value to reach, which ignores it.
  if (start == table.size()) {
    return endings;
  }
  const std::vector<bool> seen =
      ReachedFrom(start, table.size(), [&table](std::size_t at, const auto& reach) {
        // Only the choices that have a button: the player never sees the rest.
        const std::vector<Links>& links = table[at].links;
        for (std::size_t k = 0; k < links.size() && k < ChoiceButtons; ++k) {
          reach(table.IndexOf(links[k].link));
        }
      });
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
