#include "story_graph.hpp"

#include <deque>

#include "platform/text.hpp"
#include "story/story_check.hpp"

namespace Orvanel::Tools {

StoryGraph BuildGraph(const Story::JSON::LevelTable& table) {
  StoryGraph graph;
  graph.passages.resize(table.size());
  auto records = std::make_shared<std::vector<Story::JSON::LevelType>>();
  records->reserve(table.size()); // the passages point into it: it never grows past this
  for (std::size_t i = 0; i < table.size(); ++i) {
    Story::JSON::LevelType& record = records->emplace_back(table.Copy(i));
    std::u16string().swap(record.text);
    GraphPassage& passage = graph.passages[i];
    passage.record = &record;
    passage.named = record.name.has_value();
    passage.name = Platform::ToUtf8Or(record.name);
    const std::size_t shown = std::min(record.links.size(), Story::ChoiceButtons);
    passage.hiddenChoices = record.links.size() - shown;
    for (std::size_t c = 0; c < shown; ++c) {
      const Story::JSON::Links& link = record.links[c];
      GraphChoice choice{.caption = Platform::ToUtf8(link.name),
                         .targetName = Platform::ToUtf8(link.link)};
      const std::size_t target = table.IndexOf(link.link);
      if (target < table.size()) {
        choice.target = static_cast<std::uint32_t>(target);
      }
      if (c < record.info_link.size()) {
        choice.picker = true;
        choice.infoLink = Platform::ToUtf8(record.info_link[c]);
      }
      passage.choices.push_back(std::move(choice));
    }
  }
  graph.records = std::move(records);
  const std::size_t start = table.IndexOf(u"Start");
  if (start < table.size()) {
    graph.start = static_cast<std::uint32_t>(start);
  }
  return graph;
}

std::vector<bool> LinkedFromStart(const StoryGraph& graph) {
  std::vector<bool> reached(graph.passages.size(), false);
  if (graph.start == NoPassage) {
    return reached;
  }
  std::deque<std::uint32_t> queue{graph.start};
  reached[graph.start] = true;
  while (!queue.empty()) {
    const std::uint32_t at = queue.front();
    queue.pop_front();
    for (const GraphChoice& choice : graph.passages[at].choices) {
      if (choice.target != NoPassage && !reached[choice.target]) {
        reached[choice.target] = true;
        queue.push_back(choice.target);
      }
    }
  }
  return reached;
}

} // namespace Orvanel::Tools
