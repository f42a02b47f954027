#include "story/twine_html.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include <nlohmann/json.hpp>

#include "platform/html.hpp"
#include "platform/parallel.hpp"
#include "story/story_formats.hpp"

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

// The JSON export the passages stand for, written piece by piece around its strings, which the
// JSON writer escapes: building a whole JSON tree first would cost more than reading the page.
void WriteJson(TwineImport& story, const std::vector<const Platform::Html::Element*>& passages,
               std::string_view startPid) {
  std::string& json = story.json;
  std::size_t size = 0;
  for (const Platform::Html::Element* passage : passages) {
    size += passage->text.size() + passage->text.size() / 8 + 64;
  }
  json.reserve(size + 64);
  json += "{\"passages\": [";
  for (std::size_t i = 0; i < story.raw.size(); ++i) {
    const RawPassage& raw = story.raw[i];
    json += i == 0 ? "\n{\"text\": " : ",\n{\"text\": ";
    AppendString(json, raw.text);
    json += ", \"links\": [";
    bool first = true;
    for (const RawLink& link : raw.links) {
      json += first ? "{\"name\": " : ", {\"name\": ";
      first = false;
      AppendString(json, link.name);
      json += ", \"link\": ";
      AppendString(json, link.link);
      json += '}';
    }
    json += ']';
    if (raw.name) {
      json += ", \"name\": ";
      AppendString(json, *raw.name);
    }
    if (const std::string_view* pid = passages[i]->Find("pid")) {
      json += ", \"pid\": ";
      AppendString(json, *pid);
    }
    json += '}';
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
}

// Whether `page` holds `tag` (lower case), in any letter case.
bool HasClosingTag(std::string_view page, std::string_view tag) {
  const auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  };
  return std::search(page.begin(), page.end(), tag.begin(), tag.end(), same) != page.end();
}

// A link's parts as views into the passage text.
struct LinkView {
  std::string_view name;
  std::string_view link;
  std::size_t offset = 0;
  std::size_t length = 0;
};

LinkView ReadLink(std::string_view inner) {
  // A setter component "[[...][$x to 1]]" is not part of the link.
  if (const std::size_t setter = inner.find("]["); setter != std::string_view::npos) {
    inner = inner.substr(0, setter);
  }
  LinkView link;
  // Twine takes the leftmost "<-", else the rightmost "->", as the divider.
  if (const std::size_t back = inner.find("<-"); back != std::string_view::npos && back > 0) {
    link.link = inner.substr(0, back);
    link.name = inner.substr(back + 2);
    return link;
  }
  if (const std::size_t arrow = inner.rfind("->");
      arrow != std::string_view::npos && arrow + 2 < inner.size()) {
    link.name = inner.substr(0, arrow);
    link.link = inner.substr(arrow + 2);
    return link;
  }
  // "[[Caption|Target]]" and "[[Target]]" are written as the JSON export writes them. Twine
  // leads "[[a|b|Target]]" to the part after the last "|": written so, the loader reads it there.
  link.name = inner;
  link.link = inner;
  if (const std::size_t bar = inner.rfind('|'); bar != inner.find('|')) {
    link.link = inner.substr(bar + 1);
  }
  return link;
}

// The first "]]" and the first line break after each "[[" are found by searches that only go
// forwards, each kept until the next "[[" passes it: a passage of many "[[" without "]]" is read in
// one pass, not once per "[[".
template <typename Found> void ForEachLink(std::string_view text, Found&& found) {
  std::size_t close = 0;
  std::size_t lineBreak = 0;
  std::size_t at = text.find("[[");
  while (at != std::string_view::npos) {
    if (close != std::string_view::npos && close < at + 2) {
      close = text.find("]]", at + 2);
    }
    if (close == std::string_view::npos) {
      break;
    }
    if (lineBreak != std::string_view::npos && lineBreak < at + 2) {
      lineBreak = text.find('\n', at + 2);
    }
    if (lineBreak < close) {
      // A link never crosses a line break: look again from the next "[[".
      at = text.find("[[", at + 1);
      continue;
    }
    const std::string_view inner = text.substr(at + 2, close - at - 2);
    if (!inner.empty()) {
      LinkView link = ReadLink(inner);
      link.offset = at;
      link.length = close + 2 - at;
      found(link);
    }
    at = text.find("[[", close + 2);
  }
  // Navigation a story format writes as a macro with a fixed target is a choice as well, after
  // the [[links]]; a computed one is left for the check to report.
  for (const MacroLink& macro : ReadMacroLinks(text)) {
    if (macro.followed) {
      found(LinkView{.name = macro.caption,
                     .link = macro.target,
                     .offset = macro.offset,
                     .length = macro.length});
    }
  }
}

} // namespace

