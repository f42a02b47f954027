/*
 * Turns short C++ lists of passages into the JSON that the story parser reads, and from there into
 * a level table and a graph. Parsing a list goes through the JSON text, so the tests use the real
 * parser and not a table built by hand. Analysis results give passages as indices, which Names
 * turns back into names for comparison.
 */
#pragma once
// Small stories written for one case each, parsed as the game parses them.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/story_graph.hpp"
#include "story/story_parser.hpp"

namespace Orvanel::AnalysisTest {

struct Link {
  std::string caption;
  std::string target;
};

struct PassageText {
  std::string name;
  std::string body; // macros and prose
  std::vector<Link> links;
};

inline std::string StoryJson(const std::vector<PassageText>& passages) {
  nlohmann::json list = nlohmann::json::array();
  for (const PassageText& passage : passages) {
    // Made an array explicitly: a passage without links must give [] and not null.
    nlohmann::json links = nlohmann::json::array();
    for (const Link& link : passage.links) {
      links.push_back({{"name", link.caption}, {"link", link.target}});
    }
    list.push_back({{"name", passage.name}, {"text", passage.body}, {"links", links}});
  }
  return nlohmann::json{{"passages", list}}.dump();
}

// The table and the graph over it (the graph points into the table).
struct ParsedStory {
  std::shared_ptr<const Story::JSON::LevelTable> table;
  Tools::StoryGraph graph;
};

inline ParsedStory Parse(const std::string& json) {
  Story::StoryParse parse = Story::ParseStory(json, "test.json");
  // The table is shared and not copied, so it stays at the same address when the result is
  // returned and the graph's pointers into it remain valid.
  ParsedStory story{.table = parse.table};
  if (story.table) {
    story.graph = Tools::BuildGraph(*story.table);
  }
  return story;
}

inline ParsedStory Parse(const std::vector<PassageText>& passages) {
  return Parse(StoryJson(passages));
}

inline std::vector<std::string> Names(const Tools::StoryGraph& graph,
                                      const std::vector<std::uint32_t>& passages) {
  std::vector<std::string> names;
  for (std::uint32_t p : passages) {
    names.push_back(graph.passages[p].name);
  }
  return names;
}

} // namespace Orvanel::AnalysisTest
