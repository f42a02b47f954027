#include "story_map.hpp"

#include <gvc.h>

#include <memory>
#include <vector>

#include "platform/text.hpp"
#include "story/info_engine.hpp"

namespace Orvanel::Tools {

namespace {

// A DOT string literal.
std::string Literal(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Signed(std::int32_t value) {
  return (value > 0 ? "+" : "") + std::to_string(value);
}

std::string NodeLabel(const GraphPassage& passage) {
  const Story::JSON::LevelType& record = *passage.record;
  std::string label = passage.named ? passage.name : "(no name)";
  std::vector<std::string> facts;
  if (!passage.character.empty()) {
    facts.push_back("speaker: " + passage.character);
  }
  if (!passage.background.empty()) {
    facts.push_back("background: " + passage.background);
  }
  std::string costs;
  if (record.money != 0) {
    costs += "money " + Signed(record.money);
  }
  if (record.diamonds != 0) {
    costs += (costs.empty() ? "" : ", ") + std::string("diamonds ") + Signed(record.diamonds);
  }
  if (!costs.empty()) {
    facts.push_back(costs);
  }
  for (const std::string& fact : facts) {
    label += "\n" + fact;
  }
  return label;
}

bool InfoPassageThere(const Story::LoadedDocument& book, const std::string& name) {
  Story::JSON::Info::InfoEngine rows;
  rows.SetUpText(Platform::ToUtf16(name), book);
  return !rows.Indicator().empty();
}

} // namespace

std::string StoryDot(const MapInput& input) {
  const StoryGraph& graph = *input.graph;
  const std::vector<bool> linked = LinkedFromStart(graph);
  std::string dot = "digraph story {\n";
  dot += "  label=" + Literal(input.title) + ";\n  labelloc=t;\n  rankdir=TB;\n";
  dot += "  graph [fontname=\"DejaVu Sans\", nodesep=0.25, ranksep=0.45];\n";
  dot += "  node [shape=box, style=\"rounded,filled\", fillcolor=\"#f4f1ea\", "
         "fontname=\"DejaVu Sans\", fontsize=10];\n";
  dot += "  edge [fontname=\"DejaVu Sans\", fontsize=8, color=\"#555555\"];\n";
  std::vector<std::string> missing;
  for (std::size_t p = 0; p < graph.passages.size(); ++p) {
    const GraphPassage& passage = graph.passages[p];
    if (input.own != nullptr && p < input.own->size() && (*input.own)[p]) {
      continue;
    }
    std::string attributes = "label=" + Literal(NodeLabel(passage));
    if (passage.Ending()) {
      attributes += ", peripheries=2, fillcolor=\"#d9ead3\"";
    }
    if (p == graph.start) {
      attributes += ", fillcolor=\"#cfe2f3\", penwidth=2";
    }
    if (!linked[p]) {
      attributes += ", fillcolor=\"#e0e0e0\", fontcolor=\"#888888\", color=\"#aaaaaa\"";
    }
    dot += "  p" + std::to_string(p) + " [" + attributes + "];\n";
  }
  for (std::size_t p = 0; p < graph.passages.size(); ++p) {
    if (input.own != nullptr && p < input.own->size() && (*input.own)[p]) {
      continue;
    }
    for (const GraphChoice& choice : graph.passages[p].choices) {
      std::string to;
      std::string attributes = "label=" + Literal(choice.caption);
      if (choice.target == NoPassage) {
        to = "m" + std::to_string(missing.size());
        missing.push_back(choice.targetName);
        attributes += ", color=red, fontcolor=red";
      } else {
        to = "p" + std::to_string(choice.target);
      }
      if (choice.picker) {
        attributes += ", style=dashed";
        if (input.info != nullptr && !InfoPassageThere(*input.info, choice.infoLink)) {
          attributes += ", color=orange, fontcolor=orange";
          attributes += ", xlabel=" + Literal("no info passage " + choice.infoLink);
        }
      }
      if (!linked[p]) {
        attributes += ", color=\"#aaaaaa\", fontcolor=\"#888888\"";
      }
      dot += "  p" + std::to_string(p) + " -> ";
      dot += to;
      dot += " [" + attributes + "];\n";
    }
  }
  for (std::size_t m = 0; m < missing.size(); ++m) {
    dot += "  m" + std::to_string(m) + " [label=" + Literal("missing: " + missing[m]) +
           ", color=red, fontcolor=red, fillcolor=white, style=\"dashed,filled\"];\n";
  }
  dot += "}\n";
  return dot;
}

Rendered RenderMap(const std::string& dot, const std::string& format) {
  // The library keeps its plugins and state in one context per render.
  std::unique_ptr<GVC_t, int (*)(GVC_t*)> context(gvContext(), gvFreeContext);
  if (context == nullptr) {
    return {.error = "the graph layout library could not start"};
  }
  std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(agmemread(dot.c_str()), agclose);
  if (graph == nullptr) {
    return {.error = "the graph layout library could not read the map"};
  }
  if (gvLayout(context.get(), graph.get(), "dot") != 0) {
    return {.error = "the graph layout library could not lay the map out"};
  }
  char* data = nullptr;
  unsigned int length = 0;
  const int rendered = gvRenderData(context.get(), graph.get(), format.c_str(), &data, &length);
  Rendered result;
  if (rendered != 0 || data == nullptr) {
    result.error = "the graph layout library could not draw the map as " + format;
  } else {
    result.data = std::string(data, length);
  }
  if (data != nullptr) {
    gvFreeRenderData(data);
  }
  gvFreeLayout(context.get(), graph.get());
  return result;
}

} // namespace Orvanel::Tools
