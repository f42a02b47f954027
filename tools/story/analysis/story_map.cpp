/*
 * Writes the story graph as DOT text and has Graphviz draw it. StoryDot writes the settings, the
 * nodes, the edges, and last a node for each missing target collected along the edges. Node names
 * are built from indexes, p for passages and m for missing targets, so story text appears only
 * inside quoted literals. DrawnAtPositions chooses between Twine's positions and a ranked layout;
 * RenderMap sees only the text, so its caller passes that same answer on as the placed flag.
 */
#include "story_map.hpp"

#include <gvc.h>

#include <cstdio>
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
    // A backslash is doubled because Graphviz reads escapes in labels: a plain \N in a caption
    // would be replaced by the node's name.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // The cast matters where char is signed: without it the bytes of non-ASCII UTF-8 letters
      // would be negative and turn into spaces.
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// 5 gives "+5", -5 gives "-5" and 0 gives "0".
std::string Signed(std::int32_t value) {
  return (value > 0 ? "+" : "") + std::to_string(value);
}

// Lines are joined with real newlines, so the result must go through Literal before it enters the
// DOT text. Money -5 and diamonds 2 give the line "money -5, diamonds +2".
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

// Asks a fresh info engine to set the passage up, as the playtest command does; an empty indicator
// afterwards counts as no such passage.
bool InfoPassageThere(const Story::LoadedDocument& book, const std::string& name) {
  Story::JSON::Info::InfoEngine rows;
  rows.SetUpText(Platform::ToUtf16(name), book);
  return !rows.Indicator().empty();
}

// Without a list, or for an index past its end, the passage is drawn.
bool Drawn(const MapInput& input, std::size_t p) {
  return input.own == nullptr || p >= input.own->size() || !(*input.own)[p];
}

// Twine's map in points: a card's corner 1.5 points a pixel from the corner of the canvas (cards
// 100 pixels wide stand 150 apart there, room for a name of some 25 letters), y upwards, at the
// card's middle.
constexpr double PointsPerPixel = 1.5;
constexpr double HalfCard = 50 * PointsPerPixel;

// The closing exclamation mark tells neato to keep the node at that point.
std::string Pos(double x, double y) {
  char text[64];
  std::snprintf(text, sizeof text, "\"%.1f,%.1f!\"", x, y);
  return text;
}

std::string PassagePos(const MapPoint& point) {
  return Pos(point.x * PointsPerPixel + HalfCard, -(point.y * PointsPerPixel + HalfCard));
}

} // namespace

bool DrawnAtPositions(const MapInput& input) {
  // Positions are looked up by passage index, so a list of another length cannot be used.
  if (input.positions == nullptr || input.positions->size() != input.graph->passages.size()) {
    return false;
  }
  bool any = false;
  for (std::size_t p = 0; p < input.graph->passages.size(); ++p) {
    if (Drawn(input, p)) {
      // One drawn passage without a position gives up Twine's layout for the whole map; passages
      // left out of the map do not matter. A map that draws nothing also answers false.
      if (!(*input.positions)[p]) {
        return false;
      }
      any = true;
    }
  }
  return any;
}

