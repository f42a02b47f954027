/*
 * Converts a published Twine page into JSON text shaped like the JSON export. ImportTwineHtml
 * collects the story and passage elements, finds the start passage and then writes the passages in
 * turn, calling ReadTwineLinks to take the links out of each body. Beside the JSON it stores a set
 * of anchors per passage, from which PageOffset later leads a decoded offset back to the page. The
 * loader splits captions and targets at the first "|", and the link helpers here follow the same
 * rule.
 */
#include "story/twine_html.hpp"

#include <algorithm>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/html.hpp"

namespace Orvanel::Story {

namespace {

constexpr std::string_view StartName = "Start";

// The target of a link as the loader will read it: after the first "|" when there is one.
std::string_view LoaderTarget(std::string_view link) {
  // "Go|A|B" gives "A|B": the first bar divides, later ones belong to the target.
  const std::size_t bar = link.find('|');
  return bar == std::string_view::npos ? link : link.substr(bar + 1);
}

// Writes the text with its quotes and escapes. Other than ASCII characters stay as UTF-8, and
// bytes that are not valid UTF-8 become the replacement character; with its default handler dump
// would throw on them.
void AppendString(std::string& out, std::string_view text) {
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string_view LoaderCaption(std::string_view name) {
  // Without a bar, find gives npos and substr returns the whole name.
  return name.substr(0, name.find('|'));
}

TwineLink ReadLink(std::string_view inner) {
  // A setter component "[[...][$x to 1]]" is not part of the link.
  if (const std::size_t setter = inner.find("]["); setter != std::string_view::npos) {
    // Cut before the divider is looked for, so that an arrow inside the setter cannot be taken for
    // it: "A->B][$x to 1" becomes "A->B".
    inner = inner.substr(0, setter);
  }
  TwineLink link;
  // Twine takes the leftmost "<-", else the rightmost "->", as the divider.
  if (const std::size_t back = inner.find("<-"); back != std::string_view::npos && back > 0) {
    // "B<-A" gives the target "B" and the caption "A". A "<-" at the very start has no target
    // before it and does not count as a divider.
    link.link = std::string(inner.substr(0, back));
    link.name = std::string(inner.substr(back + 2));
    return link;
  }
  // "A->B->C" gives the caption "A->B" and the target "C". An arrow with nothing after it names no
  // target, so the text falls through to the form without arrows.
  if (const std::size_t arrow = inner.rfind("->");
      arrow != std::string_view::npos && arrow + 2 < inner.size()) {
    link.name = std::string(inner.substr(0, arrow));
    link.link = std::string(inner.substr(arrow + 2));
    return link;
  }
  // "[[Caption|Target]]" and "[[Target]]" are written as the JSON export writes them.
  link.name = std::string(inner);
  // For "Go|Cave" both fields hold the same text; the loader takes "Go" from the name and "Cave"
  // from the link.
  link.link = std::string(inner);
  return link;
}

} // namespace

std::vector<TwineLink> ReadTwineLinks(std::string_view text) {
  std::vector<TwineLink> links;
  std::size_t at = text.find("[[");
  while (at != std::string_view::npos) {
    const std::size_t close = text.find("]]", at + 2);
    // Without a "]]" from here on, no later "[[" can be closed either.
    if (close == std::string_view::npos) {
      break;
    }
    const std::size_t lineBreak = text.find('\n', at + 2);
    // A failed find gives npos, the largest value, so a text without further line breaks does not
    // enter this branch. In "[[a\n[[B]]" the first "[[" is passed over and the link to B is found
    // at offset 4 with length 5.
    if (lineBreak < close) {
      // A link never crosses a line break: look again from the next "[[".
      at = text.find("[[", at + 1);
      continue;
    }
    const std::string_view inner = text.substr(at + 2, close - at - 2);
    // "[[]]" gives no link, but the scan still goes on behind it.
    if (!inner.empty()) {
      TwineLink link = ReadLink(inner);
      // Offset and length cover the form as written, with brackets and setter, though the setter
      // is gone from name and link.
      link.offset = at;
      link.length = close + 2 - at;
      links.push_back(std::move(link));
    }
    at = text.find("[[", close + 2);
  }
  return links;
}

// The points must be sorted by decoded offset for the binary search. The first point at or after
// `offset` is taken and the rest counted back from it: with (0,100), (3,103) and (4,108), as when
// a five-byte entity stands at 103, offset 2 gives 103 - 1 = 102 and offset 4 gives 108.
std::size_t TextAnchors::PageOffset(std::size_t offset) const {
  const auto after = std::lower_bound(points.begin(), points.end(), offset,
                                      [](const std::pair<std::size_t, std::size_t>& point,
                                         std::size_t value) { return point.first < value; });
  // Behind the last point there is nothing to count back from, so that point's page offset is the
  // answer.
  if (after == points.end()) {
    return points.empty() ? 0 : points.back().second;
  }
  const std::size_t back = after->first - offset;
  // The comparison keeps the unsigned subtraction from wrapping below 0.
  return after->second >= back ? after->second - back : 0;
}

bool LooksLikeHtml(std::string_view text) {
  // The byte order mark goes first, as it is not among the blanks skipped below and would hide the
  // "<". Empty or blank text gives false.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '<';
}

TwineImport ImportTwineHtml(std::string_view page, std::string_view path, bool startAsStart) {
  TwineImport story;
  Platform::Html::Page read = Platform::Html::Collect(page, {"tw-storydata", "tw-passagedata"});
  if (!read.error.empty()) {
    story.error = std::string(path) + ": " + read.error;
    return story;
  }
  const Platform::Html::Element* data = nullptr;
  std::vector<Platform::Html::Element*> passages;
  // Passages ahead of the first story element are left out, as `data` is still null there. The
  // pointers kept lead into `read.elements`, which must not change size until the JSON is written.
  for (Platform::Html::Element& element : read.elements) {
    if (element.tag == "tw-storydata") {
      if (data != nullptr) {
        break; // a page may hold one story only: the first one counts
      }
      data = &element;
    } else if (data != nullptr) {
      passages.push_back(&element);
    }
  }
  if (data == nullptr) {
    story.error = std::string(path) +
                  ": this HTML page is not a published HTML story of Twine (no <tw-storydata> "
                  "element): publish "
                  "it from Twine with Build > Publish to File";
    return story;
  }
  if (const std::string* name = data->Find("name")) {
    story.storyName = *name;
  }

  // The keys and `startPid` are views of attribute strings held by `read`, so those strings must
  // stay unchanged while the views are in use.
  std::unordered_map<std::string_view, std::size_t> byName;
  std::string_view startPid;
  if (const std::string* start = data->Find("startnode")) {
    startPid = *start;
  }
  // The size of the list stands for "no start passage found". The first passage with the matching
  // pid replaces it; a later one with the same pid is ignored.
  std::size_t startIndex = passages.size();
  for (std::size_t i = 0; i < passages.size(); ++i) {
    if (const std::string* name = passages[i]->Find("name")) {
      byName.emplace(*name, i);
    }
    const std::string* pid = passages[i]->Find("pid");
    if (!startPid.empty() && pid != nullptr && *pid == startPid && startIndex == passages.size()) {
      startIndex = i;
    }
  }
  std::string oldStart;
  if (startIndex < passages.size()) {
    if (const std::string* name = passages[startIndex]->Find("name")) {
      story.startName = *name;
      // Renaming while another passage is already called "Start" would give two passages of that
      // name, and links to it could no longer tell them apart.
      story.startRenamed = startAsStart && *name != StartName && byName.count(StartName) == 0;
      if (story.startRenamed) {
        oldStart = *name;
      }
    }
  }

  // The document is written piece by piece around its strings, which the JSON writer escapes:
  // building a whole JSON tree first would cost more than reading the page.
  std::string& json = story.json;
  // The extra quarter leaves room for escapes and member names; a longer result just makes the
  // string grow.
  json.reserve(page.size() + page.size() / 4);
  json += "{\"passages\": [";
  story.passages.reserve(passages.size());
  for (std::size_t i = 0; i < passages.size(); ++i) {
    Platform::Html::Element& passage = *passages[i];
    json += i == 0 ? "\n{\"text\": " : ",\n{\"text\": ";
    // The body goes in with its link markup as written, even when links are redirected below, so
    // its offsets still agree with the anchors.
    AppendString(json, passage.text);
    json += ", \"links\": [";
    bool first = true;
    for (TwineLink& link : ReadTwineLinks(passage.text)) {
      // With "Intro" as the old start, "[[Go|Intro]]" arrives as "Go|Intro" in both fields and
      // leaves with the name "Go" and the link "Start"; "[[Intro]]" keeps the name "Intro".
      if (story.startRenamed && LoaderTarget(link.link) == oldStart) {
        link.name = std::string(LoaderCaption(link.name));
        link.link = std::string(StartName);
      }
      json += first ? "{\"name\": " : ", {\"name\": ";
      first = false;
      AppendString(json, link.name);
      json += ", \"link\": ";
      AppendString(json, link.link);
      json += '}';
    }
    json += ']';
    if (const std::string* name = passage.Find("name")) {
      json += ", \"name\": ";
      AppendString(json, story.startRenamed && i == startIndex ? StartName : *name);
    }
    if (const std::string* pid = passage.Find("pid")) {
      json += ", \"pid\": ";
      AppendString(json, *pid);
    }
    json += '}';

    // A passage gets its entry whether or not it has a name, so index i here and index i of the
    // JSON array are the same passage. The point for offset 0 goes in first to keep the list
    // sorted and to tie the start of the text to the page.
    TextAnchors anchors;
    anchors.points.reserve(passage.anchors.size() + 1);
    anchors.points.emplace_back(0, passage.contentOffset);
    anchors.points.insert(anchors.points.end(), passage.anchors.begin(), passage.anchors.end());
    story.passages.push_back(std::move(anchors));
  }
  json += "\n]";
  if (!story.storyName.empty()) {
    json += ", \"name\": ";
    AppendString(json, story.storyName);
  }
  if (!startPid.empty()) {
    json += ", \"startnode\": ";
    AppendString(json, startPid);
  }
  json += "}\n";
  return story;
}

} // namespace Orvanel::Story
