/*
 * Reads where passages sit on the story map from a story's source text and matches those points to
 * a passage graph. FilePositions picks a reader by the text's form and collects points by passage
 * name; GraphPositions then looks the names up in the graph's order. Whatever the form, a point
 * counts only if both coordinates are finite and not negative. Anything else is left out without
 * an error, so a passage may end up with no point.
 */
#include "map_positions.hpp"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "story/story_sources.hpp"
#include "story/twine_html.hpp"

namespace Orvanel::Tools {

namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The whole trimmed text must be the number: "412" passes, "412px" does not, since parsing stops
// at the p. Trimming comes first because from_chars does not skip leading blanks, and the finite
// check is needed because it accepts "inf" and "nan".
std::optional<double> Number(std::string_view text) {
  text = Trimmed(text);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value) || value < 0) {
    return std::nullopt;
  }
  return value;
}

void Add(std::unordered_map<std::string, MapPoint>& positions, const std::string& name,
         const std::optional<MapPoint>& point) {
  if (point) {
    // emplace keeps the first point stored for a name, so a later duplicate changes nothing.
    positions.emplace(name, *point);
  }
}

// A JSON value that is a number or a string holding one.
std::optional<double> JsonNumber(const nlohmann::json& value) {
  if (value.is_number()) {
    const double number = value.get<double>();
    return std::isfinite(number) && number >= 0 ? std::optional<double>(number) : std::nullopt;
  }
  return value.is_string() ? Number(value.get_ref<const std::string&>()) : std::nullopt;
}

// The JSON export: "position": {"x": "412", "y": "189"}. Twine's JSON story: "metadata":
// {"position": "412,189"}.
void ReadJson(std::string_view text, std::unordered_map<std::string, MapPoint>& positions) {
  // With exceptions off, malformed text gives a discarded value, which is no object and so ends in
  // the return below.
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (!root.is_object() || !root.contains("passages") || !root["passages"].is_array()) {
    return;
  }
  for (const nlohmann::json& passage : root["passages"]) {
    if (!passage.is_object() || !passage.contains("name") || !passage["name"].is_string()) {
      continue;
    }
    const std::string& name = passage["name"].get_ref<const std::string&>();
    if (const auto at = passage.find("position"); at != passage.end() && at->is_object()) {
      const auto x = at->contains("x") ? JsonNumber((*at)["x"]) : std::nullopt;
      const auto y = at->contains("y") ? JsonNumber((*at)["y"]) : std::nullopt;
      if (x && y) {
        Add(positions, name, MapPoint{*x, *y});
      }
    }
    // Tried even after a "position" object, but that one was added first and wins; this fills in
    // when it was absent or unusable.
    if (const auto meta = passage.find("metadata"); meta != passage.end() && meta->is_object()) {
      if (const auto at = meta->find("position"); at != meta->end() && at->is_string()) {
        Add(positions, name, ReadMapPoint(at->get_ref<const std::string&>()));
      }
    }
  }
  // Twine's JSON story names its start passage, which is read as "Start" when no passage has
  // that name.
  if (const auto start = root.find("start"); start != root.end() && start->is_string()) {
    // Runs after the loop because the start passage may stand anywhere in the list. A "Start"
    // point already stored is kept.
    const auto found = positions.find(start->get<std::string>());
    if (found != positions.end()) {
      positions.emplace("Start", found->second);
    }
  }
}

} // namespace

std::optional<MapPoint> ReadMapPoint(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    return std::nullopt;
  }
  const auto x = Number(text.substr(0, comma));
  // Splits at the first comma only, so "1,2,3" leaves "2,3" here, which is not a number, and the
  // whole point is refused.
  const auto y = Number(text.substr(comma + 1));
  if (!x || !y) {
    return std::nullopt;
  }
  return MapPoint{*x, *y};
}

std::unordered_map<std::string, MapPoint> FilePositions(std::string_view text,
                                                        const Story::LoadedDocument* loaded) {
  std::unordered_map<std::string, MapPoint> positions;
  switch (Story::FormOfText(text)) {
  case Story::StoryForm::TwineHtml:
    // This form alone needs the loaded document; without it the result is simply empty.
    if (loaded != nullptr && loaded->twine) {
      for (const Platform::Html::Element& element : loaded->twine->page.elements) {
        const std::string_view* name = element.Find("name");
        const std::string_view* position = element.Find("position");
        if (element.tag == "tw-passagedata" && name != nullptr && position != nullptr) {
          Add(positions, std::string(*name), ReadMapPoint(*position));
        }
      }
    }
    break;
  case Story::StoryForm::Twee:
    for (const auto& [name, position] : Story::TweePositions(text)) {
      Add(positions, name, ReadMapPoint(position));
    }
    break;
  case Story::StoryForm::JsonExport:
  case Story::StoryForm::TwineJson:
    ReadJson(text, positions);
    break;
  }
  return positions;
}

std::vector<std::optional<MapPoint>>
GraphPositions(const StoryGraph& graph, const std::unordered_map<std::string, MapPoint>& byName,
               const std::string& startName) {
  // Runs parallel to graph.passages: the same index means the same passage, and an empty entry
  // means no known point.
  std::vector<std::optional<MapPoint>> positions(graph.passages.size());
  for (std::size_t p = 0; p < graph.passages.size(); ++p) {
    auto found = byName.find(graph.passages[p].name);
    // The graph's start passage may go by another name than in the file. If it is "Start" in the
    // graph and startName is "Intro", it takes Intro's point, but only when "Start" has none of
    // its own.
    if (found == byName.end() && p == graph.start && !startName.empty()) {
      found = byName.find(startName);
    }
    if (found != byName.end()) {
      positions[p] = found->second;
    }
  }
  return positions;
}

} // namespace Orvanel::Tools