std::vector<TwineLink> ReadTwineLinks(std::string_view text) {
  std::vector<TwineLink> links;
  ForEachLink(text, [&links](const LinkView& link) {
    links.push_back({.name = std::string(link.name),
                     .link = std::string(link.link),
                     .offset = link.offset,
                     .length = link.length});
  });
  return links;
}

void ReadTwineLinks(std::string_view text, std::vector<RawLink>& links) {
  ForEachLink(text, [&links](const LinkView& link) {
    links.push_back({.name = link.name, .link = link.link});
  });
}

std::size_t TextAnchors::PageOffset(std::size_t offset) const {
  if (offset == 0) {
    return start;
  }
  const auto after = std::lower_bound(points.begin(), points.end(), offset,
                                      [](const std::pair<std::size_t, std::size_t>& point,
                                         std::size_t value) { return point.first < value; });
  if (after == points.end()) {
    return points.empty() ? start : points.back().second;
  }
  const std::size_t back = after->first - offset;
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

namespace {

constexpr std::string_view PassageTag = "tw-passagedata";

// A passage as written, before the start passage is known: its name, its text and the links
// written in it. `links` is working room.
void ReadAsWritten(const Platform::Html::Element& passage, RawPassage& raw,
                   std::vector<RawLink>& links) {
  raw.text = passage.text;
  if (const std::string_view* name = passage.Find("name")) {
    raw.name = *name;
  }
  links.clear();
  ForEachLink(passage.text, [&links](const LinkView& link) {
    links.push_back({.name = link.name, .link = link.link});
  });
  raw.links.assign(links.begin(), links.end());
}

// Passages of the page that stand side by side, read beside the page's reading: each as it
// reads before the start passage is known (named as written, links as written), and the part
// of the table they make.
struct PassageStretch {
  const char* firstTag = nullptr; // where the first and last element's tag is kept: which
  const char* lastTag = nullptr;  // elements of the page these are
  std::vector<RawPassage> raw;
  TablePart table;
  bool read = false;
  bool namesStart = false; // a passage is named "Start"
};

void ReadStretch(std::span<const Platform::Html::Element> elements, PassageStretch& stretch) {
  if (elements.empty()) {
    return;
  }
  stretch.raw.resize(elements.size());
  std::vector<RawLink> links;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Platform::Html::Element& passage = elements[i];
    if (passage.tag != PassageTag) {
      return;
    }
    RawPassage& raw = stretch.raw[i];
    ReadAsWritten(passage, raw, links);
    stretch.namesStart = stretch.namesStart || raw.name == StartName;
  }
  ReadTablePart(stretch.raw, stretch.table);
  stretch.firstTag = elements.front().tag.data();
  stretch.lastTag = elements.back().tag.data();
  stretch.read = true;
}

// Twine's start passage read as "Start", in a passage as ReadStretch read it.
void RenameStart(RawPassage& raw, bool isStart, std::string_view oldStart) {
  if (isStart) {
    raw.name = StartName;
  }
  for (RawLink& link : raw.links) {
    if (LoaderTarget(link.link) == oldStart) {
      link = {.name = LoaderCaption(link.name), .link = StartName};
    }
  }
}

// The same in a part of the table: its record `start` (when it holds the start passage) and
// every link whose target is the old name (a link's caption reads the same either way).
void RenameStart(TablePart& part, std::optional<std::size_t> start, std::string_view oldStart) {
  JSON::CompactPassages& table = part.passages;
  std::optional<JSON::CompactPassages::Span> renamed;
  const auto startName = [&] {
    if (!renamed) {
      renamed = table.Add(StartName);
    }
    return *renamed;
  };
  if (start) {
    table.records[*start].name = startName();
  }
  for (JSON::CompactPassages::Link& link : table.links) {
    if (table.View(link.link) == oldStart) {
      link.link = startName();
    }
  }
}

// Room left in a part's strings for the renamed start (a part never comes near it).
constexpr std::size_t PartTextLimit = 0xFFFFFFFFu - StartName.size();

// Whether the stretches read beside the page are the story's passages from its first one on;
// the rest, after the run of the page the stretches read, is read here into a stretch of its
// own. When they are not, the passages are read from the page.
bool StretchesHoldPassages(const Platform::Html::Page& page,
                           const std::vector<const Platform::Html::Element*>& passages,
                           std::vector<std::unique_ptr<PassageStretch>>& stretches) {
  if (page.stretches == 0 || stretches.size() != page.stretches) {
    return false;
  }
  std::size_t covered = 0;
  for (const std::unique_ptr<PassageStretch>& stretch : stretches) {
    if (!stretch || !stretch->read) {
      return false;
    }
    const std::size_t count = stretch->raw.size();
    if (count > passages.size() - covered || passages[covered]->tag.data() != stretch->firstTag ||
        passages[covered + count - 1]->tag.data() != stretch->lastTag ||
        stretch->table.passages.text.size() > PartTextLimit) {
      return false;
    }
    covered += count;
  }
  if (covered < passages.size()) {
    // Passages stand side by side in the page's elements: these follow the last stretch's.
    auto rest = std::make_unique<PassageStretch>();
    ReadStretch({passages[covered], passages.size() - covered}, *rest);
    if (!rest->read || rest->table.passages.text.size() > PartTextLimit) {
      return false;
    }
    stretches.push_back(std::move(rest));
  }
  return true;
}

// The passages and their table from the stretches, each stretch moved into place (the start
// passage renamed in it when it is) on a core of its own.
void TakeStretches(TwineImport& story, const std::vector<const Platform::Html::Element*>& passages,
                   std::vector<std::unique_ptr<PassageStretch>>& stretches, std::size_t startIndex,
                   std::string_view oldStart) {
  std::vector<std::size_t> firsts(stretches.size() + 1);
  for (std::size_t k = 0; k < stretches.size(); ++k) {
    firsts[k + 1] = firsts[k] + stretches[k]->raw.size();
  }
  story.raw.resize(passages.size());
  story.passages.resize(passages.size());
  std::vector<TablePart> parts(stretches.size());
  Platform::ForEachPart(stretches.size(), [&](std::size_t k) {
    PassageStretch& stretch = *stretches[k];
    const std::size_t first = firsts[k];
    if (story.startRenamed) {
      for (std::size_t i = 0; i < stretch.raw.size(); ++i) {
        RenameStart(stretch.raw[i], first + i == startIndex, oldStart);
      }
      std::optional<std::size_t> start;
      if (startIndex >= first && startIndex < firsts[k + 1]) {
        start = startIndex - first;
      }
      RenameStart(stretch.table, start, oldStart);
    }
    for (std::size_t i = 0; i < stretch.raw.size(); ++i) {
      story.raw[first + i] = std::move(stretch.raw[i]);
      const Platform::Html::Element& passage = *passages[first + i];
      story.passages[first + i] = {.start = passage.contentOffset, .points = passage.anchors};
    }
    parts[k] = std::move(stretch.table);
    stretches[k].reset();
  });
  story.table = JoinTableParts(parts, story.raw);
}

// The passages as written and where each stands in the page, in stretches on every core.
void ReadPassages(TwineImport& story, const std::vector<const Platform::Html::Element*>& passages) {
  story.raw.resize(passages.size());
  story.passages.resize(passages.size());
  constexpr std::size_t PassagesPerStretch = 1024;
  const std::size_t stretches = (passages.size() + PassagesPerStretch - 1) / PassagesPerStretch;
  Platform::ForEachPart(stretches, [&](std::size_t k) {
    std::vector<RawLink> links;
    const std::size_t end = std::min(passages.size(), (k + 1) * PassagesPerStretch);
    for (std::size_t i = k * PassagesPerStretch; i < end; ++i) {
      ReadAsWritten(*passages[i], story.raw[i], links);
      story.passages[i] = {.start = passages[i]->contentOffset, .points = passages[i]->anchors};
    }
  });
}

} // namespace

