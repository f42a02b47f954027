/*
 * Builds a compact graph from the passage table and finds which passages its choices link to the
 * start. BuildGraph keeps the on-screen choices as UTF-8 text and resolves target names to
 * indexes, so a passage has the same index in the graph as in the table. Passages point into a
 * pool of number records that the graph owns through a shared pointer, so a record pointer is good
 * only while some copy of the graph holds that pool. LinkedFromStart follows the resolved indexes
 * and ignores costs.
 */
#include "story_graph.hpp"

#include <cstring>
#include <deque>
#include <map>
#include <tuple>

#include "platform/text.hpp"
#include "story/story_check.hpp"

namespace Orvanel::Tools {

namespace {

// The numbers of a passage, which is all its shared record holds.
using Numbers =
    std::tuple<std::int32_t, std::int32_t, std::uint32_t, std::int32_t, std::int32_t, std::int32_t>;

// Keying on the bits keeps the map's order strict even for a NaN rating; 0.0 and -0.0 get separate
// records.
std::uint32_t RatingBits(float rating) {
  std::uint32_t bits = 0; // the exact float, as a key
  std::memcpy(&bits, &rating, sizeof bits);
  return bits;
}

// The converter leaves room for the longest UTF-8 a text could take: kept for every name and
// caption of a long story, that room is most of the graph's memory.
std::string Fitted(std::string text) {
  text.shrink_to_fit();
  return text;
}

std::string Utf8(std::u16string_view text) {
  return Fitted(Platform::ToUtf8(text));
}

Numbers NumbersOf(const Story::JSON::LevelType& record) {
  return {record.money,    record.diamonds,    RatingBits(record.rating),
          record.audience, record.subscribers, record.timer};
}

} // namespace

StoryGraph BuildGraph(const Story::JSON::LevelTable& table) {
  StoryGraph graph;
  graph.passages.resize(table.size());
  // A deque: the passages point into it, and it grows without moving what it holds.
  auto records = std::make_shared<std::deque<Story::JSON::LevelType>>();
  std::map<Numbers, const Story::JSON::LevelType*> shared;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Story::JSON::LevelType record = table.Copy(i);
    GraphPassage& passage = graph.passages[i];
    auto [numbers, added] = shared.try_emplace(NumbersOf(record), nullptr);
    // The first passage with these numbers makes the record. Only the six numbers are copied, so
    // its links stay empty, and whether a passage is an ending must be read from the passage
    // itself.
    if (added) {
      Story::JSON::LevelType& kept = records->emplace_back();
      kept.money = record.money;
      kept.diamonds = record.diamonds;
      kept.rating = record.rating;
      kept.audience = record.audience;
      kept.subscribers = record.subscribers;
      kept.timer = record.timer;
      numbers->second = &kept;
    }
    passage.record = numbers->second;
    passage.ending = record.links.empty();
    passage.character = Utf8(record.character);
    passage.background = Utf8(record.background);
    passage.named = record.name.has_value();
    passage.name = Fitted(Platform::ToUtf8Or(record.name));
    // If there were 4 buttons, a passage with 6 links would show 4 choices and count 2 as hidden.
    const std::size_t shown = std::min(record.links.size(), Story::ChoiceButtons);
    passage.hiddenChoices = record.links.size() - shown;
    passage.choices.reserve(shown);
    for (std::size_t c = 0; c < shown; ++c) {
      const Story::JSON::Links& link = record.links[c];
      GraphChoice choice{.caption = Utf8(link.name), .targetName = Utf8(link.link)};
      const std::size_t target = table.IndexOf(link.link);
      // An index outside the table means no passage has that name; the target then stays
      // NoPassage.
      if (target < table.size()) {
        choice.target = static_cast<std::uint32_t>(target);
      }
      // Info links pair with links by position: with three links and one info link, only the first
      // choice is a picker.
      if (c < record.info_link.size()) {
        choice.picker = true;
        choice.infoLink = Utf8(record.info_link[c]);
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
  // Marked when queued, not when taken out, so a passage enters the queue once and loops in the
  // story end.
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