std::string StoryDot(const MapInput& input) {
  const StoryGraph& graph = *input.graph;
  const std::vector<bool> linked = LinkedFromStart(graph);
  const bool placed = DrawnAtPositions(input);
  std::string dot;
  if (placed) {
    // Laid out where Twine placed the passages; a layout of its own would lose that.
    dot += "// The passages stand where Twine placed them: draw with neato -n.\n";
  }
  dot += "digraph story {\n";
  dot += "  label=" + Literal(input.title) + ";\n  labelloc=t;\n";
  const std::string size = std::to_string(MaxDrawingInches);
  dot += "  size=\"" + size + "," + size + "\";\n";
  if (placed) {
    dot += "  layout=neato;\n  inputscale=72;\n  splines=false;\n";
  } else {
    // Passages no choice joins to the rest would all stand in the first rank, one long row:
    // the parts of the graph are packed side by side and row by row instead.
    dot += "  rankdir=TB;\n  pack=true;\n  packmode=\"array_u\";\n";
  }
  dot += "  graph [fontname=\"DejaVu Sans\", nodesep=0.25, ranksep=0.45];\n";
  dot += "  node [shape=box, style=\"rounded,filled\", fillcolor=\"#f4f1ea\", "
         "fontname=\"DejaVu Sans\", fontsize=10];\n";
  dot += "  edge [fontname=\"DejaVu Sans\", fontsize=8, color=\"#555555\"];\n";
  std::vector<std::string> missing;
  std::vector<std::string> missingPos; // below the passage whose choice names it, side by side
  for (std::size_t p = 0; p < graph.passages.size(); ++p) {
    const GraphPassage& passage = graph.passages[p];
    if (!Drawn(input, p)) {
      continue;
    }
    std::string attributes = "label=" + Literal(NodeLabel(passage));
    if (placed) {
      attributes += ", pos=" + PassagePos(*(*input.positions)[p]);
    }
    // When an attribute is repeated in a list, the last one wins. A start passage that is also an
    // ending therefore keeps its double frame but takes the start colour, and an unlinked ending
    // turns grey.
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
    if (!Drawn(input, p)) {
      continue;
    }
    std::size_t missingHere = 0;
    for (const GraphChoice& choice : graph.passages[p].choices) {
      std::string to;
      std::string attributes = "label=" + Literal(choice.caption);
      if (choice.target == NoPassage) {
        // Each broken choice gets a node of its own, even when two choices name the same missing
        // passage. The number is the entry's index in the list, which the last loop uses again.
        to = "m" + std::to_string(missing.size());
        missing.push_back(choice.targetName);
        if (placed) {
          const MapPoint& from = *(*input.positions)[p];
          // The first missing node stands 2.5 half cards, 187.5 points, below the middle of its
          // passage's card, and each further one 150 points to the right. For a passage at (0, 0)
          // they land at (75, -262.5), (225, -262.5) and so on.
          missingPos.push_back(Pos(from.x * PointsPerPixel + HalfCard +
                                       static_cast<double>(missingHere) * 2 * HalfCard,
                                   -(from.y * PointsPerPixel + 3.5 * HalfCard)));
          ++missingHere;
        }
        attributes += ", color=red, fontcolor=red";
      } else {
        to = "p" + std::to_string(choice.target);
      }
      if (choice.picker) {
        attributes += ", style=dashed";
        // Without an info book the pickers are only dashed, not checked.
        if (input.info != nullptr && !InfoPassageThere(*input.info, choice.infoLink)) {
          attributes += ", color=orange, fontcolor=orange";
          attributes += ", xlabel=" + Literal("no info passage " + choice.infoLink);
        }
      }
      // Added last so that grey replaces the red or orange set above; the node of a missing target
      // stays red.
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
           ", color=red, fontcolor=red, fillcolor=white, style=\"dashed,filled\"";
    if (placed) {
      dot += ", pos=" + missingPos[m];
    }
    dot += "];\n";
  }
  dot += "}\n";
  return dot;
}

Rendered RenderMap(const std::string& dot, const std::string& format, bool placed) {
  // The library keeps its plugins and state in one context per render.
  std::unique_ptr<GVC_t, int (*)(GVC_t*)> context(gvContext(), gvFreeContext);
  if (context == nullptr) {
    return {.error = "the graph layout library could not start"};
  }
  // Declared after the context, so it is closed before the context is freed.
  std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(agmemread(dot.c_str()), agclose);
  if (graph == nullptr) {
    return {.error = "the graph layout library could not read the map"};
  }
  // "nop" is neato -n: the nodes stay at their pos, only the edges are drawn between them.
  if (gvLayout(context.get(), graph.get(), placed ? "nop" : "dot") != 0) {
    return {.error = "the graph layout library could not lay the map out"};
  }
  char* data = nullptr;
  unsigned int length = 0;
  const int rendered = gvRenderData(context.get(), graph.get(), format.c_str(), &data, &length);
  Rendered result;
  if (rendered != 0 || data == nullptr) {
    result.error = "the graph layout library could not draw the map as " + format;
  } else {
    // Copied by length, since PNG data holds zero bytes that would cut a C string short.
    result.data = std::string(data, length);
  }
  if (data != nullptr) {
    gvFreeRenderData(data);
  }
  // The layout belongs to both the graph and the context, so it is released by hand before their
  // owners close them on return.
  gvFreeLayout(context.get(), graph.get());
  return result;
}

} // namespace Orvanel::Tools