std::shared_ptr<TwineImport> ImportTwineHtml(std::string_view page, std::string_view path,
                                             bool startAsStart, bool writeJson) {
  return ImportTwineHtml(page, path,
                         TwineReading{.startAsStart = startAsStart, .writeJson = writeJson});
}

std::shared_ptr<TwineImport> ImportTwineHtml(std::string_view page, std::string_view path,
                                             const TwineReading& reading) {
  const bool startAsStart = reading.startAsStart;
  auto imported = std::make_shared<TwineImport>();
  TwineImport& story = *imported;
  // Stretches of passages, each read into its part of the table on the thread that read it.
  std::mutex stretchesRead;
  std::vector<std::unique_ptr<PassageStretch>> besideRead;
  Platform::Html::Stretches sizes = reading.stretches;
  sizes.beside = nullptr;
  if (reading.readTable) {
    sizes.beside = [&](std::size_t k, std::span<const Platform::Html::Element> elements) {
      auto stretch = std::make_unique<PassageStretch>();
      ReadStretch(elements, *stretch);
      const std::lock_guard lock(stretchesRead);
      if (besideRead.size() <= k) {
        besideRead.resize(k + 1);
      }
      besideRead[k] = std::move(stretch);
    };
  }
  if (const std::size_t nul = page.find('\0'); nul != std::string_view::npos) {
    // The HTML reader drops NUL bytes unseen: a passage of them would read as empty text.
    story.error = std::string(path) + ": the page holds a NUL byte (byte " +
                  std::to_string(nul + 1) +
                  "), which no page Twine publishes does: the file is damaged; publish it again "
                  "from Twine with Build > Publish to File";
    return imported;
  }
  story.page = Platform::Html::Collect(page, {"tw-storydata", PassageTag}, sizes);
  Platform::Html::Page& read = story.page;
  if (!read.error.empty()) {
    story.error = std::string(path) + ": " + read.error;
    return imported;
  }
  const Platform::Html::Element* data = nullptr;
  std::vector<const Platform::Html::Element*> passages;
  passages.reserve(read.elements.size());
  for (const Platform::Html::Element& element : read.elements) {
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
    return imported;
  }
  if (!HasClosingTag(page, "</tw-storydata")) {
    // Twine always closes its story: a page without the end is cut short, most likely seen while
    // an editor was still writing it, and read whole it would be a shorter story.
    story.error = std::string(path) +
                  ": the page ends before </tw-storydata>: it is cut short (still being written?); "
                  "publish it again from Twine with Build > Publish to File";
    return imported;
  }
  if (const std::string_view* name = data->Find("name")) {
    story.storyName = std::string(*name);
  }
  if (const std::string_view* format = data->Find("format")) {
    story.format = std::string(*format);
  }
  if (const std::string_view* version = data->Find("format-version")) {
    story.formatVersion = std::string(*version);
  }
  if (const std::string_view* ifid = data->Find("ifid")) {
    story.ifid = std::string(*ifid);
  }

  std::string_view startPid;
  if (const std::string_view* start = data->Find("startnode")) {
    startPid = *start;
  }
  std::size_t startIndex = passages.size();
  if (!startPid.empty()) {
    for (std::size_t i = 0; i < passages.size(); ++i) {
      const std::string_view* pid = passages[i]->Find("pid");
      if (pid != nullptr && *pid == startPid) {
        startIndex = i;
        break;
      }
    }
  }
  const bool beside = StretchesHoldPassages(read, passages, besideRead);
  bool startNameTaken = false;
  if (beside) {
    for (const std::unique_ptr<PassageStretch>& stretch : besideRead) {
      startNameTaken = startNameTaken || stretch->namesStart;
    }
  } else {
    ReadPassages(story, passages);
    startNameTaken = std::any_of(story.raw.begin(), story.raw.end(),
                                 [](const RawPassage& raw) { return raw.name == StartName; });
  }
  const std::string_view* startName =
      startIndex < passages.size() ? passages[startIndex]->Find("name") : nullptr;
  std::string_view oldStart;
  if (startName != nullptr) {
    story.startName = std::string(*startName);
    story.startRenamed = startAsStart && story.startName != StartName && !startNameTaken;
    if (story.startRenamed) {
      oldStart = *startName;
    }
  }
  if (beside) {
    TakeStretches(story, passages, besideRead, startIndex, oldStart);
  } else if (story.startRenamed) {
    for (std::size_t i = 0; i < story.raw.size(); ++i) {
      RenameStart(story.raw[i], i == startIndex, oldStart);
    }
  }
  if (reading.writeJson) {
    WriteJson(story, passages, startPid);
  }
  return imported;
}

} // namespace Orvanel::Story
